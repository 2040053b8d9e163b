// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/indexer.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <queue>
#include <thread>
#include <unordered_map>

#include "database/indexed_game.h"
#include "database/move_codes.h"
#include "database/name_fold.h"
#include "database/position_blocks.h"
#include "database/reference_db.h"
#include "database/statement.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "rules/notation.h"
#include "rules/zobrist.h"

namespace gambitry::database {
namespace fs = std::filesystem;
namespace {

constexpr size_t kBatchGames = 256;
constexpr size_t kMostRefusalsShown = 10;

// One position of one game: the move played there and how the game ended.
struct RawEntry {
  uint64_t Key;
  uint32_t GameId;
  uint8_t Move;
  uint8_t Result;  // 0 White won, 1 draw, 2 Black won, 3 none
  uint8_t BlackToMove;
  uint8_t Unused;
};

// What the explorer's figures take of a game added in this run, by id.
struct GameFacts {
  uint16_t WhiteRating = 0, BlackRating = 0, Year = 0;
};

// Adds the game to an entry's figures.
void AddFacts(MoveFigures& f, const GameFacts& g, uint8_t result, bool black_to_move) {
  const int mover = black_to_move ? g.BlackRating : g.WhiteRating;
  const int opponent = black_to_move ? g.WhiteRating : g.BlackRating;
  // The mover's half points: a win of their colour 2, a draw 1.
  int half_points = -1;
  if (result == 1) half_points = 1;
  if (result == 0 || result == 2) half_points = (result == 0) != black_to_move ? 2 : 0;
  AddGame(f, mover, opponent, g.Year, half_points);
}

// The facts of the games added in this run, by their ids (which only grow).
struct RunFacts {
  int64_t FirstId = -1;
  std::vector<GameFacts> Facts;
  void Add(int64_t id, const GameFacts& g) {
    if (FirstId < 0) FirstId = id;
    Facts.resize(static_cast<size_t>(id - FirstId) + 1);
    Facts.back() = g;
  }
  const GameFacts& Of(uint32_t id) const { return Facts[static_cast<size_t>(id - FirstId)]; }
};
static_assert(sizeof(RawEntry) == 16);

bool RawBefore(const RawEntry& a, const RawEntry& b) {
  if (a.Key != b.Key) return a.Key < b.Key;
  if (a.Move != b.Move) return a.Move < b.Move;
  return a.GameId < b.GameId;
}

struct GameText {
  std::string Text;
  pgn::SourcePlace Start;
  uint64_t Offset = 0;
};

struct ParsedGame {
  std::string Refusal;  // why not, "" when read
  std::string Reason;   // the refusal's kind, for the summary
  IndexedGame Game;
  uint64_t Offset = 0;
};

std::string Where(const std::string& file, pgn::SourcePlace place) {
  return file + ":" + std::to_string(place.Line) + ":" + std::to_string(place.Column) + ": ";
}

// The main line alone is read: a game over the limits on variations is
// indexed by it.
ParsedGame Parse(const GameText& in, const std::string& shown, int plies) {
  ParsedGame out;
  out.Offset = in.Offset;
  pgn::PgnGame game;
  pgn::PgnReadError error;
  if (!pgn::ReadMainLine(in.Text, in.Start, game, error)) {
    out.Reason = "not readable as PGN";
    out.Refusal = Where(shown, error.Place) + error.Message;
    return out;
  }
  Refusal refusal;
  if (!IndexedForm(game, in.Start, plies, out.Game, refusal)) {
    out.Reason = refusal.Reason;
    out.Refusal = Where(shown, refusal.Place) + refusal.Message;
  }
  return out;
}

std::vector<ParsedGame> ParseBatch(const std::vector<GameText>& batch, const std::string& shown, int plies) {
  std::vector<ParsedGame> out;
  out.reserve(batch.size());
  for (const GameText& g : batch) out.push_back(Parse(g, shown, plies));
  return out;
}

// A sorted run of entries on a temporary file (gone when closed or when the process ends).
struct Run {
  std::FILE* File = nullptr;
  std::vector<RawEntry> Buffer;
  size_t At = 0;
  bool Done = false;
  ~Run() {
    if (File != nullptr) std::fclose(File);
  }
  bool Fill() {
    Buffer.resize(1 << 15);
    const size_t n = std::fread(Buffer.data(), sizeof(RawEntry), Buffer.size(), File);
    Buffer.resize(n);
    At = 0;
    Done = n == 0;
    return !Done;
  }
};

// The new entries, aggregated per (key, move): a k-way merge of the sorted
// buffer and the sorted runs.
class FreshEntries {
 public:
  FreshEntries(const std::vector<RawEntry>& buffer, std::vector<std::unique_ptr<Run>>& runs,
               const RunFacts& facts)
      : buffer_(buffer), runs_(runs), facts_(facts) {
    for (size_t i = 0; i <= runs_.size(); ++i) NextOf(i);
    Next();
  }

