// SPDX-License-Identifier: GPL-3.0-or-later
// The reference database in the process: explore of positions drawn from
// the games it holds (median and 99th percentile of single calls), and the
// explorer screen drawn for the opening position (opening the database,
// asking it and writing the rows). The database is BENCH_DATABASE (make
// bench indexes a million generated games into it); without it, a small one
// of random games is made here.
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
  sqlite3_prepare_v2(db, "SELECT moves, fen FROM games WHERE id % ?1 = 0 LIMIT 1000", -1, &s, nullptr);
  int64_t count = 0;
  sqlite3_stmt* c = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM games", -1, &c, nullptr);
  if (sqlite3_step(c) == SQLITE_ROW) count = sqlite3_column_int64(c, 0);
  sqlite3_finalize(c);
  // The stride spreads the sample over the whole table: 20,000 games give 20, so ids divisible by
  // 20 are taken. Below 1,000 games the division gives 0, and SQLite's id % 0 is NULL, which would
  // match no row; hence the minimum of 1.
  sqlite3_bind_int64(s, 1, std::max<int64_t>(1, count / 1000));
  std::mt19937 random(11);
  while (sqlite3_step(s) == SQLITE_ROW) {
    chess::Position pos = chess::Position::Start();
    // A NULL fen leaves the ordinary starting position in place.
    if (sqlite3_column_type(s, 1) != SQLITE_NULL) {
      chess::Position::FromFen(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), pos);
    }
    // The bytes are copied because SQLite's pointer holds only until the statement is stepped
    // again.
    const std::string bytes(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                            static_cast<size_t>(sqlite3_column_bytes(s, 0)));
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

void BM_ExplorerScreenDrawn(benchmark::State& state) {
  ExplorerOptions options;
  // Finding the path may build the small database, so it is done ahead of the timed loop.
  options.DatabasePath = DatabasePath();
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
  // Checked once after the loop, so that a screen which failed to draw is not reported as a fast
  // one.
  if (platform.screen().RowText(1).rfind("Opening explorer", 0) != 0) state.SkipWithError("nothing drawn");
  state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_ExplorerScreenDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gambitry
