// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/reference_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "database/move_codes.h"
#include "database/name_fold.h"
#include "database/openings.h"
#include "database/player_games.h"
#include "database/position_blocks.h"
#include "database/statement.h"
#include "database/stored_tags.h"
#include "rules/zobrist.h"

namespace gambitry::database {
namespace fs = std::filesystem;
namespace {

// Opens the SQLite reference database read-only and answers questions from it. CheckHeader judges
// the raw bytes before SQLite gets the file, then OpenReadOnly registers the SQL functions and
// counts the tables. Explore and Games share last_, which Cached prepares for the position's key,
// and they set its move numbers against the legal moves. Games then fetches its rows one id at a
// time through Game and ReadGameRow. Failures are put into words in why.
uint32_t BigEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  // High byte first: 0x10 0x00 gives 0x1000, which is 4096. v holds four bytes at most.
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// A tag kept as text where it differs from what its number gives back.
std::string TagOr(sqlite3_stmt* s, int column, const std::string& rebuilt) {
  // Only NULL falls back to the rebuilt text; a stored empty string counts as a value of its own.
  return sqlite3_column_type(s, column) == SQLITE_NULL ? rebuilt : Text(s, column);
}

int NumberOr(sqlite3_stmt* s, int column, int none) {
  return sqlite3_column_type(s, column) == SQLITE_NULL ? none : sqlite3_column_int(s, column);
}

// The row of kGameColumns, its tags as the file wrote them.
bool ReadGameRow(sqlite3_stmt* s, GameRow& g) {
  // The column numbers are places in the select list of kGameColumns, so the two must change
  // together. Column 8, the opening's ply, is read further down.
  g.Id = sqlite3_column_int64(s, 0);
  g.White = Text(s, 1);
  g.Black = Text(s, 2);
  g.WhiteRating = NumberOr(s, 3, 0);
  g.BlackRating = NumberOr(s, 4, 0);
  g.Day = NumberOr(s, 5, 0);
  g.Result = ResultText(NumberOr(s, 6, 3));
  g.EcoCode = NumberOr(s, 7, -1);
  g.Event = Text(s, 9);
  g.Site = Text(s, 10);
  // SQLite types each value by itself: a round stored as the integer 5 becomes "5", and one stored
  // as text is read as it stands.
  g.Round = sqlite3_column_type(s, 11) == SQLITE_INTEGER ? std::to_string(sqlite3_column_int64(s, 11))
                                                         : Text(s, 11);
  // The tags are rebuilt from Day, the ratings and EcoCode, so those must be filled before this
  // point.
  g.Date = TagOr(s, 12, DateText(g.Day));
  g.WhiteElo = TagOr(s, 13, RatingText(g.WhiteRating));
  g.BlackElo = TagOr(s, 14, RatingText(g.BlackRating));
  g.Eco = TagOr(s, 15, EcoText(g.EcoCode));
  g.Fen = Text(s, 16);
  g.Plies = sqlite3_column_int(s, 17);
  g.Packed = Blob(s, 18);
  g.Offset = sqlite3_column_int64(s, 19);
  g.Source = Text(s, 20);
  // -1 keeps an unknown size apart from a real size of 0.
  g.SourceSize = sqlite3_column_type(s, 21) == SQLITE_NULL ? -1 : sqlite3_column_int64(s, 21);
  g.SourceTime = sqlite3_column_type(s, 22) == SQLITE_NULL ? -1 : sqlite3_column_int64(s, 22);
  // The opening's name at its ply: the line replayed that far only.
  chess::Position pos = chess::Position::Start();
  const int opening = NumberOr(s, 8, -1);
  // Without an opening ply within the game, or with a FEN that is refused, the row is still good
  // and only the opening stays unnamed. FromFen answers with an empty string when it succeeds, and
  // pos is then the game's own start.
  if (opening < 0 || opening > g.Plies || (!g.Fen.empty() && !chess::Position::FromFen(g.Fen, pos).empty())) {
    return true;
  }
  PlaceReader places(g.Packed);
  chess::MoveList legal;
  for (int ply = 0; ply < opening; ++ply) {
    // A packed move is a place among the sorted legal moves, and the reader needs their count at
    // each ply. The line can therefore only be read by replaying it from the start in this same
    // order.
    SortedMoves(pos, legal);
    // Plies remain but no move is possible: stop before indexing an empty list.
    if (legal.count == 0) return true;
    pos = pos.Play(legal.moves[static_cast<size_t>(places.Next(legal.count))]);
  }
  if (const OpeningEntry* e = OpeningOf(chess::ZobristKey(pos)); e != nullptr) {
    g.Opening = e->Name;
    g.OpeningCode = e->Code;
  }
  return true;
}

// The left joins keep a game whose player, event, site or source has no row, with NULL in those
// columns. Game relies on this: no row at all means that the game itself is missing.
constexpr const char* kGameColumns =
    "SELECT g.id, w.name, b.name, g.white_rating, g.black_rating, g.day, g.result, g.eco_code, g.opening, "
    "e.name, t.name, g.round, g.date, g.white_elo, g.black_elo, g.eco, g.fen, g.plies, g.moves, g.offset, "
    "s.path, s.size, s.mtime FROM games g LEFT JOIN players w ON w.id = g.white_player "
    "LEFT JOIN players b ON b.id = g.black_player LEFT JOIN events e ON e.id = g.event "
    "LEFT JOIN sites t ON t.id = g.site LEFT JOIN sources s ON s.id = g.source WHERE g.id = ?1";

// gambitry_folded(text): the text as name_fold.h folds it, for filters.
void FoldedFunction(sqlite3_context* context, int, sqlite3_value** values) {
  const unsigned char* text = sqlite3_value_text(values[0]);
  if (text == nullptr) {
    sqlite3_result_null(context);
    return;
  }
  const std::string folded = Folded(reinterpret_cast<const char*>(text));
  // SQLITE_TRANSIENT makes SQLite copy the text at once, which it must because folded is gone on
  // return.
  sqlite3_result_text(context, folded.c_str(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

Connection::~Connection() {
  // sqlite3_close refuses while a prepared statement is still open. ReferenceDatabase declares
  // facts_chunk_ after conn_, so that statement is destroyed first.
  if (Db != nullptr) sqlite3_close(Db);
}

std::string DefaultDatabasePath() {
  if (const char* env = std::getenv("GAMBITRY_DATABASE"); env != nullptr && *env != '\0') return env;
  fs::path base;
  // A relative XDG_DATA_HOME is passed over like an unset one, and HOME decides. With HOME=/home/u
  // the result is /home/u/.local/share/gambitry/reference.db.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = fs::path(home) / ".local" / "share";
  } else {
    return "";
  }
  return (base / "gambitry" / "reference.db").string();
}

std::string SqliteWhy(sqlite3* db, const std::string& path, int code) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xFF is 10, SQLITE_IOERR.
  const int primary = code & 0xFF;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return "the database " + path + " is damaged";
  // A file that may not grow further is a full disk too, whatever SQLite calls it.
  const int system = db != nullptr ? sqlite3_system_errno(db) : 0;
  if (primary == SQLITE_FULL ||
      (primary == SQLITE_IOERR && (system == ENOSPC || system == EFBIG || system == EDQUOT))) {
    return "the disk is full: the database " + path + " is left as it was";
  }
  // These are extended codes, so the whole code is compared; a bare SQLITE_IOERR goes on to the
  // general words below.
  if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC || code == SQLITE_IOERR_TRUNCATE) {
    return "the database " + path + " could not be written (is the disk full?); it is left as it was";
  }
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return "the database " + path + " is busy";
  return "the database " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

std::string CheckHeader(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return "there is no database " + path + " (gambitry-pgn index makes one)";
  if (fs::is_directory(path, ec)) return path + " is a directory, not a database";
  const auto size = fs::file_size(path, ec);
  if (ec) return "cannot read the database " + path;
  if (size == 0) return "the database " + path + " is empty (gambitry-pgn index fills it)";
  std::ifstream in(path, std::ios::binary);
  unsigned char header[100] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto got = static_cast<size_t>(in.gcount());
  if (in.bad()) return "cannot read the database " + path;
  // The length is given because the sixteenth byte is a NUL, where a view made from the bare
  // literal would end.
  const std::string_view magic("SQLite format 3\0", 16);
  // Only the bytes that were read are compared, so a file cut after 10 matching bytes passes here
  // and is called cut short below, while a foreign file of any length is refused as foreign.
  if (std::string_view(reinterpret_cast<const char*>(header), std::min<size_t>(got, 16)) !=
      magic.substr(0, std::min<size_t>(got, 16))) {
    return path + " is not a reference database of this program";
  }
  if (got < 100) return "the database " + path + " is damaged (cut short)";
  if (static_cast<int32_t>(BigEndian(header + 68, 4)) != kApplicationId) {
    return path + " is not a reference database of this program";
  }
  if (const auto version = static_cast<int32_t>(BigEndian(header + 60, 4)); version != kSchemaVersion) {
    std::string why = "the database " + path + " is of another version (" + std::to_string(version) +
                      ", this program reads " + std::to_string(kSchemaVersion) + ")";
    // An older layout is not read as this one: its games come back by indexing them again.
    if (version < kSchemaVersion) why += ": index its PGN files into a new database";
    return why;
  }
  // A file shorter than its header says was cut (unless a log holds the rest).
  uint64_t page = BigEndian(header + 16, 2);
  // 65536 does not fit the two-byte field, so SQLite writes 1 for it.
  if (page == 1) page = 65536;
  const uint32_t pages = BigEndian(header + 28, 4);
  // The page count holds only if it was written along with the last change, which SQLite shows by
  // equal counters at bytes 24 and 92. With 4096-byte pages and a count of 10, a file under 40960
  // bytes is short.
  const bool pages_valid = pages != 0 && BigEndian(header + 24, 4) == BigEndian(header + 92, 4);
  if (pages_valid && size < page * pages && !fs::exists(path + "-wal", ec)) {
    return "the database " + path + " is damaged (cut short)";
  }
  return "";
}

std::unique_ptr<ReferenceDatabase> ReferenceDatabase::OpenReadOnly(const std::string& path,
                                                                   std::string& why) {
  why = CheckHeader(path);
  if (!why.empty()) return nullptr;
  auto db = std::unique_ptr<ReferenceDatabase>(new ReferenceDatabase);
  db->path_ = path;
  // SQLite may hand back a handle even when opening fails. It goes straight into conn_, so the
  // message can be read from it and it is still closed.
  const int open = sqlite3_open_v2(path.c_str(), &db->conn_.Db, SQLITE_OPEN_READONLY, nullptr);
  if (open != SQLITE_OK) {
    why = SqliteWhy(db->conn_.Db, path, open);
    return nullptr;
  }
  // A lock held by a writer is waited for up to two seconds before a call gives SQLITE_BUSY.
  sqlite3_busy_timeout(db->conn_.Db, 2000);
  // SQL functions belong to the connection, so they must be registered before a filter that names
  // them is prepared.
  sqlite3_create_function(db->conn_.Db, "gambitry_folded", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          FoldedFunction, nullptr, nullptr);
  RegisterPlayerGames(db->conn_.Db);
  // The tables must be there, with the columns we read.
  Statement check(
      db->conn_.Db,
      "SELECT count(*) FROM sqlite_schema WHERE name IN ('games', 'positions', 'sources', 'players', "
      "'digests', 'events', 'sites', 'segments', 'facts')");
  if (check.Code != SQLITE_OK) {
    why = SqliteWhy(db->conn_.Db, path, check.Code);
    return nullptr;
  }
  const int step = sqlite3_step(check.S);
  if (step != SQLITE_ROW) {
    why = SqliteWhy(db->conn_.Db, path, step);
    return nullptr;
  }
  // Nine names are listed in the query; a table added there raises this number too.
  if (sqlite3_column_int(check.S, 0) != 9) {
    why = "the database " + path + " is damaged (its tables are missing)";
    return nullptr;
  }
  return db;
}

bool ReferenceDatabase::GameCount(int64_t& count, std::string& why) {
  Statement q(conn_.Db, "SELECT count(*) FROM games");
  // step carries the prepare error when there is one, so a single test covers both failures.
  const int step = q.Code == SQLITE_OK ? sqlite3_step(q.S) : q.Code;
  if (step != SQLITE_ROW) {
    why = SqliteWhy(conn_.Db, path_, step);
    return false;
  }
  count = sqlite3_column_int64(q.S, 0);
  return true;
}

bool ReferenceDatabase::Explore(const chess::Position& pos, Explored& out, std::string& why) {
  out = Explored{};
  // The rows need counts and figures alone, so the entries are asked for without their game ids.
  if (!Cached(chess::ZobristKey(pos), false, why)) return false;
  chess::MoveList legal;
  SortedMoves(pos, legal);
  for (const PositionEntry& e : last_) {
    // This must come before the test against legal.count: kGameEnded is a mark, not a place, and
    // its games belong in Total without a row.
    if (e.Move == kGameEnded) {
      out.Total += e.Games;
      continue;
    }
    MoveRow row;
    // A place beyond the legal moves is another position's under the same key: left out.
    if (e.Move >= legal.count) continue;
    row.Move = legal.moves[e.Move];
    row.Games = e.Games;
    row.White = e.White;
    row.Draws = e.Draws;
    row.Black = e.Black;
    row.MeanElo = MeanElo(e.Figures);
    row.Performance = Performance(e.Figures);
    row.LastYear = static_cast<int>(e.Figures.LastYear);
    out.Total += e.Games;
    out.Moves.push_back(row);
  }
  // The stable sort leaves moves with equal counts in the order of the entries.
  std::stable_sort(out.Moves.begin(), out.Moves.end(),
                   [](const MoveRow& a, const MoveRow& b) { return a.Games > b.Games; });
  return true;
}

bool ReferenceDatabase::Games(const chess::Position& pos, size_t limit, std::vector<GameRow>& out,
                              std::string& why) {
  out.clear();
  if (!Cached(chess::ZobristKey(pos), true, why)) return false;
  chess::MoveList legal;
  // Only the number of legal moves is used here, so they need no sorting.
  pos.LegalMoves(legal);
  std::vector<uint32_t> ids;
  for (const PositionEntry& e : last_) {
    if (e.Move != kGameEnded && e.Move >= legal.count) continue;
    ids.insert(ids.end(), e.GameIds.begin(), e.GameIds.end());
  }
  // unique drops neighbours only, so the sort must come first; an id found under two moves then
  // counts once. Cutting to limit afterwards keeps the lowest ids.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.size() > limit) ids.resize(limit);
  for (uint32_t id : ids) {
    GameRow g;
    // One unreadable game fails the whole call, and out keeps the rows read before it.
    if (!Game(id, g, why)) return false;
    out.push_back(std::move(g));
  }
  return true;
}

bool ReferenceDatabase::Game(int64_t id, GameRow& out, std::string& why) {
  Statement q(conn_.Db, kGameColumns);
  if (q.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, q.Code);
    return false;
  }
  sqlite3_bind_int64(q.S, 1, id);
  const int step = sqlite3_step(q.S);
  // Games passes ids taken from the stored entries, so an id without a row means the tables
  // disagree.
  if (step == SQLITE_DONE) {
    why = "the database " + path_ + " is damaged (game " + std::to_string(id) + " is missing)";
    return false;
  }
  if (step != SQLITE_ROW) {
    why = SqliteWhy(conn_.Db, path_, step);
    return false;
  }
  return ReadGameRow(q.S, out);
}

}  // namespace gambitry::database
