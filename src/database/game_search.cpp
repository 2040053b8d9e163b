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

// The filter as bounds on the facts' numbers.
struct FactsBounds {
  bool Elo = false, Year = false;
  int64_t SumLow = 0, SumHigh = 0, YearLow = 0, YearHigh = 0;
  int Result = -1;  // -1: any; else the facts' code (an unknown text: none passes)

  explicit FactsBounds(const GameFilter& f) : Elo(f.Elo.Given), Year(f.Year.Given) {
    SumLow = f.Elo.Low == INT_MIN ? INT64_MIN : 2 * int64_t{f.Elo.Low};
    SumHigh = f.Elo.High == INT_MAX ? INT64_MAX : 2 * int64_t{f.Elo.High};
    YearLow = f.Year.Low == INT_MIN ? INT64_MIN : f.Year.Low;
    YearHigh = f.Year.High == INT_MAX ? INT64_MAX : f.Year.High;
    static const std::array<const char*, 4> kResults = {"1-0", "1/2-1/2", "0-1", "*"};
    if (!f.Result.empty()) {
      Result = 4;
      for (int r = 0; r < 4; ++r) {
        if (f.Result == kResults[static_cast<size_t>(r)]) Result = r;
      }
    }
  }
  // Without branches: whether a game passes is as good as random, and a
  // tally of a million games would spend its time on mispredictions.
  bool Pass(const GameFacts& g) const {
    const int64_t sum = g.WhiteRating + g.BlackRating;
    // A game without both ratings has no mean, and fails either end.
    const bool elo =
        (!Elo) | ((g.WhiteRating != 0) & (g.BlackRating != 0) & (sum >= SumLow) & (sum <= SumHigh));
    const bool year = (!Year) | ((g.Year != 0) & (g.Year >= YearLow) & (g.Year <= YearHigh));
    return elo & year & ((Result < 0) | (g.Result == Result));
  }
};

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

// A filter the games' facts answer alone (ratings, years, results).
bool FactsAnswer(const GameFilter& f) {
  return f.Player.empty() && f.White.empty() && f.Black.empty() && f.Event.empty() && !f.Eco.Given;
}

// Past this many games through a position, a search in an order walks the
// games in that order and takes those through the position; up to it,
// their ids go into the SQL.
constexpr size_t kListedIds = 2000;
constexpr uint16_t kNotThrough = 0xFFFF;

// A move's sums over the games that pass, made into its row and figures once.
struct MoveSums {
  std::array<uint64_t, 4> Results{};
  uint64_t Games = 0, Movers = 0, MoverSum = 0, Opponents = 0, OpponentSum = 0, HalfPoints = 0;
  uint32_t LastYear = 0;

  // Adds the game when pass is 1 (and nothing when 0), without branches.
  void Add(const GameFacts& f, bool black, uint64_t pass) {
    // The mover's half points by colour and result: a win of theirs 2, a draw 1.
    static constexpr std::array<std::array<uint8_t, 4>, 2> kHalfPoints = {{{2, 1, 0, 0}, {0, 1, 2, 0}}};
    Games += pass;
    Results[f.Result & 3] += pass;
    const uint64_t mover = black ? f.BlackRating : f.WhiteRating;
    const uint64_t opponent = black ? f.WhiteRating : f.BlackRating;
    Movers += pass & static_cast<uint64_t>(mover > 0);
    MoverSum += pass * mover;
    const uint64_t rated = pass & static_cast<uint64_t>(opponent > 0) & static_cast<uint64_t>(f.Result < 3);
    Opponents += rated;
    OpponentSum += rated * opponent;
    HalfPoints += rated * kHalfPoints[black ? 1 : 0][f.Result & 3];
    LastYear = std::max<uint32_t>(LastYear, static_cast<uint32_t>(pass * f.Year));
  }
  void Into(MoveRow& row, MoveFigures& sums) const {
    row.Games += static_cast<uint32_t>(Games);
    row.White += static_cast<uint32_t>(Results[0]);
    row.Draws += static_cast<uint32_t>(Results[1]);
    row.Black += static_cast<uint32_t>(Results[2]);
    sums.Movers += static_cast<uint32_t>(Movers);
    sums.MoverSum += MoverSum;
    sums.Opponents += static_cast<uint32_t>(Opponents);
    sums.OpponentSum += OpponentSum;
    sums.HalfPoints += static_cast<uint32_t>(HalfPoints);
    sums.LastYear = std::max(sums.LastYear, LastYear);
  }
};

// Past this many games, the tally walks the facts once in the order of
// the ids (each game's entry marked first), not once for each move.
constexpr size_t kOnePass = 1 << 16;

}  // namespace

