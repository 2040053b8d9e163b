// SPDX-License-Identifier: GPL-3.0-or-later
// The position table's records and the blocks they are stored in. The
// table is a list of segments, one per index run (merged when a newer one
// grows to a fraction of an older one), each a run of blocks in the order
// of the keys' fingerprints (their top 32 bits). A position of few games
// in a segment keeps only its games' ids, under its fingerprint: the
// reader replays those games to find which of them reach the position and
// with which move, so that a record never needs its whole key, its moves
// or its results. A popular position keeps its whole key and, per move,
// the counts, the explorer's figures and the ids of all its games. The
// numbers are bit-packed (Exp-Golomb codes of the differences, ids in as
// many bits as the segment's range needs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gambitry::database {

// A position of at most this many games in a segment keeps only their ids.
inline constexpr size_t kLightGames = 12;

// The bits of a key that make its fingerprint: the top 32.
inline constexpr int kFingerprintShift = 32;
inline uint32_t FingerprintOf(uint64_t key) {
  return static_cast<uint32_t>(key >> kFingerprintShift);
}

// A block is closed before its bytes would pass this many: so that one
// block with its checksum fills one 4096-byte page of the file (whose cells
// hold at most 4061 bytes before they spill onto overflow pages). A
// popular position's ids may make one block larger.
inline constexpr size_t kBlockBytes = 4040;
// Each block ends in a CRC-32 of its row's key and its bytes, so that
// damage reads as damage and never as other counts.
inline constexpr size_t kChecksumBytes = 4;

// The move of the games that ended in the position: they count in its
// total, not in any move's row. (No position has this many moves.)
inline constexpr uint8_t kGameEnded = 255;

// The row key of a block: its segment and its first fingerprint.
inline int64_t BlockRowKey(uint32_t segment, uint32_t fingerprint) {
  return static_cast<int64_t>(segment) << 32 | fingerprint;
}

// What the explorer shows of a move's players, summed over its games: the
// ratings of the players who made it (of the games with one), their
// opponents' ratings and their score in half points (of the decided and
// drawn games whose opponent had a rating), and the last year (0: none).
struct MoveFigures {
  uint32_t Movers = 0;
  uint64_t MoverSum = 0;
  uint32_t Opponents = 0;
  uint64_t OpponentSum = 0;
  uint32_t HalfPoints = 0;
  uint32_t LastYear = 0;
};

// Adds one game: the mover's and the opponent's ratings (0: none), the
// year (0: none), and the mover's half points (-1: no result).
void AddGame(MoveFigures& f, int mover, int opponent, int year, int half_points);
void AddFigures(MoveFigures& into, const MoveFigures& other);
// The mean of the movers' ratings and their performance (the opponents'
// mean and FIDE's difference for the score); 0 where no game counts.
int MeanElo(const MoveFigures& f);
int Performance(const MoveFigures& f);

// One move played from one position, with every game that played it there.
struct PositionEntry {
  uint64_t Key = 0;   // the Zobrist key
  uint16_t Move = 0;  // its place among the sorted legal moves, or kGameEnded
  uint32_t Games = 0;
  uint32_t White = 0;  // White wins; Draws and Black likewise; the rest had no result
  uint32_t Draws = 0;
  uint32_t Black = 0;
  std::vector<uint32_t> GameIds;  // ascending, one per game
  MoveFigures Figures;            // of every game
  bool BlackToMove = false;       // known to the index, not stored
};

// Adds other (same key and move) into into.
void MergeEntry(PositionEntry& into, const PositionEntry& other);

// The games of the positions of few games that share a fingerprint in a segment.
struct LightRecord {
  uint32_t Fingerprint = 0;
  std::vector<uint32_t> GameIds;  // ascending
};

// A block's records: the light ones, and the popular positions' entries
// by (key, move).
struct BlockRecords {
  std::vector<LightRecord> Light;
  std::vector<PositionEntry> Popular;
  void Clear() {
    Light.clear();
    Popular.clear();
  }
};

// The numbers' widths of a segment's blocks: ids are stored as the
// difference to BaseId in IdBits bits, fingerprints' differences with an
// Exp-Golomb code of GapBits low bits.
struct BlockParameters {
  uint32_t BaseId = 0;
  int IdBits = 0;
  int GapBits = 0;
};

// The parameters for a segment of ids first..last and about records records.
BlockParameters ParametersFor(uint32_t first, uint32_t last, uint64_t records);