  bool Has() const { return have_; }
  const PositionEntry& Entry() const { return entry_; }

  // The next (key, move) with all its games; false at the end.
  bool Next() {
    have_ = false;
    while (!heads_.empty()) {
      const auto [raw, source] = heads_.top();
      if (have_ && (raw.Key != entry_.Key || raw.Move != entry_.Move)) return true;
      heads_.pop();
      NextOf(source);
      if (!have_) {
        entry_ = PositionEntry{};
        entry_.Key = raw.Key;
        entry_.Move = raw.Move;
        entry_.BlackToMove = raw.BlackToMove != 0;
        have_ = true;
      }
      AddFacts(entry_.Figures, facts_.Of(raw.GameId), raw.Result, raw.BlackToMove != 0);
      ++entry_.Games;
      entry_.White += raw.Result == 0 ? 1 : 0;
      entry_.Draws += raw.Result == 1 ? 1 : 0;
      entry_.Black += raw.Result == 2 ? 1 : 0;
      if (entry_.GameIds.size() < kKeptGameIds) entry_.GameIds.push_back(raw.GameId);
    }
    return have_;
  }

 private:
  // The entry and its source: a run, or runs_.size() for the buffer.
  using Head = std::pair<RawEntry, size_t>;
  struct Later {
    bool operator()(const Head& a, const Head& b) const { return RawBefore(b.first, a.first); }
  };

  void NextOf(size_t source) {
    if (source == runs_.size()) {
      if (buffer_at_ < buffer_.size()) heads_.push({buffer_[buffer_at_++], source});
      return;
    }
    Run& run = *runs_[source];
    if (run.At == run.Buffer.size() && !run.Fill()) return;
    heads_.push({run.Buffer[run.At++], source});
  }

  const std::vector<RawEntry>& buffer_;
  std::vector<std::unique_ptr<Run>>& runs_;
  const RunFacts& facts_;
  std::priority_queue<Head, std::vector<Head>, Later> heads_;
  size_t buffer_at_ = 0;
  PositionEntry entry_;
  bool have_ = false;
};

// The stored entries, block by block in key order. A step that fails goes
// to failure, which the whole merge shares.
class StoredEntries {
 public:
  explicit StoredEntries(int& failure) : failure_(failure) {}

  // Starts reading the stored table; SQLITE_OK, or the code of the failure.
  int Open(sqlite3* db) {
    select_ = std::make_unique<Statement>(db, "SELECT key, block FROM positions ORDER BY key");
    if (select_->Code != SQLITE_OK) return select_->Code;
    more_ = Load();
    return SQLITE_OK;
  }

  bool Has() const { return more_; }
  const PositionEntry& Entry() const { return block_[at_]; }
  void Next() {
    ++at_;
    more_ = Load();
  }

 private:
  // The next block when this one is used up; false at the end or on a failure.
  bool Load() {
    while (at_ == block_.size()) {
      const int code = sqlite3_step(select_->S);
      if (code == SQLITE_DONE) return false;
      if (code != SQLITE_ROW) {
        failure_ = code;
        return false;
      }
      const void* b = sqlite3_column_blob(select_->S, 1);
      const std::string_view bytes(static_cast<const char*>(b),
                                   static_cast<size_t>(sqlite3_column_bytes(select_->S, 1)));
      if (!DecodeBlock(bytes, ZobristOf(sqlite3_column_int64(select_->S, 0)), block_)) {
        failure_ = SQLITE_CORRUPT;
        return false;
      }
      at_ = 0;
    }
    return true;
  }

