// SPDX-License-Identifier: GPL-3.0-or-later
// Searches of the games: the filters as SQL on the games' number columns
// (indexed for players, ratings and days), and the games through a
// position: from the opening position every game, else the ids its
// entries keep when they keep all, else the games that pass the filter
// replayed up to the position (a line that has lost a piece or moved a
// home pawn the position still has is given up early).
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "database/move_codes.h"
#include "database/position_blocks.h"
#include "database/reference_db.h"
#include "database/statement.h"
#include "rules/zobrist.h"

namespace gambitry::database {
namespace {

// The filter as a WHERE clause on games g; its texts are bound in order.
struct FilterSql {
  std::string Where = "1";
  std::vector<std::string> Texts;
};

// For an order by rating or date, the other range is kept off its index
// (SQLite's unary +): without statistics SQLite would take any range's
// index and sort every game in it, where the order's own index gives the
// first games at once. A player's games are few: their index stays first.
FilterSql ToSql(const GameFilter& f, GameOrder order = GameOrder::Indexed) {
  FilterSql sql;
  const bool players = !f.Player.empty() || !f.White.empty() || !f.Black.empty();
  const std::string rating = players || order != GameOrder::Date ? "g." : "+g.";
  const std::string day = players || order != GameOrder::Elo ? "g." : "+g.";
  const auto text = [&sql](const std::string& t) {
    sql.Texts.push_back(t);
    std::string parameter(1, '?');
    parameter.append(std::to_string(sql.Texts.size()));
    return parameter;
  };
  // A player's games come from the players' lists (player_games.h).
  const auto named = [&](const char* colour, const std::string& part) {
    return "g.id IN (SELECT game FROM gambitry_player_games(" + text(part) + ", '" + colour + "'))";
  };
  const auto add = [&sql](const std::string& clause) { sql.Where += " AND " + clause; };
  if (!f.Player.empty()) add(named(f.As == 'w' ? "w" : f.As == 'b' ? "b" : "", f.Player));
  if (!f.White.empty()) add(named("w", f.White));
  if (!f.Black.empty()) add(named("b", f.Black));
  if (!f.Event.empty()) {
    add("g.event IN (SELECT id FROM events WHERE instr(gambitry_folded(name), " + text(f.Event) + ") > 0)");
  }
  if (f.Elo.Given) {
    // A game without both ratings has no sum, and fails either end.
    const std::string sum = "g.white_rating + g.black_rating";
    if (f.Elo.Low != INT_MIN)
      add((rating == "g." ? sum : "+(" + sum + ")") + " >= " + std::to_string(2 * f.Elo.Low));
    if (f.Elo.High != INT_MAX)
      add((rating == "g." ? sum : "+(" + sum + ")") + " <= " + std::to_string(2 * f.Elo.High));
  }
  if (f.Year.Given) {
    if (f.Year.Low != INT_MIN) add(day + "day >= " + std::to_string(f.Year.Low * 10000));
    if (f.Year.High != INT_MAX) add(day + "day <= " + std::to_string(f.Year.High * 10000 + 9999));
  }
  if (!f.Result.empty()) {
    const char* codes[] = {"1-0", "1/2-1/2", "0-1"};
    int code = 3;
    for (int i = 0; i < 3; ++i) code = f.Result == codes[i] ? i : code;
    add("g.result = " + std::to_string(code));
  }
  if (f.Eco.Given) {
    if (f.Eco.Low != INT_MIN) add("g.eco_code >= " + std::to_string(f.Eco.Low));
    if (f.Eco.High != INT_MAX) add("g.eco_code <= " + std::to_string(f.Eco.High));
  }
  return sql;
}

// Among equals, the first indexed first.
std::string OrderSql(GameOrder order, bool reverse) {
  std::vector<std::pair<std::string, bool>> keys;  // expression, descending
  switch (order) {
    case GameOrder::Indexed: keys = {{"g.id", false}}; break;
    case GameOrder::Elo:
      keys = {{"g.white_rating + g.black_rating", true}, {"g.day", true}, {"g.id", false}};
      break;
    case GameOrder::Date: keys = {{"g.day", true}, {"g.id", false}}; break;
    case GameOrder::White:
    case GameOrder::Black: {
      const char* column = order == GameOrder::White ? "g.white_player" : "g.black_player";
      keys = {{std::string("(SELECT folded FROM players WHERE id = ") + column + ")", false},
              {"g.id", false}};
      break;
    }
  }
  std::string sql = " ORDER BY ";
  for (size_t i = 0; i < keys.size(); ++i) {
    sql += (i == 0 ? "" : ", ") + keys[i].first + (keys[i].second != reverse ? " DESC" : "");
  }
  return sql;
}

void Bind(sqlite3_stmt* s, const FilterSql& sql) {
  for (size_t i = 0; i < sql.Texts.size(); ++i) {
    sqlite3_bind_text(s, static_cast<int>(i) + 1, sql.Texts[i].c_str(), -1, SQLITE_TRANSIENT);
  }
}

std::string Blob(sqlite3_stmt* s, int column) {
  const void* b = sqlite3_column_blob(s, column);
  const int n = sqlite3_column_bytes(s, column);
  return b == nullptr ? std::string() : std::string(static_cast<const char*>(b), static_cast<size_t>(n));
}

// What a position keeps from its line's past: its number of pieces, and
// the pawns still on their first squares. A line with fewer pieces, or
// without one of those pawns, never reaches it.
struct Reachable {
  int Pieces = 0;
  std::vector<std::pair<int, chess::Piece>> HomePawns;

