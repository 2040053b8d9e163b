// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/stored_segments.h"

namespace gambitry::database {

// The stored games of light records, replayed into entries of the
// positions of fingerprint fp: for a fingerprint where other records meet them.
bool Replayed(sqlite3* db, FactsTable& facts, const std::vector<uint32_t>& ids, uint32_t fp,
              std::vector<PositionEntry>& out, int& failure) {
  Statement q(db, "SELECT fen, moves, counted, plies FROM games WHERE id = ?1");
  if (q.Code != SQLITE_OK) {
    failure = q.Code;
    return false;
  }
  std::vector<IndexedEntry> line;
  // On a false return, out may still hold entries of the ids replayed before the failing one.
  for (uint32_t id : ids) {
    // The one statement serves every id, and SQLite refuses a new binding on a stepped statement
    // until it is reset.
    sqlite3_reset(q.S);
    sqlite3_bind_int64(q.S, 1, id);
    if (const int step = sqlite3_step(q.S); step != SQLITE_ROW) {
      // Each id comes from a stored record, so a game without a row is damage; other codes pass on
      // unchanged.
      failure = step == SQLITE_DONE ? SQLITE_CORRUPT : step;
      return false;
    }
    const unsigned char* fen = sqlite3_column_text(q.S, 0);
    const auto* packed = static_cast<const char*>(sqlite3_column_blob(q.S, 1));
    const std::string_view moves(packed == nullptr ? "" : packed,
                                 static_cast<size_t>(sqlite3_column_bytes(q.S, 1)));
    GameFacts g;
    if (!ReplayEntries(fen == nullptr ? "" : reinterpret_cast<const char*>(fen), moves,
                       sqlite3_column_int(q.S, 3), sqlite3_column_int(q.S, 2), line) ||
        !facts.Of(id, g)) {
      // A code already in failure says more than a general damage code, so it is kept.
      if (failure == SQLITE_OK) failure = SQLITE_CORRUPT;
      return false;
    }
    for (const IndexedEntry& e : line) {
      // The replay gives the whole line. Different keys can share fp, and a game meeting it at
      // several plies adds an entry for each.
      if (FingerprintOf(e.Key) != fp) continue;
      out.push_back(OneGameEntry(e.Key, e.Move, id, g, e.BlackToMove));
    }
  }
  return true;
}

bool ReadSegments(sqlite3* db, std::vector<Segment>& out, int& code) {
  out.clear();
  Statement q(db, "SELECT id, games, first_game, last_game, records FROM segments ORDER BY id");
  if (q.Code != SQLITE_OK) {
    code = q.Code;
    return false;
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(q.S)) == SQLITE_ROW) {
    Segment s;
    s.Id = sqlite3_column_int64(q.S, 0);
    s.Games = sqlite3_column_int64(q.S, 1);
    s.FirstGame = sqlite3_column_int64(q.S, 2);
    s.LastGame = sqlite3_column_int64(q.S, 3);
    s.Records = sqlite3_column_int64(q.S, 4);
    // The ids and rows a segment may have.
    if (s.Id < 1 || s.Id >= (int64_t{1} << 30) || s.FirstGame < 0 || s.LastGame < s.FirstGame ||
        s.LastGame > 0xFFFFFFFFll) {
      // Below 1 << 30, (Id + 1) << 32 is at most 1 << 62 and cannot overflow the int64 row key;
      // game ids must fit uint32_t.
      code = SQLITE_CORRUPT;
      return false;
    }
    out.push_back(s);
  }
  // An empty table ends here too: true, with out empty.
  code = step == SQLITE_DONE ? SQLITE_OK : step;
  return step == SQLITE_DONE;
}

}  // namespace gambitry::database
