// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/index_writer.h"

#include <sys/stat.h>

#include <filesystem>

#include "database/name_fold.h"

namespace gambitry::database {
namespace fs = std::filesystem;
namespace {

constexpr size_t kMostRefusalsShown = 10;

}  // namespace

Writer::Writer(sqlite3* db, std::string path, const IndexOptions& options, IndexSummary& summary)
    : db_(db), path_(std::move(path)), options_(options), summary_(summary), positions_(options.RunEntries) {}

bool Writer::Fail(int code, std::string& why) {
  why = SqliteWhy(db_, path_, code);
  return false;
}

bool Writer::Exec(const char* sql, std::string& why) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return code == SQLITE_OK || Fail(code, why);
}

// The file's row. One indexed before whose size or time has changed
// gets its new ones and loses the offsets of its games: those found in
// it again get their new places (Add), the others are no longer in it. A
// new file's row is written with its first game, so that a run that adds
// nothing writes nothing.
bool Writer::Source(const std::string& file, std::string& why) {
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

bool Writer::Prepare(std::string& why) {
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

bool Writer::Add(const ParsedGame& g, std::string& why) {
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
    sqlite3_bind_text(s, static_cast<int>(i) + 2, game.Tags[i].data(), static_cast<int>(game.Tags[i].size()),
                      SQLITE_STATIC);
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
  return positions_.Add(id, game, why);
}

// The id of the player of that name, added when new.
bool Writer::Player(const std::string& name, int64_t& id, std::string& why) {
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

void Writer::BindSource(sqlite3_stmt* s) const {
  sqlite3_bind_int64(s, 1, source_);
  if (source_size_ >= 0) sqlite3_bind_int64(s, 2, source_size_);
  if (source_time_ >= 0) sqlite3_bind_int64(s, 3, source_time_);
}

bool Writer::KnownWithPlace(uint64_t digest, bool& placed, std::string& why) {
  Statement q(db_, "SELECT offset FROM games WHERE digest = ?1");
  if (q.Code != SQLITE_OK) return Fail(q.Code, why);
  sqlite3_bind_int64(q.S, 1, static_cast<sqlite3_int64>(digest));
  const int code = sqlite3_step(q.S);
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Fail(code, why);
  placed = code == SQLITE_ROW && sqlite3_column_int64(q.S, 0) >= 0;
  return true;
}

// The row of the file being read, written when it is new.
bool Writer::SourceRow(std::string& why) {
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

namespace {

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
    "CREATE TABLE IF NOT EXISTS segments(id INTEGER PRIMARY KEY, games INTEGER NOT NULL, first_game INTEGER "
    "NOT NULL, last_game INTEGER NOT NULL, records INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS facts(chunk INTEGER PRIMARY KEY, data BLOB NOT NULL);"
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

}  // namespace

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

}  // namespace gambitry::database