  explicit Reachable(const chess::Position& target) {
    for (int sq = 0; sq < 64; ++sq) {
      const chess::Piece p = target.At(sq);
      if (p == chess::kNoPiece) continue;
      ++Pieces;
      const bool home =
          chess::KindOf(p) == chess::kPawn && ((chess::ColourOf(p) == chess::kWhite && sq / 8 == 1) ||
                                               (chess::ColourOf(p) == chess::kBlack && sq / 8 == 6));
      if (home) HomePawns.emplace_back(sq, p);
    }
  }
  bool From(const chess::Position& pos) const {
    int pieces = 0;
    for (int sq = 0; sq < 64; ++sq) pieces += pos.At(sq) != chess::kNoPiece ? 1 : 0;
    if (pieces < Pieces) return false;
    return std::all_of(HomePawns.begin(), HomePawns.end(),
                       [&pos](const auto& pawn) { return pos.At(pawn.first) == pawn.second; });
  }
};

// The ply at which the main line (packed, of plies moves) first reaches
// the position of key (up to counted), with the place of the move played
// there (kGameEnded when the line ends there; moves the position's number
// of legal moves); -1 when it does not.
int FirstVisit(const std::string& fen, std::string_view packed, int plies, int counted, uint64_t key,
               const Reachable& reachable, int moves, uint8_t& place) {
  chess::Position pos = chess::Position::Start();
  if (!fen.empty() && !chess::Position::FromFen(fen, pos).empty()) return -1;
  chess::MoveList legal;
  PlaceReader places(packed);
  for (int ply = 0;; ++ply) {
    if (chess::ZobristKey(pos) == key) {
      place = ply < plies && moves > 0 ? static_cast<uint8_t>(places.Next(moves)) : kGameEnded;
      return ply;
    }
    if (ply >= plies || ply >= counted || !reachable.From(pos)) return -1;
    SortedMoves(pos, legal);
    if (legal.count == 0) return -1;
    pos = pos.Play(legal.moves[static_cast<size_t>(places.Next(legal.count))]);
  }
}

// The result as its text, for the tallies.
constexpr const char* kFactColumns =
    "g.id, g.white_rating, g.black_rating, g.day, CASE g.result WHEN 0 THEN '1-0' WHEN 1 THEN '1/2-1/2' "
    "WHEN 2 THEN '0-1' ELSE '*' END, g.fen, g.moves, g.counted, g.plies";

}  // namespace

template <typename Visit>
bool ReferenceDatabase::ForGamesThrough(const chess::Position& pos, const std::string& tail,
                                        const GameFilter& filter, GameOrder order, const std::string& columns,
                                        Visit&& visit, std::string& why) {
  const uint64_t key = chess::ZobristKey(pos);
  FilterSql sql = ToSql(filter, order);
  std::vector<PositionEntry> entries;
  if (!Entries(key, entries, why)) return false;
  chess::MoveList legal;
  pos.LegalMoves(legal);
  std::unordered_map<uint32_t, uint8_t> kept;
  bool complete = true;
  for (const PositionEntry& e : entries) {
    if (e.Move != kGameEnded && e.Move >= legal.count) continue;
    if (e.GameIds.size() < e.Games) complete = false;
    for (uint32_t id : e.GameIds) kept.emplace(id, static_cast<uint8_t>(e.Move));
  }
  const bool start = pos == chess::Position::Start() || key == chess::ZobristKey(chess::Position::Start());
  // From the opening position every game without a set-up position passes
  // at once; a set-up one is replayed like any other.
  if (!start && complete) {
    std::string ids;
    // Appended piece by piece: GCC 12 takes a "+" of short strings here for an overlap.
    for (const auto& [id, move] : kept) {
      if (!ids.empty()) ids += ',';
      ids.append(std::to_string(id));
    }
    sql.Where.append(" AND g.id IN (").append(ids).append(")");
  }
  const std::string text = "SELECT " + columns + " FROM games g WHERE " + sql.Where + tail;
  Statement q(conn_.Db, text.c_str());
  if (q.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, q.Code);
    return false;
  }
  Bind(q.S, sql);
  const Reachable reachable(pos);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(q.S)) == SQLITE_ROW) {
    const auto id = static_cast<uint32_t>(sqlite3_column_int64(q.S, 0));
    const std::string moves = Blob(q.S, 6);
    const int plies = sqlite3_column_int(q.S, 8);
    if (!start && complete) {
      if (!visit(q.S, kept.at(id))) break;
      continue;
    }
    uint8_t place = kGameEnded;
    if (!start || sqlite3_column_type(q.S, 5) != SQLITE_NULL) {
      const unsigned char* fen = sqlite3_column_text(q.S, 5);
      if (FirstVisit(fen == nullptr ? "" : reinterpret_cast<const char*>(fen), moves, plies,
                     sqlite3_column_int(q.S, 7), key, reachable, legal.count, place) < 0) {
        continue;
      }
    } else if (plies > 0 && legal.count > 0) {
      place = static_cast<uint8_t>(PlaceReader(moves).Next(legal.count));
    }
    if (!visit(q.S, place)) break;
  }
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    why = SqliteWhy(conn_.Db, path_, step);
    return false;
  }
  return true;
}

