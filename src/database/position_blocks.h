// SPDX-License-Identifier: GPL-3.0-or-later
// The position table's entries and the blocks they are stored in. An entry
// is one move played from one position: its games, its results, and the
// ids of the first games that played it. Entries sorted by key are packed
// into blocks of nearby keys, each a row of the table keyed by its first
// key, with the keys delta-coded and the numbers as variable-length
// integers: a plain row per entry takes several times the space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gambitry::database {

// At most this many game ids are kept per entry (the lowest, which are the
// games indexed first): enough for the explorer's five games and a list.
inline constexpr size_t kKeptGameIds = 12;

// A block is closed at a key change before its entries would pass this
// many bytes: so that one block with its checksum fills one 4096-byte page
// of the file (whose cells hold at most 4061 bytes before they spill onto
// overflow pages).
inline constexpr size_t kBlockBytes = 4040;
// Each block ends in a CRC-32 of its first key and its entries' bytes, so
// that damage reads as damage and never as other counts.
inline constexpr size_t kChecksumBytes = 4;

// The move of the games that ended in the position: they count in its
// total, not in any move's row. (No position has this many moves.)
inline constexpr uint8_t kGameEnded = 255;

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

struct PositionEntry {
  uint64_t Key = 0;   // the Zobrist key, in the table's order (see StoredKey)
  uint16_t Move = 0;  // from | to << 6 | promotion kind << 12
  uint32_t Games = 0;
  uint32_t White = 0;  // White wins; Draws and Black likewise; the rest had no result
  uint32_t Draws = 0;
  uint32_t Black = 0;
  std::vector<uint32_t> GameIds;  // ascending, at most kKeptGameIds
  // Of every game; stored only for an entry of more games than it keeps
  // the ids of (the figures of the others come from their games' rows).
  MoveFigures Figures;
  bool BlackToMove = false;  // known to the index, not stored
};

// SQLite's integer keys are signed: the top bit flipped makes their order
// that of the unsigned Zobrist keys.
inline int64_t StoredKey(uint64_t key) {
  return static_cast<int64_t>(key ^ 0x8000000000000000ull);
}
inline uint64_t ZobristOf(int64_t stored) {
  return static_cast<uint64_t>(stored) ^ 0x8000000000000000ull;
}

// Adds other (same key and move) into into; both must have their figures.
void MergeEntry(PositionEntry& into, const PositionEntry& other);

// Entries sorted by (key, move), the first key the block's: the block's
// bytes, its checksum included.
std::string EncodeBlock(const std::vector<PositionEntry>& entries);
// The entries of a block whose first key is first_key; false on bytes that
// are no block or whose checksum does not match (a damaged file).
bool DecodeBlock(std::string_view bytes, uint64_t first_key, std::vector<PositionEntry>& out);

// The checksum appended to a block's entries: what makes them a block.
void SealBlock(std::string& entries, uint64_t first_key);

// The bytes of one entry in a block, after the entry of key previous.
void AppendEntry(std::string& out, const PositionEntry& e, uint64_t previous);

// Cuts a sorted stream of entries into blocks: Add them in order, and each
// full block goes to the sink with its first key; Flush sends the last.
class BlockWriter {
 public:
  template <typename Sink>
  void Add(const PositionEntry& entry, Sink&& sink) {
    entry_.clear();
    AppendEntry(entry_, entry, empty_ ? entry.Key : last_key_);
    if (!empty_ && entry.Key != last_key_ && bytes_.size() + entry_.size() > kBlockBytes) {
      Flush(sink);
      AppendEntry(entry_, entry, entry.Key);
    }
    if (empty_) first_key_ = entry.Key;
    empty_ = false;
    last_key_ = entry.Key;
    bytes_ += entry_;
  }
  template <typename Sink>
  void Flush(Sink&& sink) {
    if (empty_) return;
    SealBlock(bytes_, first_key_);
    sink(first_key_, bytes_);
    bytes_.clear();
    entry_.clear();
    empty_ = true;
  }

 private:
  std::string bytes_;
  std::string entry_;
  uint64_t first_key_ = 0;
  uint64_t last_key_ = 0;
  bool empty_ = true;
};

}  // namespace gambitry::database
