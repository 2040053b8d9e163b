// SPDX-License-Identifier: GPL-3.0-or-later
// The reference database: one SQLite file of games and of the positions of
// their main lines, for the opening explorer. It is marked as ours with
// SQLite's application_id and user_version, and a file without the mark, or
// one SQLite cannot read, is refused before anything is read from it. The
// explorer opens it read-only; only the index (indexer.h) writes.
// docs/database.md describes the layout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/game_filter.h"
#include "database/position_blocks.h"
#include "rules/position.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gambitry::database {

inline constexpr int32_t kApplicationId = 0x47616D62;  // "Gamb"
// 2: each position block ends in a checksum; the rollback journal, not WAL.
// 3: the games' players, ratings, days and openings as numbers for filters.
// 4: a game's tags as numbers and names' ids (text only where they differ),
// its main line packed, its digest in a table of its own; the positions in
// segments of bit-packed blocks with every game's id; the games' facts in chunks.
inline constexpr int32_t kSchemaVersion = 4;

// The database named by the environment or the default place:
// GAMBITRY_DATABASE, else $XDG_DATA_HOME/gambitry/reference.db (XDG_DATA_HOME
// being ~/.local/share when unset); "" when neither is known.
std::string DefaultDatabasePath();

// One move from the position and how it scored.
struct MoveRow {
  chess::Move Move;
  uint32_t Games = 0;
  uint32_t White = 0;
  uint32_t Draws = 0;
  uint32_t Black = 0;
  // Of the games with those numbers only (0: none had them): the mean
  // rating of the players who made the move, their performance (the mean
  // rating of their opponents and the score's difference, decided and
  // drawn games), the last year the move was played.
  int MeanElo = 0;
  int Performance = 0;
  int LastYear = 0;
  uint32_t Decided() const { return White + Draws + Black; }
};

struct GameRow {
  int64_t Id = 0;
  std::string Event, Site, Date, Round, White, Black, Result, WhiteElo, BlackElo, Eco;
  std::string Fen;     // "" for the opening position
  std::string Packed;  // the main line as stored (PackPlaces, move_codes.h; MainLine reads it)
  int Plies = 0;
  std::string Source;  // the file it was indexed from
  int64_t Offset = 0;  // the byte where the game starts in it
  int64_t SourceSize = -1;
  int64_t SourceTime = -1;               // its modification time (seconds) when indexed
  int WhiteRating = 0, BlackRating = 0;  // 0: none
  int Day = 0;                           // YYYYMMDD, 0 undated
  int EcoCode = -1;                      // the ECO tag's, else the classification's
  std::string Opening;                   // the classification's name, "" when none
  int OpeningCode = -1;                  // and its ECO code
};

struct Explored {
  uint64_t Total = 0;          // games through the position: its moves', and those that ended there
  std::vector<MoveRow> Moves;  // most played first (ties in the order of their squares)
};

// The SQLite handle, closed with the object.
struct Connection {
  sqlite3* Db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();
};

struct Statement;
struct FactsBounds;

class ReferenceDatabase {
 public:
  ReferenceDatabase();
  ~ReferenceDatabase();
  ReferenceDatabase(const ReferenceDatabase&) = delete;
  ReferenceDatabase& operator=(const ReferenceDatabase&) = delete;
  // Opens an existing database read-only: false and why ("... is not a
  // reference database", "... is damaged", "there is no database ...").
  static std::unique_ptr<ReferenceDatabase> OpenReadOnly(const std::string& path, std::string& why);

  const std::string& Path() const { return path_; }
  // The games in it; false and why when the file cannot be read.
  bool GameCount(int64_t& count, std::string& why);
  bool Explore(const chess::Position& pos, Explored& out, std::string& why);
  // Up to limit games through the position, oldest indexed first: every
  // game the position counts, for any limit (past the ids its entries keep,
  // the games indexed after them are looked through).
  bool Games(const chess::Position& pos, size_t limit, std::vector<GameRow>& out, std::string& why);
  bool Game(int64_t id, GameRow& out, std::string& why);

