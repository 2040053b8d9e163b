// SPDX-License-Identifier: GPL-3.0-or-later
// A prepared SQLite statement, finalized with the object: the reader and
// the indexer both hold their statements so.
#pragma once

#include <sqlite3.h>

namespace gambitry::database {

struct Statement {
  sqlite3_stmt* S = nullptr;
  int Code = SQLITE_OK;
  Statement(sqlite3* db, const char* sql) { Code = sqlite3_prepare_v2(db, sql, -1, &S, nullptr); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(S); }
};

}  // namespace gambitry::database