  int& failure_;
  std::unique_ptr<Statement> select_;
  std::vector<PositionEntry> block_;
  size_t at_ = 0;
  bool more_ = false;
};

// Entries in key order into the blocks of a positions table. After a
// failure (its own or the merge's) nothing more is written.
class BlockOutput {
 public:
  BlockOutput(sqlite3* db, const char* insert_sql, int& failure) : put_(db, insert_sql), failure_(failure) {}

  int Code() const { return put_.Code; }
  uint64_t Entries() const { return entries_; }

  void Add(const PositionEntry& e) {
    ++entries_;
    blocks_.Add(e, [this](uint64_t first_key, const std::string& bytes) { Put(first_key, bytes); });
  }
  void Flush() {
    blocks_.Flush([this](uint64_t first_key, const std::string& bytes) { Put(first_key, bytes); });
  }

 private:
  void Put(uint64_t first_key, const std::string& bytes) {
    if (failure_ != SQLITE_OK) return;
    sqlite3_reset(put_.S);
    sqlite3_bind_int64(put_.S, 1, StoredKey(first_key));
    sqlite3_bind_blob(put_.S, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    if (const int code = sqlite3_step(put_.S); code != SQLITE_DONE) failure_ = code;
  }

  Statement put_;
  int& failure_;
  BlockWriter blocks_;
  uint64_t entries_ = 0;
};

// The figures of a stored entry that keeps the ids of all its games, from
// their rows: for an entry that the new games take past the ids it keeps.
bool StoredFigures(sqlite3* db, PositionEntry& e, bool black_to_move, int& failure) {
  Statement q(db, "SELECT white_rating, black_rating, day, result FROM games WHERE id = ?1");
  if (q.Code != SQLITE_OK) {
    failure = q.Code;
    return false;
  }
  for (uint32_t id : e.GameIds) {
    sqlite3_reset(q.S);
    sqlite3_bind_int64(q.S, 1, id);
    if (const int step = sqlite3_step(q.S); step != SQLITE_ROW) {
      failure = step == SQLITE_DONE ? SQLITE_CORRUPT : step;
      return false;
    }
    GameFacts g;
    g.WhiteRating = static_cast<uint16_t>(sqlite3_column_int(q.S, 0));
    g.BlackRating = static_cast<uint16_t>(sqlite3_column_int(q.S, 1));
    g.Year = static_cast<uint16_t>(sqlite3_column_int(q.S, 2) / 10000);
    const unsigned char* r = sqlite3_column_text(q.S, 3);
    const std::string result = r == nullptr ? "*" : reinterpret_cast<const char*>(r);
    const uint8_t code = result == "1-0" ? 0 : result == "1/2-1/2" ? 1 : result == "0-1" ? 2 : 3;
    AddFacts(e.Figures, g, code, black_to_move);
  }
  return true;
}

// The stored and the new entries, both in (key, move) order, into blocks:
// an entry on both sides counts the games of both.
void MergeEntries(sqlite3* db, StoredEntries& stored, FreshEntries& fresh, BlockOutput& out, int& failure) {
  while ((fresh.Has() || stored.Has()) && failure == SQLITE_OK) {
    if (stored.Has() &&
        (!fresh.Has() || stored.Entry().Key < fresh.Entry().Key ||
         (stored.Entry().Key == fresh.Entry().Key && stored.Entry().Move < fresh.Entry().Move))) {
      out.Add(stored.Entry());
      stored.Next();
    } else if (stored.Has() && stored.Entry().Key == fresh.Entry().Key &&
               stored.Entry().Move == fresh.Entry().Move) {
      PositionEntry merged = stored.Entry();
      if (merged.Games <= kKeptGameIds && merged.Games + fresh.Entry().Games > kKeptGameIds &&
          !StoredFigures(db, merged, fresh.Entry().BlackToMove, failure)) {
        break;
      }
      MergeEntry(merged, fresh.Entry());
      out.Add(merged);
      stored.Next();
      fresh.Next();
    } else {
      out.Add(fresh.Entry());
      fresh.Next();
    }
  }
  out.Flush();
}

// The writing side of one run: the database in one transaction.
class Writer {
 public:
  Writer(sqlite3* db, std::string path, const IndexOptions& options, IndexSummary& summary)
      : db_(db), path_(std::move(path)), options_(options), summary_(summary) {}

  bool Fail(int code, std::string& why) {
    why = SqliteWhy(db_, path_, code);
    return false;
  }

