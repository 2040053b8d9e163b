// SPDX-License-Identifier: GPL-3.0-or-later
// From the key E to the first engine line on the screen, with the engine a
// user has (stockfish unless GAMBITRY_ENGINE names another): the time to
// start it, greet it, send the position and show what it finds first. The
// screen is watched at every look the analysis takes at the window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "record/game_record.h"
#include "rules/board.h"
#include "shell/analysis_screen.h"
#include "shell/platform/headless/headless_backend.h"
#include "shell/platform/platform.h"

namespace gambitry {
namespace {

using Clock = std::chrono::steady_clock;

// Notes when row 7 first shows a line (its score column) and then closes
// the screen with Q.
class WatchingBackend : public HeadlessBackend {
 public:
  void Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) override {
    if (!seen && screen.Mode() == ScreenMode::Text && screen.CharAt(7, 1) == '1' &&
        screen.CharAt(7, 4) != ' ') {
      seen = Clock::now();
      keys.Push("q");
    }
    HeadlessBackend::Pump(screen, pointer, keys, wait_ms);
  }
  std::optional<Clock::time_point> seen;
};

void BM_FirstLineAfterE(benchmark::State& state) {
  const engine::FoundEngine found = engine::FindEngine(engine::EngineSearch::FromEnvironment());
  if (found.Program.empty()) {
    state.SkipWithError(found.Message.c_str());
    return;
  }
  double slowest = 0;
  for (auto _ : state) {
    WatchingBackend backend;
    backend.idle_limit = 1000000;
    Platform platform(backend);
    State s(platform);
    platform.GraphicsScreen();
    platform.SetView(0, 0, 480, 199);
    s.Pos.Board = OpeningPosition();
    ResetGameRecord(s.Rec, s.Pos.Board);
    s.Up.ShowMessageBox = [&](std::string_view m) { state.SkipWithError(std::string(m).c_str()); };
    const auto start = Clock::now();
    ShowAnalysisScreen(s);
    if (!backend.seen) {
      state.SkipWithError("no line was shown");
      return;
    }
    const double seconds = std::chrono::duration<double>(*backend.seen - start).count();
    slowest = std::max(slowest, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["slowest_ms"] = slowest * 1000;
  state.SetLabel(found.Program);
}
BENCHMARK(BM_FirstLineAfterE)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace gambitry
