// SPDX-License-Identifier: GPL-3.0-or-later
// The writing side of an index run: the target checked and opened, the
// run's one transaction begun, each parsed game's row (its file's and its
// players' rows with it), and the positions handed to the sorted runs.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "database/index_run.h"
#include "database/parse_feed.h"
#include "database/reference_db.h"
#include "database/sorted_runs.h"
#include "database/statement.h"

namespace gambitry::database {

// Names kept once, each game holding the id of its name (players, events,
// sites): "" has none.
struct NameTable {
  std::unique_ptr<Statement> Find, Add;
  bool Folded = false;  // the row keeps the name folded too (name_fold.h)
  std::unordered_map<std::string, int64_t> Ids;
};

class Writer : public GameSink {
 public:
  Writer(sqlite3* db, std::string path, const IndexOptions& options, IndexSummary& summary);

  bool Fail(int code, std::string& why);
  bool Exec(const char* sql, std::string& why);
  bool Prepare(std::string& why);

  bool Source(const std::string& file, std::string& why) override;
  bool Add(const ParsedGame& g, std::string& why) override;

  // The games' indexes where a first run left them for its end (built
  // from the sorted games at once, cheaper than one by one), then every
  // position of the run beside those stored, in key order, into blocks.
  bool WritePositions(std::string& why);

 private:
  bool PrepareNames(NameTable& names, const char* table, bool folded, std::string& why);
  bool AddPlayerGame(int64_t player, int64_t game, bool black, std::string& why);
  bool WritePlayerGames(std::string& why);
  bool NameId(NameTable& names, const std::string& name, int64_t& id, std::string& why);
  void BindGame(const IndexedGame& game, uint64_t offset, const int64_t (&names)[4]);
  void BindSource(sqlite3_stmt* s) const;
  bool KnownWithPlace(uint64_t digest, bool& placed, std::string& why);
  bool SourceRow(std::string& why);

  sqlite3* db_;
  std::string path_;
  const IndexOptions& options_;
  IndexSummary& summary_;
  int64_t source_ = 0;  // 0 until the file's row is written
  std::string source_path_;
  int64_t source_size_ = -1;
  int64_t source_time_ = -1;
  std::unique_ptr<Statement> claim_;  // the digest's row: a game's once
  std::unique_ptr<Statement> insert_;
  std::unique_ptr<Statement> relocate_;
  NameTable players_, events_, sites_;
  // Each player's games added by the run, as they go onto the end of the
  // player's list (players.games), and the last game's id there.
  struct PlayerGames {
    std::string Added;
    int64_t Last = 0;
  };
  std::unordered_map<int64_t, PlayerGames> player_games_;
  std::unique_ptr<Statement> player_last_;
  int64_t next_id_ = 1;
  bool indexes_at_end_ = false;  // the games table was empty at the start
  PositionRuns positions_;
};

// The database file is missing, empty or ours, and its folder is there.
bool CheckTarget(const std::string& db_path, std::string& why);
bool OpenTarget(const std::string& db_path, Connection& conn, std::string& why);
// The transaction begun, the file marked as ours and its tables there.
bool BeginRun(sqlite3* db, Writer& writer, std::string& why);

}  // namespace gambitry::database