bool ReferenceDatabase::ExploreFiltered(const chess::Position& pos, const GameFilter& filter, Explored& out,
                                        std::string& why) {
  // Without a filter the blocks have it all.
  if (filter.Empty()) return Explore(pos, out, why);
  out = Explored{};
  chess::MoveList legal;
  SortedMoves(pos, legal);
  const bool white_moves = pos.SideToMove() == chess::kWhite;
  std::vector<MoveRow> rows(legal.count);
  std::vector<MoveFigures> figures(legal.count);
  const auto visit = [&](sqlite3_stmt* s, uint8_t place) {
    ++out.Total;
    if (place == kGameEnded || place >= legal.count) return true;
    MoveRow& row = rows[place];
    ++row.Games;
    const auto number = [s](int column) {
      return sqlite3_column_type(s, column) == SQLITE_NULL ? 0 : sqlite3_column_int(s, column);
    };
    const int mover = number(white_moves ? 1 : 2);
    const int opponent = number(white_moves ? 2 : 1);
    const unsigned char* r = sqlite3_column_text(s, 4);
    const std::string result = r == nullptr ? "*" : reinterpret_cast<const char*>(r);
    int half_points = -1;
    if (result == "1/2-1/2") half_points = 1;
    if (result == "1-0" || result == "0-1") half_points = (result == "1-0") == white_moves ? 2 : 0;
    row.White += result == "1-0" ? 1 : 0;
    row.Draws += result == "1/2-1/2" ? 1 : 0;
    row.Black += result == "0-1" ? 1 : 0;
    AddGame(figures[place], mover, opponent, number(3) / 10000, half_points);
    return true;
  };
  if (!ForGamesThrough(pos, "", filter, GameOrder::Indexed, kFactColumns, visit, why)) return false;
  for (size_t place = 0; place < rows.size(); ++place) {
    MoveRow& row = rows[place];
    if (row.Games == 0) continue;
    row.Move = legal.moves[place];
    row.MeanElo = MeanElo(figures[place]);
    row.Performance = Performance(figures[place]);
    row.LastYear = static_cast<int>(figures[place].LastYear);
    out.Moves.push_back(row);
  }
  std::stable_sort(out.Moves.begin(), out.Moves.end(),
                   [](const MoveRow& a, const MoveRow& b) { return a.Games > b.Games; });
  return true;
}

bool ReferenceDatabase::FindGames(const chess::Position* pos, const GameFilter& filter, GameOrder order,
                                  bool reverse, size_t limit, std::vector<GameRow>& out, uint64_t* count,
                                  std::string& why) {
  out.clear();
  std::vector<int64_t> ids;
  uint64_t passed = 0;
  const auto take = [&](sqlite3_stmt* s, uint8_t) {
    ++passed;
    if (ids.size() < limit) ids.push_back(sqlite3_column_int64(s, 0));
    return count != nullptr || ids.size() < limit;
  };
  const std::string order_sql = OrderSql(order, reverse);
  if (pos != nullptr) {
    if (!ForGamesThrough(*pos, order_sql, filter, order, kFactColumns, take, why)) return false;
  } else {
    const FilterSql sql = ToSql(filter, order);
    const std::string listed =
        "SELECT g.id FROM games g WHERE " + sql.Where + order_sql + " LIMIT " + std::to_string(limit);
    const std::string counted = "SELECT count(*) FROM games g WHERE " + sql.Where;
    for (const std::string* text : {&listed, &counted}) {
      if (text == &counted && count == nullptr) break;
      Statement q(conn_.Db, text->c_str());
      if (q.Code != SQLITE_OK) {
        why = SqliteWhy(conn_.Db, path_, q.Code);
        return false;
      }
      Bind(q.S, sql);
      int step = SQLITE_ROW;
      while ((step = sqlite3_step(q.S)) == SQLITE_ROW) {
        if (text == &listed) ids.push_back(sqlite3_column_int64(q.S, 0));
        if (text == &counted) passed = static_cast<uint64_t>(sqlite3_column_int64(q.S, 0));
      }
      if (step != SQLITE_DONE) {
        why = SqliteWhy(conn_.Db, path_, step);
        return false;
      }
    }
  }
  if (count != nullptr) *count = passed;
  for (int64_t id : ids) {
    GameRow g;
    if (!Game(id, g, why)) return false;
    out.push_back(std::move(g));
  }
  return true;
}

}  // namespace gambitry::database
