// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/index_writer.h"

#include <sys/stat.h>

#include <filesystem>

#include "database/name_fold.h"
#include "database/openings.h"
#include "database/stored_tags.h"

namespace gambitry::database {
namespace fs = std::filesystem;
namespace {

constexpr size_t kMostRefusalsShown = 10;

void AppendVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>(v | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// The filters' indexes (a player's games are the player's list): the sum
// of the ratings and the day (the mean's order, the newest first among
// equals: one index gives the first games of either direction at once,
// however many games have no rating), the day.
constexpr const char* kGameIndexes =
    "CREATE INDEX IF NOT EXISTS games_elo ON games(white_rating + black_rating, day);"
    "CREATE INDEX IF NOT EXISTS games_day ON games(day);";
constexpr const char* kDropGameIndexes = "DROP INDEX IF EXISTS games_elo; DROP INDEX IF EXISTS games_day;";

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
  claim_ = std::make_unique<Statement>(db_, "INSERT OR IGNORE INTO digests(digest, game) VALUES(?1, ?2)");
  if (claim_->Code != SQLITE_OK) return Fail(claim_->Code, why);
  insert_ = std::make_unique<Statement>(
      db_,
      "INSERT INTO games(id, white_player, black_player, white_rating, black_rating, day, result, eco_code, "
      "opening, event, site, round, date, white_elo, black_elo, eco, fen, plies, moves, source, offset, "
      "counted) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
      "?20, ?21, ?22)");
  if (insert_->Code != SQLITE_OK) return Fail(insert_->Code, why);
  if (!PrepareNames(players_, "players", true, why) || !PrepareNames(events_, "events", false, why) ||
      !PrepareNames(sites_, "sites", false, why)) {
    return false;
  }
  player_games_.clear();
  player_last_ = std::make_unique<Statement>(db_, "SELECT last FROM players WHERE id = ?1");
  if (player_last_->Code != SQLITE_OK) return Fail(player_last_->Code, why);
  // A game known already whose place was dropped takes the place it is found at.
  relocate_ = std::make_unique<Statement>(
      db_,
      "UPDATE games SET source = ?2, offset = ?3 WHERE id = (SELECT game FROM digests WHERE digest = ?1) "
      "AND offset < 0");
  if (relocate_->Code != SQLITE_OK) return Fail(relocate_->Code, why);
  Statement last(db_, "SELECT coalesce(max(id), 0) FROM games");
  const int code = last.Code == SQLITE_OK ? sqlite3_step(last.S) : last.Code;
  if (code != SQLITE_ROW) return Fail(code, why);
  next_id_ = sqlite3_column_int64(last.S, 0) + 1;
  return true;
}

bool Writer::WritePositions(std::string& why) {
  if (!WritePlayerGames(why)) return false;
  if (indexes_at_end_ && !Exec(kGameIndexes, why)) return false;
  indexes_at_end_ = false;
  return positions_.Write(db_, path_, summary_, why);
}

bool Writer::PrepareNames(NameTable& names, const char* table, bool folded, std::string& why) {
  const std::string find = std::string("SELECT id FROM ") + table + " WHERE name = ?1";
  std::string add = std::string("INSERT INTO ") + table;
  add.append(folded ? "(name, folded) VALUES(?1, ?2)" : "(name) VALUES(?1)");
  names.Find = std::make_unique<Statement>(db_, find.c_str());
  names.Add = std::make_unique<Statement>(db_, add.c_str());
  names.Folded = folded;
  names.Ids.clear();
  if (names.Find->Code != SQLITE_OK) return Fail(names.Find->Code, why);
  return names.Add->Code == SQLITE_OK || Fail(names.Add->Code, why);
}

namespace {

void BindText(sqlite3_stmt* s, int column, const std::string& text) {
  sqlite3_bind_text(s, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// A tag as text only where its number does not give it back.
void BindOdd(sqlite3_stmt* s, int column, const std::string& tag, const std::string& rebuilt) {
  if (tag == rebuilt) {
    sqlite3_bind_null(s, column);
  } else {
    BindText(s, column, tag);
  }
}

void BindKnown(sqlite3_stmt* s, int column, int64_t value, bool known) {
  if (known) {
    sqlite3_bind_int64(s, column, value);
  } else {
    sqlite3_bind_null(s, column);
  }
}

}  // namespace

// The row's columns but its id; names holds the ids of White, Black, the
// event and the site (0: none).
void Writer::BindGame(const IndexedGame& game, uint64_t offset, const int64_t (&names)[4]) {
  sqlite3_stmt* s = insert_->S;
  const auto& tags = game.Tags;
  for (int i = 0; i < 2; ++i) BindKnown(s, 2 + i, names[i], names[i] != 0);
  BindKnown(s, 4, game.WhiteRating, game.WhiteRating > 0);
  BindKnown(s, 5, game.BlackRating, game.BlackRating > 0);
  BindKnown(s, 6, game.Day, game.Day > 0);
  sqlite3_bind_int(s, 7, game.Result);
  BindKnown(s, 8, game.EcoCode, game.EcoCode >= 0);
  BindKnown(s, 9, game.OpeningPly, game.OpeningPly >= 0);
  for (int i = 2; i < 4; ++i) BindKnown(s, 8 + i, names[i], names[i] != 0);
  // A round written as a plain number is kept as that number.
  if (const int64_t round = RoundNumber(tags[3]); round >= 0) {
    sqlite3_bind_int64(s, 12, round);
  } else {
    BindOdd(s, 12, tags[3], "");
  }
  BindOdd(s, 13, tags[2], DateText(game.Day));
  BindOdd(s, 14, tags[7], RatingText(game.WhiteRating));
  BindOdd(s, 15, tags[8], RatingText(game.BlackRating));
  BindOdd(s, 16, tags[9], EcoText(game.EcoCode));
  BindOdd(s, 17, game.Fen, "");
  sqlite3_bind_int(s, 18, game.Plies);
  sqlite3_bind_blob(s, 19, game.Packed.data(), static_cast<int>(game.Packed.size()), SQLITE_STATIC);
  sqlite3_bind_int64(s, 20, source_);
  sqlite3_bind_int64(s, 21, static_cast<sqlite3_int64>(offset));
  sqlite3_bind_int(s, 22, options_.Plies);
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
  // The digest's row first: it is there already for a game indexed before.
  sqlite3_stmt* c = claim_->S;
  sqlite3_reset(c);
  sqlite3_bind_int64(c, 1, static_cast<sqlite3_int64>(game.Digest));
  sqlite3_bind_int64(c, 2, next_id_);
  if (const int code = sqlite3_step(c); code != SQLITE_DONE) return Fail(code, why);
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
  int64_t names[4] = {};
  if (!NameId(players_, game.Tags[4], names[0], why) || !NameId(players_, game.Tags[5], names[1], why) ||
      !NameId(events_, game.Tags[0], names[2], why) || !NameId(sites_, game.Tags[1], names[3], why)) {
    return false;
  }
  // Into an empty table the games go without their indexes, made at the end.
  if (next_id_ == 1 && !indexes_at_end_) {
    if (!Exec(kDropGameIndexes, why)) return false;
    indexes_at_end_ = true;
  }
  sqlite3_stmt* s = insert_->S;
  sqlite3_reset(s);
  sqlite3_bind_int64(s, 1, next_id_);
  BindGame(game, g.Offset, names);
  if (const int code = sqlite3_step(s); code != SQLITE_DONE) return Fail(code, why);
  if ((names[0] != 0 && !AddPlayerGame(names[0], next_id_, false, why)) ||
      (names[1] != 0 && !AddPlayerGame(names[1], next_id_, true, why))) {
    return false;
  }
  ++summary_.Added;
  const auto id = static_cast<uint32_t>(next_id_++);
  return positions_.Add(id, game, why);
}

// The game onto the player's list: a varint of the difference to the id
// before (the list's last) shifted left, and the colour in the low bit.
bool Writer::AddPlayerGame(int64_t player, int64_t game, bool black, std::string& why) {
  auto [at, fresh] = player_games_.try_emplace(player);
  PlayerGames& list = at->second;
  if (fresh) {
    sqlite3_stmt* q = player_last_->S;
    sqlite3_reset(q);
    sqlite3_bind_int64(q, 1, player);
    const int code = sqlite3_step(q);
    if (code != SQLITE_ROW) return Fail(code == SQLITE_DONE ? SQLITE_CORRUPT : code, why);
    list.Last = sqlite3_column_int64(q, 0);
    sqlite3_reset(q);
  }
  AppendVarint(list.Added, static_cast<uint64_t>(game - list.Last) << 1 | (black ? 1 : 0));
  list.Last = game;
  return true;
}

bool Writer::WritePlayerGames(std::string& why) {
  Statement put(db_, "UPDATE players SET games = CAST(games || ?2 AS BLOB), last = ?3 WHERE id = ?1");
  if (put.Code != SQLITE_OK) return Fail(put.Code, why);
  for (const auto& [player, list] : player_games_) {
    sqlite3_reset(put.S);
    sqlite3_bind_int64(put.S, 1, player);
    sqlite3_bind_blob(put.S, 2, list.Added.data(), static_cast<int>(list.Added.size()), SQLITE_STATIC);
    sqlite3_bind_int64(put.S, 3, list.Last);
    if (const int code = sqlite3_step(put.S); code != SQLITE_DONE) return Fail(code, why);
  }
  player_games_.clear();
  return true;
}

// The id of the name in its table, added when new; 0 for "".
bool Writer::NameId(NameTable& names, const std::string& name, int64_t& id, std::string& why) {
  id = 0;
  if (name.empty()) return true;
  if (const auto known = names.Ids.find(name); known != names.Ids.end()) {
    id = known->second;
    return true;
  }
  sqlite3_stmt* f = names.Find->S;
  sqlite3_reset(f);
  BindText(f, 1, name);
  int code = sqlite3_step(f);
  if (code == SQLITE_ROW) {
    id = sqlite3_column_int64(f, 0);
  } else if (code == SQLITE_DONE) {
    const std::string folded = names.Folded ? Folded(name) : std::string();
    sqlite3_stmt* a = names.Add->S;
    sqlite3_reset(a);
    BindText(a, 1, name);
    if (names.Folded) BindText(a, 2, folded);
    if ((code = sqlite3_step(a)) != SQLITE_DONE) return Fail(code, why);
    id = sqlite3_last_insert_rowid(db_);
  } else {
    return Fail(code, why);
  }
  sqlite3_reset(f);
  names.Ids.emplace(name, id);
  return true;
}

void Writer::BindSource(sqlite3_stmt* s) const {
  sqlite3_bind_int64(s, 1, source_);
  if (source_size_ >= 0) sqlite3_bind_int64(s, 2, source_size_);
  if (source_time_ >= 0) sqlite3_bind_int64(s, 3, source_time_);
}

bool Writer::KnownWithPlace(uint64_t digest, bool& placed, std::string& why) {
  Statement q(db_, "SELECT g.offset FROM digests d JOIN games g ON g.id = d.game WHERE d.digest = ?1");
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
    "CREATE TABLE IF NOT EXISTS games(id INTEGER PRIMARY KEY, white_player INTEGER REFERENCES players(id), "
    "black_player INTEGER REFERENCES players(id), white_rating INTEGER, black_rating INTEGER, day INTEGER, "
    "result INTEGER NOT NULL, eco_code INTEGER, opening INTEGER, event INTEGER REFERENCES events(id), "
    "site INTEGER REFERENCES sites(id), round, date TEXT, white_elo TEXT, black_elo TEXT, eco TEXT, "
    "fen TEXT, plies INTEGER NOT NULL, moves BLOB NOT NULL, source INTEGER NOT NULL REFERENCES sources(id), "
    "offset INTEGER NOT NULL, counted INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS digests(digest INTEGER PRIMARY KEY, game INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS positions(key INTEGER PRIMARY KEY, block BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS segments(id INTEGER PRIMARY KEY, games INTEGER NOT NULL, first_game INTEGER "
    "NOT NULL, last_game INTEGER NOT NULL, records INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS facts(chunk INTEGER PRIMARY KEY, data BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
    "folded TEXT NOT NULL, games BLOB NOT NULL DEFAULT x'', last INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS sites(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);";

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
  return writer.Exec(kSchema, why) && writer.Exec(kGameIndexes, why) && writer.Prepare(why);
}

}  // namespace gambitry::database
