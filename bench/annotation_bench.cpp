// SPDX-License-Identifier: GPL-3.0-or-later
// A on a game of 40 moves with the engine a user has (stockfish unless
// GAMBITRY_ENGINE names another), a few milliseconds a position: the time
// from the last position done (the progress row says so) to the
// evaluation graph on the screen: the engine ended, the judgement written
// into the game, the better lines played into the record, the graph drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine_lookup.h"
#include "pgn/record_import.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "rules/board.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "shell/annotation_screen.h"
#include "shell/message_box.h"

namespace gambitry {
namespace {

using Clock = std::chrono::steady_clock;

// Notes when the progress row says no time is left, and when the graph's
// keys row shows; then closes the graph with Q.
class WatchingBackend : public HeadlessBackend {
 public:
  void Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) override {
    if (!done && screen.RowText(5).find("about 0 s left") != std::string::npos) done = Clock::now();
    if (!graph && screen.RowText(25).rfind("Left Right", 0) == 0) {
      graph = Clock::now();
      keys.Push("q");
    }
    HeadlessBackend::Pump(screen, pointer, keys, wait_ms);
  }
  std::optional<Clock::time_point> done;
  std::optional<Clock::time_point> graph;
};

// 80 plies of the first legal move but one, a game with captures and
// checks that no side wins at once.
std::unique_ptr<pgn::ImportedGame> Game() {
  pgn::PgnGame game;
  chess::Position pos = chess::Position::Start();
  pgn::PgnNode* at = &game.Root;
  uint32_t seed = 12345;
  for (int ply = 0; ply < 80; ++ply) {
    chess::MoveList moves;
    pos.LegalMoves(moves);
    if (moves.size() == 0) break;
    seed = seed * 1103515245 + 12345;
    const chess::Move& move = moves.moves[(seed >> 16) % static_cast<uint32_t>(moves.size())];
    pgn::PgnNode node;
    node.San = chess::ToSan(pos, move);
    at->Children.push_back(node);
    at = &at->Children.front();
    pos = pos.Play(move);
  }
  auto out = std::make_unique<pgn::ImportedGame>();
  pgn::ImportError error;
  if (!pgn::PgnToRecord(game, *out, error)) return nullptr;
  return out;
}

void BM_GraphAfterTheLastPosition(benchmark::State& state) {
  AnnotationOptions options;
  options.Settings = engine::EngineSettings::FromEnvironment();
  options.MoveMs = 5;
  if (engine::FindEngine(options.Search).Program.empty()) {
    state.SkipWithError("no chess engine");
    return;
  }
  const std::unique_ptr<pgn::ImportedGame> game = Game();
  if (!game) {
    state.SkipWithError("the game could not be made");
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
    s.Rec = game->Rec;
    MessageHooksOf(s).Listener = [&](std::string_view m) { state.SkipWithError(std::string(m).c_str()); };
    ShowAnnotationScreen(s, options);
    if (!backend.done || !backend.graph) {
      state.SkipWithError("no graph was shown");
      return;
    }
    const double seconds = std::chrono::duration<double>(*backend.graph - *backend.done).count();
    slowest = std::max(slowest, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(BM_GraphAfterTheLastPosition)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace gambitry
