// SPDX-License-Identifier: GPL-3.0-or-later
// A prepared SQLite statement, finalized with the object: the reader and
// the indexer both hold their statements so; and a column read as a string.
#pragma once

#include <sqlite3.h>

#include <string>

namespace gambitry::database {

struct Statement {
  sqlite3_stmt* S = nullptr;
  int Code = SQLITE_OK;
  Statement(sqlite3* db, const char* sql) { Code = sqlite3_prepare_v2(db, sql, -1, &S, nullptr); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(S); }
};

// A column's text or bytes ("" for NULL).
inline std::string Text(sqlite3_stmt* s, int column) {
  const unsigned char* t = sqlite3_column_text(s, column);
  return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t));
}

inline std::string Blob(sqlite3_stmt* s, int column) {
  const void* b = sqlite3_column_blob(s, column);
  const int n = sqlite3_column_bytes(s, column);
  return b == nullptr ? std::string() : std::string(static_cast<const char*>(b), static_cast<size_t>(n));
}

}  // namespace gambitry::database