bool ReferenceDatabase::TallyByFacts(const std::vector<PositionEntry>& entries, const FactsBounds& bounds,
                                     size_t through, bool black, int moves, std::vector<MoveRow>& rows,
                                     std::vector<MoveFigures>& figures, uint64_t& total, std::string& why) {
  std::vector<MoveSums> sums(entries.size());
  GameFacts g;
  const auto fetch = [&](uint32_t id) -> const GameFacts* {
    const GameFacts* known = KnownFacts(id);
    if (known != nullptr || !Facts(id, g, why)) return known;
    return &g;
  };
  const auto counted = [&](const PositionEntry& e) { return e.Move == kGameEnded || e.Move < moves; };
  if (through > kOnePass && entries.size() < 255) {
    uint32_t low = UINT32_MAX, high = 0;
    for (const PositionEntry& e : entries) {
      if (!counted(e) || e.GameIds.empty()) continue;
      low = std::min(low, e.GameIds.front());
      high = std::max(high, e.GameIds.back());
    }
    std::vector<uint8_t> entry_of(high >= low ? high - low + 1 : 0, 0xFF);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!counted(entries[i])) continue;
      for (uint32_t id : entries[i].GameIds) entry_of[id - low] = static_cast<uint8_t>(i);
    }
    for (size_t at = 0; at < entry_of.size(); ++at) {
      if (entry_of[at] == 0xFF) continue;
      const GameFacts* f = fetch(low + static_cast<uint32_t>(at));
      if (f == nullptr) return false;
      sums[entry_of[at]].Add(*f, black, bounds.Pass(*f) ? 1 : 0);
    }
  } else {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!counted(entries[i])) continue;
      for (uint32_t id : entries[i].GameIds) {
        const GameFacts* f = fetch(id);
        if (f == nullptr) return false;
        sums[i].Add(*f, black, bounds.Pass(*f) ? 1 : 0);
      }
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    total += sums[i].Games;
    if (counted(entries[i]) && entries[i].Move != kGameEnded) {
      sums[i].Into(rows[entries[i].Move], figures[entries[i].Move]);
    }
  }
  return true;
}

template <typename Visit>
bool ReferenceDatabase::ForGamesThrough(const chess::Position& pos, const std::string& tail,
                                        const GameFilter& filter, GameOrder order, Visit&& visit,
                                        std::string& why) {
  if (!Cached(chess::ZobristKey(pos), true, why)) return false;
  const std::vector<PositionEntry>& entries = last_;
  chess::MoveList legal;
  pos.LegalMoves(legal);
  // The place of each game's move, by id: the entries hold every game.
  std::vector<uint16_t> place_of;
  size_t through = 0;
  for (const PositionEntry& e : entries) {
    if (e.Move != kGameEnded && e.Move >= legal.count) continue;
    if (!e.GameIds.empty() && e.GameIds.back() >= place_of.size())
      place_of.resize(e.GameIds.back() + 1, kNotThrough);
    for (uint32_t id : e.GameIds) {
      if (place_of[id] == kNotThrough) ++through;
      place_of[id] = std::min<uint16_t>(place_of[id], e.Move);
    }
  }
  if (through == 0) return true;
  if (tail.empty() && FactsAnswer(filter)) {
    if (through > 4 * kFactsChunk && !AllFacts(why)) return false;
    const FactsBounds bounds(filter);
    GameFacts g;
    for (uint32_t id = 0; id < place_of.size(); ++id) {
      if (place_of[id] == kNotThrough) continue;
      if (!Facts(id, g, why)) return false;
      if (bounds.Pass(g) && !visit(id, static_cast<uint8_t>(place_of[id]), &g)) break;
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
  const std::string text =
      "SELECT g.id FROM games g WHERE " + sql.Where + (tail.empty() ? " ORDER BY g.id" : tail);
  Statement q(conn_.Db, text.c_str());
  if (q.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, q.Code);
    return false;
  }
  Bind(q.S, sql);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(q.S)) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(q.S, 0);
    if (id < 0 || static_cast<uint64_t>(id) >= place_of.size() ||
        place_of[static_cast<size_t>(id)] == kNotThrough)
      continue;
    if (!visit(static_cast<uint32_t>(id), static_cast<uint8_t>(place_of[static_cast<size_t>(id)]), nullptr))
      break;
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
  const auto tally = [&](uint8_t place, const GameFacts& g) {
    MoveRow& row = rows[place];
    ++row.Games;
    row.White += g.Result == 0 ? 1 : 0;
    row.Draws += g.Result == 1 ? 1 : 0;
    row.Black += g.Result == 2 ? 1 : 0;
    AddFacts(figures[place], g, g.Result, !white_moves);
  };
  bool failed = false;
  const auto visit = [&](uint32_t id, uint8_t place, const GameFacts* known) {
    ++out.Total;
    if (place == kGameEnded || place >= legal.count) return true;
    GameFacts g;
    if (known != nullptr) {
      g = *known;
    } else if (!Facts(id, g, why)) {
      failed = true;
      return false;
    }
    tally(place, g);
    return true;
  };
  if (FactsAnswer(filter)) {
    // The entries' ids and the games' facts: no SQL, in no particular order.
    if (!Cached(chess::ZobristKey(pos), true, why)) return false;
    const std::vector<PositionEntry>& entries = last_;
    size_t through = 0;
    for (const PositionEntry& e : entries) through += e.GameIds.size();
    if (through > 4 * kFactsChunk && !AllFacts(why)) return false;
    if (!TallyByFacts(entries, FactsBounds(filter), through, !white_moves, legal.count, rows, figures,
                      out.Total, why))
      return false;
  } else if (!ForGamesThrough(pos, "", filter, GameOrder::Indexed, visit, why) || failed) {
    return false;
  }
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
  const auto take = [&](uint32_t id, uint8_t, const GameFacts*) {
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
