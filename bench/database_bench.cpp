// SPDX-License-Identifier: GPL-3.0-or-later
// The reference database in the process: explore of positions drawn from
// the games it holds (median and 99th percentile of single calls), and the
// explorer screen drawn for the opening position (opening the database,
// asking it and writing the rows), without and with a filter; the same
// explore with the filters, a player's own tree, and games sorted by Elo. The database is BENCH_DATABASE
// (make bench indexes a million generated games into it); without it, a small one of random games is made
// here.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "database/indexer.h"
#include "database/move_codes.h"
#include "database/reference_db.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "rules/notation.h"
#include "shell/explorer_screen.h"

namespace gambitry {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Random games for a database of our own.
std::string SmallDatabase() {
  // The initialiser of a function-local static runs once, so later calls in the same process reuse
  // the same file. The process id in the directory name keeps two runs at the same time apart.
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / ("gambitry-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The seed is fixed and the draws are reduced with a plain modulo, so every run builds the
    // same games.
    std::mt19937 random(7);
    std::ostringstream pgn;
    for (int g = 0; g < 20000; ++g) {
      chess::Position pos = chess::Position::Start();
      pgn << "[Round \"" << g << "\"]\n\n";
      for (int ply = 0; ply < 60; ++ply) {
        chess::MoveList moves;
        pos.LegalMoves(moves);
        if (moves.count == 0) break;
        // The first plies from few moves, so that positions repeat.
        const int choices = ply < 6 ? std::min(moves.count, 3) : moves.count;
        // With at most 3 choices for each of the first 6 plies there are at most 3^6 = 729
        // beginnings, so 20,000 games average at least 27 to a beginning. From the seventh ply on
        // every legal move may be drawn and the games part.
        const chess::Move m = moves.moves[random() % static_cast<unsigned>(choices)];
        // SAN depends on the position before the move, so it is written before pos advances.
        pgn << chess::ToSan(pos, m) << " ";
        pos = pos.Play(m);
      }
      pgn << "*\n\n";
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the indexer reads it.
    std::ofstream(dir / "games.pgn") << pgn.str();
    database::IndexSummary summary;
    std::string why;
    database::IndexFiles((dir / "bench.db").string(), {(dir / "games.pgn").string()}, {}, summary, why);
    return dir / "bench.db";
  }();
  return path.string();
}

std::string DatabasePath() {
  const char* env = std::getenv("BENCH_DATABASE");
  // An empty BENCH_DATABASE counts as unset.
  return env != nullptr && *env != '\0' ? env : SmallDatabase();
}

// 1,000 positions from the games: each a game's first 0..60 plies.
std::vector<chess::Position> Positions(const std::string& path) {
  std::vector<chess::Position> out;
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT moves, fen, plies FROM games WHERE id % ?1 = 0 LIMIT 1000", -1, &s, nullptr);
  int64_t count = 0;
  sqlite3_stmt* c = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM games", -1, &c, nullptr);
  if (sqlite3_step(c) == SQLITE_ROW) count = sqlite3_column_int64(c, 0);
  sqlite3_finalize(c);
  sqlite3_bind_int64(s, 1, std::max<int64_t>(1, count / 1000));
  std::mt19937 random(11);
  while (sqlite3_step(s) == SQLITE_ROW) {
    chess::Position pos = chess::Position::Start();
    if (sqlite3_column_type(s, 1) != SQLITE_NULL) {
      chess::Position::FromFen(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), pos);
    }
    const std::string packed(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                             static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    std::string bytes;
    database::UnpackPlaces(pos, packed, sqlite3_column_int(s, 2), bytes);
    std::vector<chess::Move> line;
    database::DecodeLine(pos, bytes, line);
    const size_t plies = random() % (std::min<size_t>(line.size(), 60) + 1);
    for (size_t i = 0; i < plies; ++i) pos = pos.Play(line[i]);
    out.push_back(pos);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// The database is opened and the positions are drawn before the loop, so neither is part of the
// measured time.
void BM_Explore(benchmark::State& state) {
  const std::string path = DatabasePath();
  std::string why;
  auto db = database::ReferenceDatabase::OpenReadOnly(path, why);
  if (!db) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::vector<chess::Position> positions = Positions(path);
  std::vector<double> ms;
  size_t next = 0;
  for (auto _ : state) {
    database::Explored found;
    // Each call is timed on its own, since the median and the percentile need single samples where
    // the library reports a mean.
    const auto start = Clock::now();
    db->Explore(positions[next], found, why);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    benchmark::DoNotOptimize(found);
    next = (next + 1) % positions.size();
  }
  std::sort(ms.begin(), ms.end());
  state.counters["positions"] = static_cast<double>(positions.size());
  state.counters["median_ms"] = ms[ms.size() / 2];
  // For 1,000 samples the index is 990, the 991st smallest time.
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
// The fixed count gives ms exactly 1,000 samples, enough for ten slower calls to lie beyond the
// 99th percentile's rank.
BENCHMARK(BM_Explore)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Median and 99th percentile of single calls of ask, over the positions.
template <typename Ask>
void Timed(benchmark::State& state, const std::vector<chess::Position>& positions, Ask ask) {
  std::vector<double> ms;
  size_t next = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    ask(positions[next]);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    next = (next + 1) % positions.size();
  }
  std::sort(ms.begin(), ms.end());
  state.counters["positions"] = static_cast<double>(positions.size());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// The explorer's rows with the movers' Elo, performance and last year:
// without a filter (0), with --elo 2200- (1), with --year 2010-2020 (2).
void BM_ExploreFiltered(benchmark::State& state) {
  const std::string path = DatabasePath();
  std::string why;
  auto db = database::ReferenceDatabase::OpenReadOnly(path, why);
  if (!db) {
    state.SkipWithError(why.c_str());
    return;
  }
  database::GameFilter filter;
  const char* words[] = {"", "elo 2200-", "year 2010-2020"};
  database::ParseFilterWords(words[state.range(0)], filter);
  Timed(state, Positions(path), [&](const chess::Position& pos) {
    database::Explored found;
    db->ExploreFiltered(pos, filter, found, why);
    benchmark::DoNotOptimize(found);
  });
}
BENCHMARK(BM_ExploreFiltered)->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMicrosecond);

// A player's own tree (the generated pool's player 1, about 5,000 games):
// the opening position and the first plies of that player's games.
void BM_PlayerTree(benchmark::State& state) {
  const std::string path = DatabasePath();
  std::string why;
  auto db = database::ReferenceDatabase::OpenReadOnly(path, why);
  if (!db) {
    state.SkipWithError(why.c_str());
    return;
  }
  database::GameFilter filter;
  database::ParseFilterWords("player Player 1, B.", filter);
  std::vector<chess::Position> positions = {chess::Position::Start()};
  for (const char* moves : {"e4", "d4", "e4 e5", "d4 d5", "e4 c5"}) {
    chess::Position pos;
    database::PositionFromText(moves, pos);
    positions.push_back(pos);
  }
  uint64_t games = 0;
  Timed(state, positions, [&](const chess::Position& pos) {
    database::Explored found;
    db->ExploreFiltered(pos, filter, found, why);
    if (pos == chess::Position::Start()) games = found.Total;
  });
  state.counters["player_games"] = static_cast<double>(games);
}
BENCHMARK(BM_PlayerTree)->Iterations(60)->Unit(benchmark::kMillisecond);

// games with filters, --sort elo --limit 20: of the whole database (0), and
// through the positions drawn from the games (1).
void BM_GamesByElo(benchmark::State& state) {
  const std::string path = DatabasePath();
  std::string why;
  auto db = database::ReferenceDatabase::OpenReadOnly(path, why);
  if (!db) {
    state.SkipWithError(why.c_str());
    return;
  }
  database::GameFilter filter;
  database::ParseFilterWords("elo 2200- year 2000-2020", filter);
  const bool through = state.range(0) == 1;
  Timed(state, through ? Positions(path) : std::vector<chess::Position>{chess::Position::Start()},
        [&](const chess::Position& pos) {
          std::vector<database::GameRow> rows;
          db->FindGames(through ? &pos : nullptr, filter, database::GameOrder::Elo, false, 20, rows, nullptr,
                        why);
          benchmark::DoNotOptimize(rows);
        });
}
BENCHMARK(BM_GamesByElo)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_ExplorerScreenDrawn(benchmark::State& state) {
  ExplorerOptions options;
  options.DatabasePath = DatabasePath();
  // 1: with the filter "elo 2200- year 2010-2020".
  if (state.range(0) == 1) options.Filter = "elo 2200- year 2010-2020";
  HeadlessBackend backend;
  Platform platform(backend);
  State s(platform);
  platform.TextScreen();
  s.Pos.Board = OpeningPosition();
  ResetGameRecord(s.Rec, s.Pos.Board);
  double slowest = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    DrawExplorerOnce(s, options);
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (platform.screen().RowText(1).rfind("Opening explorer", 0) != 0) state.SkipWithError("nothing drawn");
  state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_ExplorerScreenDrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gambitry