  bool Exec(const char* sql, std::string& why) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK || Fail(code, why);
  }

  // The file's row. One indexed before whose size or time has changed
  // gets its new ones and loses the offsets of its games: those found in
  // it again get their new places (Add), the others are no longer in it. A
  // new file's row is written with its first game, so that a run that adds
  // nothing writes nothing.
  bool Source(const std::string& file, std::string& why) {
    std::error_code ec;
    fs::path absolute = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec) absolute = file;
    struct stat st {};
    source_path_ = absolute.string();
    source_size_ = -1;
    source_time_ = -1;
    if (::stat(file.c_str(), &st) == 0) {
      source_size_ = static_cast<int64_t>(st.st_size);
      source_time_ = static_cast<int64_t>(st.st_mtime);
    }
    source_ = 0;
    Statement find(db_, "SELECT id, size, mtime FROM sources WHERE path = ?1");
    if (find.Code != SQLITE_OK) return Fail(find.Code, why);
    sqlite3_bind_text(find.S, 1, source_path_.c_str(), -1, SQLITE_TRANSIENT);
    const int code = sqlite3_step(find.S);
    if (code == SQLITE_DONE) return true;
    if (code != SQLITE_ROW) return Fail(code, why);
    source_ = sqlite3_column_int64(find.S, 0);
    const auto stored = [&](int column) {
      return sqlite3_column_type(find.S, column) == SQLITE_NULL ? -1 : sqlite3_column_int64(find.S, column);
    };
    if (stored(1) == source_size_ && stored(2) == source_time_) return true;
    Statement update(db_, "UPDATE sources SET size = ?2, mtime = ?3 WHERE id = ?1");
    Statement drop(db_, "UPDATE games SET offset = -1 WHERE source = ?1");
    BindSource(update.S);
    sqlite3_bind_int64(drop.S, 1, source_);
    for (const Statement* change : {&update, &drop}) {
      if (change->Code != SQLITE_OK) return Fail(change->Code, why);
      if (const int step = sqlite3_step(change->S); step != SQLITE_DONE) return Fail(step, why);
    }
    return true;
  }

  bool Prepare(std::string& why) {
    insert_ = std::make_unique<Statement>(
        db_,
        "INSERT OR IGNORE INTO games(digest, event, site, date, round, white, black, result, white_elo, "
        "black_elo, eco, fen, moves, plies, source, offset, counted, white_player, black_player, "
        "white_rating, black_rating, day, eco_code, opening) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
        "?21, ?22, ?23, ?24)");
    if (insert_->Code != SQLITE_OK) return Fail(insert_->Code, why);
    find_player_ = std::make_unique<Statement>(db_, "SELECT id FROM players WHERE name = ?1");
    add_player_ = std::make_unique<Statement>(db_, "INSERT INTO players(name, folded) VALUES(?1, ?2)");
    if (find_player_->Code != SQLITE_OK) return Fail(find_player_->Code, why);
    if (add_player_->Code != SQLITE_OK) return Fail(add_player_->Code, why);
    // A game known already whose place was dropped takes the place it is found at.
    relocate_ = std::make_unique<Statement>(
        db_, "UPDATE games SET source = ?2, offset = ?3 WHERE digest = ?1 AND offset < 0");
    return relocate_->Code == SQLITE_OK || Fail(relocate_->Code, why);
  }

