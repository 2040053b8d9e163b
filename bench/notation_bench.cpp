// SPDX-License-Identifier: GPL-3.0-or-later
// The notation screen of a game of 1,000 moves in 100 lines, with a comment
// at every line's start and a symbol on every line's first move: the screen
// opened (the game exported, laid out and drawn) and its mark moved (drawn
// again). Targets: under 50 ms to open, under 5 ms a mark move.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine_position.h"
#include "files/comments.h"
#include "pgn/comment_text.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "rules/board.h"
#include "rules/move_table.h"
#include "rules/position.h"
#include "shell/notation_screen.h"
#include "shell/symbol_prompt.h"

namespace gambitry {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A fixed sequence of choices, the same in every run.
struct Choices {
  uint32_t seed = 12345;
  uint32_t Next(uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  }
};

// A legal move of the position shown, played and recorded as the board
// records a drop; false when there is none (or only skip).
bool PlayOne(State& s, Choices& choices, int skip_from = -1, int skip_to = -1) {
  const engine::EnginePosition position = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  chess::Position pos;
  if (!position.Impossible.empty() || !chess::Position::FromFen(position.Fen, pos).empty()) return false;
  chess::MoveList moves;
  pos.LegalMoves(moves);
  std::vector<chess::Move> usable;
  for (const chess::Move& m : moves) {
    const Square from = SquareOf64(m.from);
    const Square to = SquareOf64(m.to);
    if (from == skip_from && to == skip_to) continue;
    if (m.promotion != chess::kNoKind && m.promotion != chess::kQueen) continue;
    usable.push_back(m);
  }
  if (usable.empty()) return false;
  const chess::Move m = usable[choices.Next(static_cast<uint32_t>(usable.size()))];
  s.Moves.MoveTableStale = kTrue;
  RebuildMoveTable(s);
  const Square from = SquareOf64(m.from);
  const Square to = SquareOf64(m.to);
  ShowRecordedMove(s, from, to);
  if (!AppendMove(s, from, to)) return false;
  s.Pos.WhiteToMove = static_cast<int16_t>(~s.Pos.WhiteToMove);
  return true;
}

// Line 0 of 109 moves, then 99 lines of 9 moves (1,000 moves), each branching off an
// earlier line at a move chosen along it.
void BuildGame(State& s) {
  s.Pos.Board = OpeningPosition();
  s.Pos.DisplayBoard = s.Pos.Board;
  ResetGameRecord(s.Rec, s.Pos.Board);
  s.Pos.WhiteToMove = kTrue;
  Choices choices;
  for (int i = 0; i < 109 && PlayOne(s, choices); ++i) {
  }
  for (int line = 1; line < kLineCount; ++line) {
    const auto parent = static_cast<int16_t>(choices.Next(static_cast<uint32_t>(line)));
    if (!GoToLine(s, parent)) continue;
    const uint32_t steps = 1 + choices.Next(8);
    for (uint32_t i = 0; i < steps; ++i) StepForward(s);
    // The line's own move: any but the one the parent line goes on with.
    const int16_t current = s.Rec.CurrentNode;
    int skip_from = -1;
    int skip_to = -1;
    if (current >= 0 && current < NoNode) {
      const int16_t next = s.Rec.NodeTable[static_cast<size_t>(current)].NextIndex;
      if (next >= 0 && next < NoNode) {
        skip_from = s.Rec.NodeTable[static_cast<size_t>(next)].FromSquare;
        skip_to = s.Rec.NodeTable[static_cast<size_t>(next)].ToSquare;
      }
    }
    if (!PlayOne(s, choices, skip_from, skip_to)) continue;
    SetShownMoveSymbol(s, 1 + static_cast<int>(choices.Next(6)));
    const std::string leaf = CommentLeafName(s.Rec.CurrentLine, 0);
    s.Folder.Own[leaf] = pgn::CommentTextToRows("The start of line " + std::to_string(s.Rec.CurrentLine));
    for (int i = 0; i < 8 && PlayOne(s, choices); ++i) {
    }
  }
}

int MovesIn(const RecordState& rec) {
  int n = 0;
  for (int i = 0; i < NoNode; ++i) n += HoldsMove(rec, i) ? 1 : 0;
  return n;
}

// saved: the game's comments and symbols in its folder on disk (a loaded
// game's), else in memory (a pasted one's).
struct Fixture {
  explicit Fixture(bool saved = false) {
    BuildGame(*s);
    platform.TextScreen();
    if (!saved) return;
    fs::create_directories(dir / "BENCH");
    for (const auto& [leaf, bytes] : s->Folder.Own) {
      if (bytes) std::ofstream(dir / "BENCH" / leaf, std::ios::binary) << *bytes;
    }
    s->Folder = GameFolderState{};
    s->GameName = "BENCH";
  }
  ~Fixture() { fs::remove_all(dir); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  fs::path dir = fs::temp_directory_path() / ("gambitry-notation-bench-" + std::to_string(getpid()));
  HeadlessBackend backend;
  Platform platform{backend, (fs::create_directories(dir), dir)};
  std::unique_ptr<State> s = std::make_unique<State>(platform);
};

void NotationScreenOpened(benchmark::State& state) {
  Fixture f(state.range(0) != 0);
  double slowest = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop of the library
    const auto start = Clock::now();
    NotationView view(*f.s);
    view.Draw();
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (f.platform.screen().RowText(1).rfind("Notation", 0) != 0) state.SkipWithError("nothing drawn");
  state.counters["moves"] = MovesIn(f.s->Rec);
  state.counters["lines"] = f.s->Rec.HighLine + 1;
  state.counters["slowest_ms"] = slowest;
}
// 0: comments and symbols in memory; 1: in the saved game's folder.
BENCHMARK(NotationScreenOpened)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void NotationMarkMoved(benchmark::State& state) {
  Fixture f;
  NotationView view(*f.s);
  view.Draw();
  const std::string right("\0M", 2);
  const std::string left("\0K", 2);
  const int last = static_cast<int>(view.Text().Moves.size()) - 1;
  bool forward = true;  // through the game and back again
  double slowest = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop of the library
    if (view.Mark() >= last) forward = false;
    if (view.Mark() < 0) forward = true;
    const auto start = Clock::now();
    view.Key(forward ? right : left);
    view.Draw();
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["slowest_ms"] = slowest;
}
BENCHMARK(NotationMarkMoved)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gambitry