// The records of a block stored under row_key; false on bytes that are no
// block or whose checksum does not match (a damaged file). With wanted >=
// 0 only the records of that fingerprint are kept (the others are read
// and checked all the same); without ids the popular entries' ids are
// stepped over (GameIds stays empty), for the counts alone.
bool DecodeBlock(std::string_view bytes, int64_t row_key, BlockRecords& out, int64_t wanted = -1,
                 bool ids = true);

// Bits, low first in each byte.
class BitWriter {
 public:
  void Put(uint64_t value, int bits);
  // Exp-Golomb of order k: the value's high part in Elias gamma, then its k low bits.
  void PutGolomb(uint64_t value, int k);
  void Append(const BitWriter& other);
  size_t Bits() const { return bits_; }
  // The bytes, the last one's unused bits 0.
  std::string Bytes() const;
  void Clear();

 private:
  std::string bytes_;
  uint64_t acc_ = 0;
  int acc_bits_ = 0;
  size_t bits_ = 0;
};

// Cuts a stream of records in fingerprint order (at one fingerprint the
// light record first, then the popular positions by key) into the blocks
// of one segment; sink(row_key, bytes) takes each block.
class BlockWriter {
 public:
  BlockWriter(uint32_t segment, BlockParameters p) : segment_(segment), p_(p) {}

  template <typename Sink>
  void AddLight(uint32_t fingerprint, const std::vector<uint32_t>& ids, Sink&& sink) {
    Add(fingerprint, sink, [&](BitWriter& w) { EncodeLight(w, ids); });
  }
  // The entries of one popular position, by move.
  template <typename Sink>
  void AddPopular(const std::vector<PositionEntry>& entries, Sink&& sink) {
    Add(FingerprintOf(entries.front().Key), sink, [&](BitWriter& w) { EncodePopular(w, entries); });
  }
  template <typename Sink>
  void Flush(Sink&& sink) {
    if (records_ == 0) return;
    sink(BlockRowKey(segment_, first_), Seal());
    bits_.Clear();
    records_ = 0;
  }

 private:
  template <typename Sink, typename Encode>
  void Add(uint32_t fingerprint, Sink& sink, Encode&& encode) {
    record_.Clear();
    record_.PutGolomb(records_ == 0 ? 0 : fingerprint - last_, p_.GapBits);
    encode(record_);
    if (records_ > 0 && (bits_.Bits() + record_.Bits()) / 8 + kHeaderRoom > kBlockBytes) {
      Flush(sink);
      record_.Clear();
      record_.PutGolomb(0, p_.GapBits);
      encode(record_);
    }
    if (records_ == 0) first_ = fingerprint;
    last_ = fingerprint;
    ++records_;
    bits_.Append(record_);
  }
  void EncodeLight(BitWriter& w, const std::vector<uint32_t>& ids) const;
  void EncodePopular(BitWriter& w, const std::vector<PositionEntry>& entries) const;
  std::string Seal() const;

  static constexpr size_t kHeaderRoom = 16;
  uint32_t segment_;
  BlockParameters p_;
  BitWriter bits_;
  BitWriter record_;
  uint32_t first_ = 0;
  uint32_t last_ = 0;
  uint64_t records_ = 0;
};

// What the filters and the figures read of a game, kept in chunks of
// kFactsChunk games by id (a chunk's row is id / kFactsChunk).
inline constexpr uint32_t kFactsChunk = 1024;
struct GameFacts {
  uint16_t WhiteRating = 0, BlackRating = 0;  // 0: none
  uint16_t Year = 0;                          // 0: undated
  uint8_t Result = 3;                         // 0 White won, 1 draw, 2 Black won, 3 none
};
// A chunk's bytes, its checksum included: its games from the chunk's
// first id on (at most kFactsChunk).
std::string EncodeFacts(int64_t chunk, const std::vector<GameFacts>& facts);
bool DecodeFacts(std::string_view bytes, int64_t chunk, std::vector<GameFacts>& out);

// Adds the game to a move's figures: result is its code as in GameFacts,
// black_to_move whose move it was (the mover's rating and score).
void AddFacts(MoveFigures& f, const GameFacts& g, uint8_t result, bool black_to_move);
// The entry of one game's move at a position: its counts, its id, its figures.
PositionEntry OneGameEntry(uint64_t key, uint8_t move, uint32_t id, const GameFacts& g, bool black_to_move);

}  // namespace gambitry::database