  bool Add(const ParsedGame& g, std::string& why) {
    if (!g.Refusal.empty()) {
      ++summary_.Refused;
      ++summary_.Reasons[g.Reason];
      if (summary_.Refusals.size() < kMostRefusalsShown) summary_.Refusals.push_back(g.Refusal);
      return true;
    }
    const IndexedGame& game = g.Game;
    if (source_ == 0) {
      // Until the file has a row, a game known with its place needs none.
      bool placed = false;
      if (!KnownWithPlace(game.Digest, placed, why)) return false;
      if (placed) {
        ++summary_.Duplicates;
        return true;
      }
      if (!SourceRow(why)) return false;
    }
    int64_t white = 0;
    int64_t black = 0;
    if (!Player(game.Tags[4], white, why) || !Player(game.Tags[5], black, why)) return false;
    sqlite3_stmt* s = insert_->S;
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(game.Digest));
    for (size_t i = 0; i < game.Tags.size(); ++i) {
      sqlite3_bind_text(s, static_cast<int>(i) + 2, game.Tags[i].data(),
                        static_cast<int>(game.Tags[i].size()), SQLITE_STATIC);
    }
    if (game.Fen.empty()) {
      sqlite3_bind_null(s, 12);
    } else {
      sqlite3_bind_text(s, 12, game.Fen.data(), static_cast<int>(game.Fen.size()), SQLITE_STATIC);
    }
    sqlite3_bind_blob(s, 13, game.Moves.data(), static_cast<int>(game.Moves.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 14, game.Plies);
    sqlite3_bind_int64(s, 15, source_);
    sqlite3_bind_int64(s, 16, static_cast<sqlite3_int64>(g.Offset));
    sqlite3_bind_int(s, 17, options_.Plies);
    sqlite3_bind_int64(s, 18, white);
    sqlite3_bind_int64(s, 19, black);
    const auto bind_known = [s](int column, int value, bool known) {
      if (known) {
        sqlite3_bind_int(s, column, value);
      } else {
        sqlite3_bind_null(s, column);
      }
    };
    bind_known(20, game.WhiteRating, game.WhiteRating > 0);
    bind_known(21, game.BlackRating, game.BlackRating > 0);
    bind_known(22, game.Day, game.Day > 0);
    bind_known(23, game.EcoCode, game.EcoCode >= 0);
    bind_known(24, game.OpeningPly, game.OpeningPly >= 0);
    if (const int code = sqlite3_step(s); code != SQLITE_DONE) return Fail(code, why);
    if (sqlite3_changes(db_) == 0) {
      ++summary_.Duplicates;
      sqlite3_stmt* r = relocate_->S;
      sqlite3_reset(r);
      sqlite3_bind_int64(r, 1, static_cast<sqlite3_int64>(game.Digest));
      sqlite3_bind_int64(r, 2, source_);
      sqlite3_bind_int64(r, 3, static_cast<sqlite3_int64>(g.Offset));
      const int code = sqlite3_step(r);
      return code == SQLITE_DONE || Fail(code, why);
    }
    ++summary_.Added;
    const auto id = static_cast<uint32_t>(sqlite3_last_insert_rowid(db_));
    facts_.Add(id, GameFacts{static_cast<uint16_t>(game.WhiteRating), static_cast<uint16_t>(game.BlackRating),
                             static_cast<uint16_t>(game.Day / 10000)});
    for (const IndexedEntry& e : game.Entries) {
      buffer_.push_back(RawEntry{e.Key, id, e.Move, game.Result, static_cast<uint8_t>(e.BlackToMove), 0});
    }
    if (buffer_.size() >= options_.RunEntries) return Spill(why);
    return true;
  }

