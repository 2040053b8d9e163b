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

#include "database/indexer.h"
#include "database/parse_feed.h"
#include "database/reference_db.h"
#include "database/sorted_runs.h"
#include "database/statement.h"

namespace gambitry::database {

class Writer : public GameSink {
 public:
  Writer(sqlite3* db, std::string path, const IndexOptions& options, IndexSummary& summary);

  bool Fail(int code, std::string& why);
  bool Exec(const char* sql, std::string& why);
  bool Prepare(std::string& why);

  bool Source(const std::string& file, std::string& why) override;
  bool Add(const ParsedGame& g, std::string& why) override;

  // Every position of the run beside those stored, in key order, into blocks.
  bool WritePositions(std::string& why) { return positions_.Write(db_, path_, summary_, why); }

 private:
  bool Player(const std::string& name, int64_t& id, std::string& why);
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
  std::unique_ptr<Statement> insert_;
  std::unique_ptr<Statement> relocate_;
  std::unique_ptr<Statement> find_player_;
  std::unique_ptr<Statement> add_player_;
  std::unordered_map<std::string, int64_t> players_;
  PositionRuns positions_;
};

// The database file is missing, empty or ours, and its folder is there.
bool CheckTarget(const std::string& db_path, std::string& why);
bool OpenTarget(const std::string& db_path, Connection& conn, std::string& why);
// The transaction begun, the file marked as ours and its tables there.
bool BeginRun(sqlite3* db, Writer& writer, std::string& why);

}  // namespace gambitry::database
