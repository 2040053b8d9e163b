// SPDX-License-Identifier: GPL-3.0-or-later
// From the key E to the first engine line on the screen, with the engine a
// user has (stockfish unless GAMBITRY_ENGINE names another): the time to
// start it, greet it, send the position and show what it finds first. The
// screen is watched at every look the analysis takes at the window.
//
// From F on the analysis screen to the first line of the new position,
// beside the same engine alone in the same run (stop, position, go, and its
// first line, over the pipes with nothing else in between); and the
// program's own CPU while the engine thinks.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/engine_process.h"
#include "engine/uci_text.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "shell/analysis_screen.h"
#include "shell/message_box.h"

namespace gambitry {
namespace {

using Clock = std::chrono::steady_clock;

// The first line on the screen: its number and score right of the diagram.
bool LineShown(const Screen& screen) {
  return screen.Mode() == ScreenMode::Text && screen.CharAt(7, 21) == '1' && screen.CharAt(7, 27) != ' ';
}

// Notes when row 7 first shows a line (its score column) and then closes
// the screen with Q.
class WatchingBackend : public HeadlessBackend {
 public:
  void Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) override {
    if (!seen && LineShown(screen)) {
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
    MessageHooksOf(s).Listener = [&](std::string_view m) { state.SkipWithError(std::string(m).c_str()); };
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

constexpr int kSamples = 20;
// How long the engine thinks before each key: as a player reads the lines,
// so the search stopped is a deep one.
constexpr auto kThinking = std::chrono::milliseconds(500);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The user of the analysis screen: plays the engine's first move twice,
// steps back, then F and B in turn, F timed to the new position's first
// line; then watches the engine think for a few seconds.
class FollowingUser : public HeadlessBackend {
 public:
  void Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) override {
    const auto at = Clock::now();
    if (step_ < 3) {
      if (LineShown(screen)) {
        keys.Push(step_ < 2 ? "1" : "B");
        ++step_;
      }
    } else if (step_ == 3) {
      if (!LineShown(screen)) {
        shown_ = {};
      } else if (shown_ == Clock::time_point{}) {
        shown_ = at;
      } else if (at - shown_ >= kThinking) {
        keys.Push("F");
        pressed_ = at;
        shown_ = {};
        step_ = 4;
      }
    } else if (step_ == 4) {
      if (LineShown(screen)) {
        samples.push_back(std::chrono::duration<double>(at - pressed_).count());
        if (static_cast<int>(samples.size()) < kSamples) {
          keys.Push("B");
          step_ = 3;
        } else {
          // The engine thinks on: the program's CPU meanwhile.
          watch_from_ = at;
          cpu_from_ = CpuSeconds();
          step_ = 5;
        }
      }
    } else if (step_ == 5 && at - watch_from_ > std::chrono::seconds(5)) {
      cpu_share = (CpuSeconds() - cpu_from_) / std::chrono::duration<double>(at - watch_from_).count();
      keys.Push("q");
      step_ = 6;
    }
    HeadlessBackend::Pump(screen, pointer, keys, wait_ms);
  }
  std::vector<double> samples;
  double cpu_share = -1;

 private:
  int step_ = 0;
  Clock::time_point pressed_{};
  Clock::time_point shown_{};
  Clock::time_point watch_from_{};
  double cpu_from_ = 0;
};

// The engine alone: the same settings, the same two positions in turn,
// from "stop" to its first line of the new one.
std::vector<double> EngineAlone(const std::string& program, const engine::EngineSettings& settings) {
  const std::string positions[2] = {
      "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
      "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"};
  engine::EngineProcess p;
  std::string why;
  std::vector<double> samples;
  if (!p.Start(program, why)) return samples;
  std::vector<std::string> lines;
  auto wait_for = [&](const auto& done) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    for (;;) {
      // What follows the line waited for stays for the next wait.
      for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (done(*it)) {
          lines.erase(lines.begin(), it + 1);
          return true;
        }
      }
      lines.clear();
      if (Clock::now() > end || p.Read(20, lines) == engine::ReadResult::Closed) return false;
    }
  };
  p.Send("uci");
  wait_for([](const std::string& l) { return l == "uciok"; });
  for (const engine::EngineOption& o : settings.Options)
    p.Send("setoption name " + o.Name + " value " + o.Value);
  p.Send("setoption name MultiPV value " + std::to_string(settings.MultiPv));
  p.Send("ucinewgame");
  p.Send("isready");
  wait_for([](const std::string& l) { return l == "readyok"; });
  auto first_line = [](const std::string& l) {
    return l.rfind("info ", 0) == 0 && l.find(" pv ") != std::string::npos &&
           (l.find(" multipv ") == std::string::npos || l.find(" multipv 1 ") != std::string::npos);
  };
  p.Send(positions[0]);
  p.Send("go infinite");
  wait_for(first_line);
  for (int i = 0; i < kSamples; ++i) {
    const auto thinking = Clock::now() + kThinking;
    while (Clock::now() < thinking) {
      lines.clear();
      p.Read(20, lines);
    }
    lines.clear();
    const auto start = Clock::now();
    p.Send("stop");
    wait_for([](const std::string& l) { return l.rfind("bestmove", 0) == 0; });
    p.Send(positions[(i + 1) % 2]);
    p.Send("go infinite");
    if (!wait_for(first_line)) break;
    samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  p.Send("stop");
  p.Stop(1);
  return samples;
}

void BM_FirstLineAfterF(benchmark::State& state) {
  const engine::FoundEngine found = engine::FindEngine(engine::EngineSearch::FromEnvironment());
  if (found.Program.empty()) {
    state.SkipWithError(found.Message.c_str());
    return;
  }
  for (auto _ : state) {
    FollowingUser backend;
    backend.idle_limit = 100000000;
    Platform platform(backend);
    State s(platform);
    platform.GraphicsScreen();
    platform.SetView(0, 0, 480, 199);
    s.Pos.Board = OpeningPosition();
    s.Pos.DisplayBoard = s.Pos.Board;  // as the set-up leaves it
    ResetGameRecord(s.Rec, s.Pos.Board);
    s.Moves.MoveTableStale = kTrue;
    MessageHooksOf(s).Listener = [&](std::string_view m) { state.SkipWithError(std::string(m).c_str()); };
    ShowAnalysisScreen(s);
    if (backend.samples.size() != static_cast<size_t>(kSamples)) {
      state.SkipWithError("not every F showed a line");
      return;
    }
    const std::vector<double> alone = EngineAlone(found.Program, engine::EngineSettings::FromEnvironment());
    state.SetIterationTime(Median(backend.samples));
    state.counters["median_ms"] = Median(backend.samples) * 1000;
    state.counters["slowest_ms"] = *std::max_element(backend.samples.begin(), backend.samples.end()) * 1000;
    if (!alone.empty()) {
      state.counters["engine_alone_median_ms"] = Median(alone) * 1000;
      state.counters["engine_alone_slowest_ms"] = *std::max_element(alone.begin(), alone.end()) * 1000;
    }
    state.counters["cpu_while_thinking_pct"] = backend.cpu_share * 100;
  }
  state.SetLabel(found.Program);
}
BENCHMARK(BM_FirstLineAfterF)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace gambitry
