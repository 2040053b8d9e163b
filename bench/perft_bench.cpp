// SPDX-License-Identifier: GPL-3.0-or-later
// Perft of the position type to depths the tests leave out: the cost of
// generating and playing legal moves, as leaves per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "rules/position.h"

namespace gambitry::chess {
namespace {

void RunPerft(benchmark::State& state, const char* fen, int depth, uint64_t expected) {
  Position pos;
  // FromFen returns an error text, empty when the FEN was read.
  if (!Position::FromFen(fen, pos).empty()) {
    state.SkipWithError("bad FEN");
    return;
  }
  uint64_t nodes = 0;
  for (auto _ : state) {
    nodes = Perft(pos, depth);
    benchmark::DoNotOptimize(nodes);
  }
  // A wrong count means the move generator is at fault, so its speed is reported as an error. Each
  // iteration counts the same tree, and checking the last one is enough.
  if (nodes != expected) state.SkipWithError(("perft gave " + std::to_string(nodes)).c_str());
  state.counters["leaves"] = static_cast<double>(nodes);
  // The library multiplies this value by the number of iterations and divides by the time:
  // 4,865,609 leaves in each of 10 iterations over one second show as 48,656,090 per second.
  state.counters["leaves_per_second"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void BM_PerftStartDepth5(benchmark::State& state) {
  RunPerft(state, kStart, 5, 4865609);
}
BENCHMARK(BM_PerftStartDepth5)->Unit(benchmark::kMillisecond);

void BM_PerftStartDepth6(benchmark::State& state) {
  RunPerft(state, kStart, 6, 119060324);
}
// One iteration only, as this tree has about 24 times the leaves of depth 5.
BENCHMARK(BM_PerftStartDepth6)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PerftKiwipeteDepth4(benchmark::State& state) {
  RunPerft(state, kKiwipete, 4, 4085603);
}
BENCHMARK(BM_PerftKiwipeteDepth4)->Unit(benchmark::kMillisecond);

void BM_PerftKiwipeteDepth5(benchmark::State& state) {
  RunPerft(state, kKiwipete, 5, 193690690);
}
// About 47 times the leaves of depth 4, so this too runs once.
BENCHMARK(BM_PerftKiwipeteDepth5)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace gambitry::chess
