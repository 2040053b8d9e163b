// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/player_games.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace gambitry::database {
namespace {

// Serves the game ids of matching players to SQL through a SQLite virtual table. BestIndex plans
// the call, then Filter does the real work in one go: it queries the players table on the same
// connection and has ReadPlayerGames decode each matching list into the cursor. Next, Eof, Column
// and Rowid only walk that sorted vector. Each Cursor owns its ids, so scans open at once do not
// disturb one another.
constexpr int kPartColumn = 1;
constexpr int kColourColumn = 2;

struct Table {
  // Base has to stay the first member: SQLite holds only a pointer to it, and the methods cast
  // that pointer back to the whole object.
  sqlite3_vtab Base{};
  sqlite3* Db = nullptr;
};

struct Cursor {
  sqlite3_vtab_cursor Base{};
  std::vector<int64_t> Ids;
  size_t At = 0;
};

int Connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
  const int code = sqlite3_declare_vtab(db, "CREATE TABLE x(game INTEGER, part HIDDEN, colour HIDDEN)");
  if (code != SQLITE_OK) return code;
  auto* table = new Table;
  table->Db = db;
  *out = &table->Base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
  delete reinterpret_cast<Table*>(table);
  return SQLITE_OK;
}

// Both arguments must be given: part as argument 1, colour as 2.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  int given = 0;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.op != SQLITE_INDEX_CONSTRAINT_EQ || (c.iColumn != kPartColumn && c.iColumn != kColourColumn)) {
      continue;
    }
    if (!c.usable) return SQLITE_CONSTRAINT;
    // The column numbers do double duty, as argument places 1 and 2 and as bits whose union must
    // be 3.
    info->aConstraintUsage[i].argvIndex = c.iColumn;
    info->aConstraintUsage[i].omit = 1;
    given |= c.iColumn;
  }
  if (given != (kPartColumn | kColourColumn)) return SQLITE_CONSTRAINT;
  // A player's games are few beside the whole table's.
  info->estimatedCost = 1000;
  info->estimatedRows = 1000;
  // Filter sorts by id ascending, so only a sole ORDER BY on game, not descending, spares SQLite
  // its own sort.
  info->orderByConsumed = info->nOrderBy == 1 && info->aOrderBy[0].iColumn == 0 && !info->aOrderBy[0].desc;
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new Cursor)->Base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<Cursor*>(cursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
  auto* cursor = reinterpret_cast<Cursor*>(base);
  auto* table = reinterpret_cast<Table*>(base->pVtab);
  // SQLite may filter one cursor repeatedly, as in the inner loop of a join, so the earlier result
  // goes first.
  cursor->Ids.clear();
  cursor->At = 0;
  if (argc != 2) return SQLITE_ERROR;
  const unsigned char* colour = sqlite3_value_text(argv[1]);
  // NULL gives side 0, which ReadPlayerGames takes as either colour.
  const char side = colour == nullptr ? 0 : static_cast<char>(colour[0]);
  sqlite3_stmt* q = nullptr;
  int code =
      sqlite3_prepare_v2(table->Db, "SELECT games FROM players WHERE instr(folded, ?1) > 0", -1, &q, nullptr);
  if (code != SQLITE_OK) return code;
  sqlite3_bind_value(q, 1, argv[0]);
  while ((code = sqlite3_step(q)) == SQLITE_ROW) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(q, 0));
    const std::string_view list(bytes == nullptr ? "" : bytes,
                                static_cast<size_t>(sqlite3_column_bytes(q, 0)));
    if (!ReadPlayerGames(list, side, cursor->Ids)) {
      code = SQLITE_CORRUPT_VTAB;
      break;
    }
  }
  sqlite3_finalize(q);
  if (code != SQLITE_DONE) return code;
  std::sort(cursor->Ids.begin(), cursor->Ids.end());
  // Two matching players who met each other both list that game; unique drops the repeat, which
  // works only on sorted ids.
  cursor->Ids.erase(std::unique(cursor->Ids.begin(), cursor->Ids.end()), cursor->Ids.end());
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base) {
  ++reinterpret_cast<Cursor*>(base)->At;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) {
  const auto* cursor = reinterpret_cast<Cursor*>(base);
  return cursor->At >= cursor->Ids.size() ? 1 : 0;
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  const auto* cursor = reinterpret_cast<Cursor*>(base);
  if (column == 0) sqlite3_result_int64(context, cursor->Ids[cursor->At]);
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(base)->At);
  return SQLITE_OK;
}

sqlite3_module Module() {
  sqlite3_module m;
  // Methods left null are ones SQLite sees as absent; without xCreate the table exists under the
  // module's name and needs no CREATE VIRTUAL TABLE.
  std::memset(&m, 0, sizeof m);
  m.xConnect = Connect;
  m.xBestIndex = BestIndex;
  m.xDisconnect = Disconnect;
  m.xOpen = Open;
  m.xClose = Close;
  m.xFilter = Filter;
  m.xNext = Next;
  m.xEof = Eof;
  m.xColumn = Column;
  m.xRowid = Rowid;
  return m;
}

}  // namespace

bool ReadPlayerGames(std::string_view list, char colour, std::vector<int64_t>& out) {
  uint64_t id = 0;
  // Bytes 0A 07 read as 10 and 7: id 5 as White, then 5 + 3 = 8 as Black. A list cut inside a
  // varint fails, with the ids before it already in out.
  for (size_t i = 0; i < list.size();) {
    uint64_t v = 0;
    int shift = 0;
    for (;;) {
      if (i >= list.size() || shift > 63) return false;
      const auto byte = static_cast<unsigned char>(list[i++]);
      v |= static_cast<uint64_t>(byte & 0x7F) << shift;
      shift += 7;
      if ((byte & 0x80) == 0) break;
    }
    id += v >> 1;
    const bool black = (v & 1) != 0;
    if ((colour != 'w' || !black) && (colour != 'b' || black)) out.push_back(static_cast<int64_t>(id));
  }
  return true;
}

int RegisterPlayerGames(sqlite3* db) {
  // SQLite keeps the pointer to the module, so it must outlive the connection.
  static const sqlite3_module kModule = Module();
  return sqlite3_create_module(db, "gambitry_player_games", &kModule, nullptr);
}

}  // namespace gambitry::database