  // The explorer's rows of the games that pass the filter (every game for
  // an empty one), with their ratings and years (game_search.cpp).
  bool ExploreFiltered(const chess::Position& pos, const GameFilter& filter, Explored& out, std::string& why);
  // Up to limit games through pos (every game when pos is nullptr) that
  // pass the filter, in order (reverse: turned), and how many pass when
  // count is given.
  bool FindGames(const chess::Position* pos, const GameFilter& filter, GameOrder order, bool reverse,
                 size_t limit, std::vector<GameRow>& out, uint64_t* count, std::string& why);

  sqlite3* Handle() { return conn_.Db; }
  // The entries of the position's key, one a move (kGameEnded for the
  // games that ended there), with every game: of every segment, the
  // popular records' entries and the light records' games that reach the
  // position (position_blocks.h). Without ids the popular entries' ids
  // are left out (the counts and figures alone).
  bool Entries(uint64_t key, std::vector<PositionEntry>& out, std::string& why, bool ids = true);
  // What the filters and figures read of game id (loaded a chunk at a
  // time, once per open database).
  bool Facts(uint32_t id, GameFacts& out, std::string& why) {
    if (id < facts_.size() && facts_[id].Result != kNoFacts) {
      out = facts_[id];
      return true;
    }
    return LoadFacts(id, out, why);
  }
  // The game's facts when read already, else nullptr.
  const GameFacts* KnownFacts(uint32_t id) const {
    return id < facts_.size() && facts_[id].Result != kNoFacts ? &facts_[id] : nullptr;
  }

 private:
  // Calls visit(id, place, facts) for each game through the position that
  // passes the filter, with the place of the move it played there first
  // (kGameEnded when it ended there) and its facts when they were read
  // (else nullptr), in the order of tail (SQL's ORDER
  // BY; "" the order of the ids) until visit returns false.
  template <typename Visit>
  bool ForGamesThrough(const chess::Position& pos, const std::string& tail, const GameFilter& filter,
                       GameOrder order, Visit&& visit, std::string& why);
  bool ReadSegments(std::string& why);
  // The rows and figures of the entries' games that pass bounds (the
  // facts answer the filter), their number added to total.
  bool TallyByFacts(const std::vector<PositionEntry>& entries, const FactsBounds& bounds, size_t through,
                    bool black, int moves, std::vector<MoveRow>& rows, std::vector<MoveFigures>& figures,
                    uint64_t& total, std::string& why);
  // Entries into the last position's, which stays until the next call.
  bool Cached(uint64_t key, bool ids, std::string& why);
  // Forgets what was read when another process has committed since.
  bool Current(std::string& why);
  // The games of light records that reach the position of key, as entries into found.
  bool LightEntries(uint64_t key, const std::vector<uint32_t>& light, std::vector<PositionEntry>& found,
                    std::string& why);
  bool LoadFacts(uint32_t id, GameFacts& out, std::string& why);
  // Every chunk of facts in one pass: for a tally of many games.
  bool AllFacts(std::string& why);

  std::string path_;
  Connection conn_;
  std::vector<int64_t> segments_;  // their ids, read once
  bool segments_read_ = false;
  int64_t data_version_ = -1;
  // By id, a chunk at a time when first asked for; kNoFacts where not (yet) read.
  static constexpr uint8_t kNoFacts = 0xFF;
  std::vector<GameFacts> facts_;
  std::vector<char> facts_loaded_;  // by chunk
  bool Place(size_t chunk, std::string_view bytes);
  bool all_facts_ = false;
  std::unique_ptr<Statement> facts_chunk_;  // prepared once
  // The last position's entries: the explorer asks for its rows and its games in turn.
  uint64_t last_key_ = 0;
  bool last_ids_ = false;
  bool have_last_ = false;
  std::vector<PositionEntry> last_;
};

// Checks the file's header before SQLite reads it: "" when it is one of
// ours, else why not.
std::string CheckHeader(const std::string& path);

// The words for a SQLite failure on the database at path.
std::string SqliteWhy(sqlite3* db, const std::string& path, int code);

}  // namespace gambitry::database
