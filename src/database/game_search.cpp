// SPDX-License-Identifier: GPL-3.0-or-later
// Searches of the games: the filters as SQL on the games' number columns
// (indexed for players, ratings and days), and the games through a
// position: the ids its entries hold (every game), with the filters of
// ratings, years and results answered by the games' facts, the others by
// SQL (the ids in it, or for many ids the games in the order asked for,
// those through the position taken).
#include <sqlite3.h>

#include <algorithm>
#include <array>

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
  const auto named = [&](const char* column, const std::string& part) {
    return std::string("g.") + column + " IN (SELECT id FROM players WHERE instr(folded, " + text(part) +
           ") > 0)";
  };
  const auto add = [&sql](const std::string& clause) { sql.Where += " AND " + clause; };
  if (!f.Player.empty()) {
    if (f.As == 'w') {
      add(named("white_player", f.Player));
    } else if (f.As == 'b') {
      add(named("black_player", f.Player));
    } else {
      const std::string part = text(f.Player);
      add("(g.white_player IN (SELECT id FROM players WHERE instr(folded, " + part +
          ") > 0) OR g.black_player IN (SELECT id FROM players WHERE instr(folded, " + part + ") > 0))");
    }
  }
  if (!f.White.empty()) add(named("white_player", f.White));
  if (!f.Black.empty()) add(named("black_player", f.Black));
  if (!f.Event.empty()) add("instr(gambitry_folded(g.event), " + text(f.Event) + ") > 0");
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
  if (!f.Result.empty()) add("g.result = " + text(f.Result));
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


// A filter the games' facts answer alone (ratings, years, results).
bool FactsAnswer(const GameFilter& f) {
  return f.Player.empty() && f.White.empty() && f.Black.empty() && f.Event.empty() && !f.Eco.Given;
}

bool Passes(const GameFilter& f, const GameFacts& g) {
  if (f.Elo.Given) {
    // A game without both ratings has no mean, and fails either end.
    if (g.WhiteRating == 0 || g.BlackRating == 0) return false;
    const int sum = g.WhiteRating + g.BlackRating;
    if ((f.Elo.Low != INT_MIN && sum < 2 * f.Elo.Low) || (f.Elo.High != INT_MAX && sum > 2 * f.Elo.High))
      return false;
  }
  if (f.Year.Given) {
    if (g.Year == 0 || (f.Year.Low != INT_MIN && g.Year < f.Year.Low) ||
        (f.Year.High != INT_MAX && g.Year > f.Year.High))
      return false;
  }
  if (!f.Result.empty()) {
    static const std::array<const char*, 4> kResults = {"1-0", "1/2-1/2", "0-1", "*"};
    if (f.Result != kResults[g.Result]) return false;
  }
  return true;
}

// Past this many games through a position, a search in an order walks the
// games in that order and takes those through the position; up to it,
// their ids go into the SQL.
constexpr size_t kListedIds = 2000;
constexpr uint16_t kNotThrough = 0xFFFF;

}  // namespace

template <typename Visit>
bool ReferenceDatabase::ForGamesThrough(const chess::Position& pos, const std::string& tail,
                                        const GameFilter& filter, GameOrder order, Visit&& visit,
                                        std::string& why) {
  std::vector<PositionEntry> entries;
  if (!Entries(chess::ZobristKey(pos), entries, why)) return false;
  chess::MoveList legal;
  pos.LegalMoves(legal);
  // The place of each game's move, by id: the entries hold every game.
  std::vector<uint16_t> place_of;
  size_t through = 0;
  for (const PositionEntry& e : entries) {
    if (e.Move != kGameEnded && e.Move >= legal.count) continue;
    if (!e.GameIds.empty() && e.GameIds.back() >= place_of.size()) place_of.resize(e.GameIds.back() + 1, kNotThrough);
    for (uint32_t id : e.GameIds) {
      if (place_of[id] == kNotThrough) ++through;
      place_of[id] = std::min<uint16_t>(place_of[id], e.Move);
    }
  }
  if (through == 0) return true;
  if (tail.empty() && FactsAnswer(filter)) {
    GameFacts g;
    for (uint32_t id = 0; id < place_of.size(); ++id) {
      if (place_of[id] == kNotThrough) continue;
      if (!Facts(id, g, why)) return false;
      if (Passes(filter, g) && !visit(id, static_cast<uint8_t>(place_of[id]))) break;
    }
    return true;
  }
  FilterSql sql = ToSql(filter, order);
  if (through <= kListedIds) {
    std::string ids;
    // Appended piece by piece: GCC 12 takes a "+" of short strings here for an overlap.
    for (uint32_t id = 0; id < place_of.size(); ++id) {
      if (place_of[id] == kNotThrough) continue;
      if (!ids.empty()) ids += ',';
      ids.append(std::to_string(id));
    }
    sql.Where.append(" AND g.id IN (").append(ids).append(")");
  }
  const std::string text = "SELECT g.id FROM games g WHERE " + sql.Where + (tail.empty() ? " ORDER BY g.id" : tail);
  Statement q(conn_.Db, text.c_str());
  if (q.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, q.Code);
    return false;
  }
  Bind(q.S, sql);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(q.S)) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(q.S, 0);
    if (id < 0 || static_cast<uint64_t>(id) >= place_of.size() || place_of[static_cast<size_t>(id)] == kNotThrough)
      continue;
    if (!visit(static_cast<uint32_t>(id), static_cast<uint8_t>(place_of[static_cast<size_t>(id)]))) break;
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
  bool failed = false;
  const auto visit = [&](uint32_t id, uint8_t place) {
    ++out.Total;
    if (place == kGameEnded || place >= legal.count) return true;
    GameFacts g;
    if (!Facts(id, g, why)) {
      failed = true;
      return false;
    }
    MoveRow& row = rows[place];
    ++row.Games;
    const int mover = white_moves ? g.WhiteRating : g.BlackRating;
    const int opponent = white_moves ? g.BlackRating : g.WhiteRating;
    int half_points = -1;
    if (g.Result == 1) half_points = 1;
    if (g.Result == 0 || g.Result == 2) half_points = (g.Result == 0) == white_moves ? 2 : 0;
    row.White += g.Result == 0 ? 1 : 0;
    row.Draws += g.Result == 1 ? 1 : 0;
    row.Black += g.Result == 2 ? 1 : 0;
    AddGame(figures[place], mover, opponent, g.Year, half_points);
    return true;
  };
  if (!ForGamesThrough(pos, "", filter, GameOrder::Indexed, visit, why) || failed) return false;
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
  const auto take = [&](uint32_t id, uint8_t) {
    ++passed;
    if (ids.size() < limit) ids.push_back(id);
    return count != nullptr || ids.size() < limit;
  };
  const std::string order_sql = OrderSql(order, reverse);
  if (pos != nullptr) {
    // In the ids' order, the facts answer without SQL.
    const std::string tail = order == GameOrder::Indexed && !reverse ? "" : order_sql;
    if (!ForGamesThrough(*pos, tail, filter, order, take, why)) return false;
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