  // The id of the player of that name, added when new.
  bool Player(const std::string& name, int64_t& id, std::string& why) {
    if (const auto known = players_.find(name); known != players_.end()) {
      id = known->second;
      return true;
    }
    sqlite3_stmt* f = find_player_->S;
    sqlite3_reset(f);
    sqlite3_bind_text(f, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    int code = sqlite3_step(f);
    if (code == SQLITE_ROW) {
      id = sqlite3_column_int64(f, 0);
    } else if (code == SQLITE_DONE) {
      const std::string folded = Folded(name);
      sqlite3_stmt* a = add_player_->S;
      sqlite3_reset(a);
      sqlite3_bind_text(a, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
      sqlite3_bind_text(a, 2, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
      if ((code = sqlite3_step(a)) != SQLITE_DONE) return Fail(code, why);
      id = sqlite3_last_insert_rowid(db_);
    } else {
      return Fail(code, why);
    }
    sqlite3_reset(f);
    players_.emplace(name, id);
    return true;
  }

  bool Spill(std::string& why) {
    std::sort(buffer_.begin(), buffer_.end(), RawBefore);
    auto run = std::make_unique<Run>();
    run->File = std::tmpfile();
    if (run->File == nullptr ||
        std::fwrite(buffer_.data(), sizeof(RawEntry), buffer_.size(), run->File) != buffer_.size() ||
        std::fflush(run->File) != 0) {
      why = "cannot write the temporary file of the sort (is the disk full?); the database is left as it was";
      return false;
    }
    std::rewind(run->File);
    runs_.push_back(std::move(run));
    buffer_.clear();
    return true;
  }

  // Every position of the run beside those stored, in key order, into blocks.
  bool WritePositions(std::string& why) {
    std::sort(buffer_.begin(), buffer_.end(), RawBefore);
    for (auto& run : runs_) run->Fill();

    bool existing = false;
    if (!PositionsStored(existing, why)) return false;
    // A run that added nothing leaves the table as it is.
    if (buffer_.empty() && runs_.empty()) return true;
    // With positions stored, the merge goes to a new table that then takes the old one's place.
    if (existing && !Exec("DROP TABLE IF EXISTS positions_new; "
                          "CREATE TABLE positions_new(key INTEGER PRIMARY KEY, block BLOB NOT NULL)",
                          why)) {
      return false;
    }
    if (!MergePositions(existing, why)) return false;
    if (existing && !Exec("DROP TABLE positions; ALTER TABLE positions_new RENAME TO positions", why)) {
      return false;
    }
    return true;
  }

 private:
  void BindSource(sqlite3_stmt* s) const {
    sqlite3_bind_int64(s, 1, source_);
    if (source_size_ >= 0) sqlite3_bind_int64(s, 2, source_size_);
    if (source_time_ >= 0) sqlite3_bind_int64(s, 3, source_time_);
  }

  bool KnownWithPlace(uint64_t digest, bool& placed, std::string& why) {
    Statement q(db_, "SELECT offset FROM games WHERE digest = ?1");
    if (q.Code != SQLITE_OK) return Fail(q.Code, why);
    sqlite3_bind_int64(q.S, 1, static_cast<sqlite3_int64>(digest));
    const int code = sqlite3_step(q.S);
    if (code != SQLITE_ROW && code != SQLITE_DONE) return Fail(code, why);
    placed = code == SQLITE_ROW && sqlite3_column_int64(q.S, 0) >= 0;
    return true;
  }

  // The row of the file being read, written when it is new.
  bool SourceRow(std::string& why) {
    if (source_ != 0) return true;
    Statement put(db_, "INSERT INTO sources(path, size, mtime) VALUES(?1, ?2, ?3)");
    if (put.Code != SQLITE_OK) return Fail(put.Code, why);
    sqlite3_bind_text(put.S, 1, source_path_.c_str(), -1, SQLITE_TRANSIENT);
    if (source_size_ >= 0) sqlite3_bind_int64(put.S, 2, source_size_);
    if (source_time_ >= 0) sqlite3_bind_int64(put.S, 3, source_time_);
    if (const int code = sqlite3_step(put.S); code != SQLITE_DONE) return Fail(code, why);
    source_ = sqlite3_last_insert_rowid(db_);
    return true;
  }

  bool PositionsStored(bool& existing, std::string& why) {
    Statement any(db_, "SELECT 1 FROM positions LIMIT 1");
    const int code = any.Code == SQLITE_OK ? sqlite3_step(any.S) : any.Code;
    if (code != SQLITE_ROW && code != SQLITE_DONE) return Fail(code, why);
    existing = code == SQLITE_ROW;
    return true;
  }

  // The stored entries (when existing) and the new ones into the table
  // being written; its statements are done with when this returns, so the
  // tables can change places.
  bool MergePositions(bool existing, std::string& why) {
    int failure = SQLITE_OK;
    BlockOutput out(db_,
                    existing ? "INSERT INTO positions_new(key, block) VALUES(?1, ?2)"
                             : "INSERT INTO positions(key, block) VALUES(?1, ?2)",
                    failure);
    if (out.Code() != SQLITE_OK) return Fail(out.Code(), why);
    StoredEntries stored(failure);
    if (existing) {
      if (const int code = stored.Open(db_); code != SQLITE_OK) return Fail(code, why);
    }
    FreshEntries fresh(buffer_, runs_, facts_);
    MergeEntries(db_, stored, fresh, out, failure);
    if (failure != SQLITE_OK) return Fail(failure, why);
    summary_.Positions = out.Entries();
    return true;
  }

  sqlite3* db_;
  std::string path_;
  const IndexOptions& options_;
  IndexSummary& summary_;
  int64_t source_ = 0;  // 0 until the file's row is written
  std::string source_path_;
  int64_t source_size_ = -1;
  int64_t source_time_ = -1;
  std::unique_ptr<Statement> insert_;
  std::unique_ptr<Statement> relocate_;
  std::unique_ptr<Statement> find_player_;
  std::unique_ptr<Statement> add_player_;
  std::unordered_map<std::string, int64_t> players_;
  std::vector<RawEntry> buffer_;
  RunFacts facts_;
  std::vector<std::unique_ptr<Run>> runs_;
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS sources(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER, "
    "mtime INTEGER);"
    "CREATE TABLE IF NOT EXISTS games(id INTEGER PRIMARY KEY, digest INTEGER NOT NULL UNIQUE, event TEXT, "
    "site TEXT, date TEXT, round TEXT, white TEXT, black TEXT, result TEXT, white_elo TEXT, black_elo TEXT, "
    "eco TEXT, fen TEXT, moves BLOB NOT NULL, plies INTEGER NOT NULL, source INTEGER NOT NULL REFERENCES "
    "sources(id), offset INTEGER NOT NULL, counted INTEGER NOT NULL, white_player INTEGER NOT NULL "
    "REFERENCES players(id), black_player INTEGER NOT NULL REFERENCES players(id), white_rating INTEGER, "
    "black_rating INTEGER, day INTEGER, eco_code INTEGER, opening INTEGER);"
    "CREATE TABLE IF NOT EXISTS positions(key INTEGER PRIMARY KEY, block BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
    "folded TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS games_white ON games(white_player);"
    "CREATE INDEX IF NOT EXISTS games_black ON games(black_player);"
    "CREATE INDEX IF NOT EXISTS games_elo ON games(white_rating + black_rating, day);"
    "CREATE INDEX IF NOT EXISTS games_day ON games(day);";

// A file that SQLite made but a first run never filled (it was stopped):
// no mark, no tables.
bool Unmarked(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &s, nullptr) != SQLITE_OK)
    return false;
  const bool empty = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 0;
  sqlite3_finalize(s);
  return empty;
}

// The file carries our mark already.
bool Marked(sqlite3* db) {
  const auto value = [db](const char* sql) {
    Statement q(db, sql);
    return q.Code == SQLITE_OK && sqlite3_step(q.S) == SQLITE_ROW ? sqlite3_column_int(q.S, 0) : 0;
  };
  return value("PRAGMA application_id") == kApplicationId && value("PRAGMA user_version") == kSchemaVersion;
}

// Every file must open before the database is touched; their sizes, for the progress.
bool CheckSources(const std::vector<std::string>& files, std::vector<uint64_t>& sizes,
                  IndexProgress& progress, std::string& why) {
  for (const std::string& file : files) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
      why = file + " is a directory, not a PGN file";
      return false;
    }
    std::ifstream probe(file, std::ios::binary);
    if (!probe) {
      why = "cannot read " + file + (fs::exists(file, ec) ? "" : ": there is no such file");
      return false;
    }
    const auto size = fs::file_size(file, ec);
    sizes.push_back(ec ? 0 : size);
    progress.TotalBytes += sizes.back();
  }
  return true;
}

// The database file is missing, empty or ours, and its folder is there.
bool CheckTarget(const std::string& db_path, std::string& why) {
  std::error_code ec;
  const bool fresh_file = !fs::exists(db_path, ec) || fs::file_size(db_path, ec) == 0;
  if (!fresh_file) {
    const std::string header = CheckHeader(db_path);
    if (!header.empty() && header.find("is not a reference") != std::string::npos) {
      // Not ours, unless it is the empty file of a first run that was stopped.
      Connection probe;
      if (sqlite3_open_v2(db_path.c_str(), &probe.Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
          !Unmarked(probe.Db)) {
        why = header + "; it is left alone";
        return false;
      }
    } else if (!header.empty()) {
      why = header;
      return false;
    }
  }
  if (const fs::path parent = fs::path(db_path).parent_path(); !parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) {
      why = "cannot make the folder " + parent.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool OpenTarget(const std::string& db_path, Connection& conn, std::string& why) {
  if (const int code =
          sqlite3_open_v2(db_path.c_str(), &conn.Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      code != SQLITE_OK) {
    why = SqliteWhy(conn.Db, db_path, code);
    return false;
  }
  sqlite3_busy_timeout(conn.Db, 5000);
  sqlite3_extended_result_codes(conn.Db, 1);
  sqlite3_exec(conn.Db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
  return true;
}

// The transaction begun, the file marked as ours and its tables there.
bool BeginRun(sqlite3* db, Writer& writer, std::string& why) {
  // Outside the transaction (neither can change inside one): the rollback
  // journal, so that the file needs no -shm beside it and a reader who may
  // not write opens it; and a new file vacuumed at every commit, so that it
  // does not keep the pages a run freed.
  // (Setting auto_vacuum writes the header even where it holds already.)
  if (!writer.Exec("PRAGMA journal_mode = DELETE", why) ||
      (Unmarked(db) && !writer.Exec("PRAGMA auto_vacuum = FULL", why)) ||
      !writer.Exec("BEGIN IMMEDIATE", why)) {
    return false;
  }
  // The mark and the tables are written once: a run that adds nothing writes nothing.
  if (!Marked(db)) {
    const std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if (!writer.Exec(mark.c_str(), why)) return false;
  }
  return writer.Exec(kSchema, why) && writer.Prepare(why);
}

// The games of the files, parsed in parallel batches and written in the
// files' order, with the progress after each batch.
class GameFeed {
 public:
  GameFeed(Writer& writer, const IndexOptions& options, IndexProgress& progress)
      : writer_(writer), options_(options), progress_(progress) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    threads_ = options.Threads != 0 ? options.Threads : std::max(1u, cores - 1);
  }

  bool Read(const std::string& file, uint64_t size, std::string& why) {
    if (!writer_.Source(file, why)) return false;
    std::ifstream in(file, std::ios::binary);
    pgn::PgnGameSplitter splitter(in);
    for (;;) {
      std::vector<GameText> batch;
      GameText g;
      while (batch.size() < kBatchGames && splitter.Next(g.Text, g.Start)) {
        g.Offset = splitter.StartOffset();
        batch.push_back(std::move(g));
        g = GameText{};
      }
      if (batch.empty()) break;
      pending_.push_back(std::async(std::launch::async, ParseBatch, std::move(batch), file, options_.Plies));
      if (pending_.size() > threads_ * 2 && !Take(why)) return false;
    }
    while (!pending_.empty()) {
      if (!Take(why)) return false;
    }
    if (splitter.Failed()) {
      why = "cannot read " + file + "; the database is left as it was";
      return false;
    }
    bytes_before_ += size;
    return true;
  }

  // The last progress: every byte read.
  void Finish() {
    if (!options_.Progress) return;
    progress_.Bytes = progress_.TotalBytes;
    Report();
  }

 private:
  // The oldest batch written.
  bool Take(std::string& why) {
    const std::vector<ParsedGame> parsed = pending_.front().get();
    pending_.pop_front();
    for (const ParsedGame& g : parsed) {
      if (!writer_.Add(g, why)) return false;
    }
    progress_.Games += parsed.size();
    if (options_.Progress) {
      // The bytes of the games written, not of those read ahead.
      if (!parsed.empty()) progress_.Bytes = bytes_before_ + parsed.back().Offset;
      Report();
    }
    return true;
  }

  void Report() {
    progress_.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    options_.Progress(progress_);
  }

  Writer& writer_;
  const IndexOptions& options_;
  IndexProgress& progress_;
  unsigned threads_ = 1;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  uint64_t bytes_before_ = 0;
  std::deque<std::future<std::vector<ParsedGame>>> pending_;
};

}  // namespace

bool IndexFiles(const std::string& db_path, const std::vector<std::string>& files,
                const IndexOptions& options, IndexSummary& summary, std::string& why) {
  summary = IndexSummary{};
  std::vector<uint64_t> sizes;
  IndexProgress progress;
  if (!CheckSources(files, sizes, progress, why) || !CheckTarget(db_path, why)) return false;
  Connection conn;
  if (!OpenTarget(db_path, conn, why)) return false;
  Writer writer(conn.Db, db_path, options, summary);
  if (!BeginRun(conn.Db, writer, why)) return false;
  GameFeed feed(writer, options, progress);
  for (size_t f = 0; f < files.size(); ++f) {
    if (!feed.Read(files[f], sizes[f], why)) return false;
  }
  if (!writer.WritePositions(why)) return false;
  if (!writer.Exec("COMMIT", why)) return false;
  feed.Finish();
  return true;
}

}  // namespace gambitry::database
