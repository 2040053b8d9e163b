// SPDX-License-Identifier: GPL-3.0-or-later
// A line judged by the engine: the marks its drops in winning chances earn
// under the thresholds, and the line searched position by position with
// the game's end told without the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/annotation.h"
#include "rules/cell_moves.h"
#include "rules/position.h"
#include "session_support.h"
#include "support/fake_engine.h"

namespace gambitry {
namespace {

using engine::JudgeMove;
using engine::MarkThresholds;
using engine::PositionVerdict;
using engine::Score;

PositionVerdict Cp(int cp, bool white_to_move) {
  PositionVerdict v;
  v.Known = true;
  v.WhiteToMove = white_to_move;
  v.Value = Score{false, cp, false};
  return v;
}

PositionVerdict Mate(int moves, bool white_to_move) {
  PositionVerdict v = Cp(0, white_to_move);
  v.Value = Score{true, moves, false};
  return v;
}

struct MarkCase {
  const char* name;
  PositionVerdict before;  // White to move: White's move is judged
  PositionVerdict after;   // Black to move
  MarkThresholds thresholds;
  int mark;
};

TEST(JudgeMove, MarksByTheDropInWinningChances) {
  const MarkThresholds usual;
  const MarkThresholds strict{0.05, 0.1, 0.15};
  const std::vector<MarkCase> cases = {
      {"as good as the engine", Cp(30, true), Cp(-30, false), usual, 0},
      {"a gain is no loss", Cp(30, true), Cp(-200, false), usual, 0},
      // +0.30 to -0.10 from White's side: the chances drop by 0.074.
      {"a small slip", Cp(30, true), Cp(10, false), usual, 0},
      {"the same slip under strict thresholds", Cp(30, true), Cp(10, false), strict, engine::kDubiousNag},
      {"an inaccuracy", Cp(30, true), Cp(30, false), usual, engine::kDubiousNag},
      {"a mistake", Cp(30, true), Cp(100, false), usual, engine::kMistakeNag},
      {"a blunder", Cp(30, true), Cp(150, false), usual, engine::kBlunderNag},
      {"a queen left", Cp(30, true), Cp(900, false), usual, engine::kBlunderNag},
      {"a mate let go", Mate(2, true), Cp(0, false), usual, engine::kBlunderNag},
      {"into a mate", Cp(0, true), Mate(3, false), usual, engine::kBlunderNag},
      {"lost already, still lost", Cp(-900, true), Cp(1000, false), usual, 0},
      {"mated: nothing more to lose", Mate(-1, true), Mate(0, false), usual, 0},
      {"not known", PositionVerdict{}, Cp(0, false), usual, 0},
  };
  for (const MarkCase& c : cases) {
    EXPECT_EQ(JudgeMove(c.before, c.after, c.thresholds).Mark, c.mark) << c.name;
  }
  // The drop is measured on -1..1 and is 0 for a gain.
  EXPECT_NEAR(JudgeMove(Cp(0, true), Mate(1, false), usual).Drop, 1.0, 1e-9);
  EXPECT_EQ(JudgeMove(Cp(30, true), Cp(-200, false), usual).Drop, 0.0);
  EXPECT_EQ(JudgeMove(Cp(30, true), Cp(150, false), usual).LossCp, 180);
}

TEST(JudgeMove, AThresholdReachedExactlyMarks) {
  // Half a pawn is 0.0917 of the way: thresholds at that drop mark it.
  const double drop = JudgeMove(Cp(0, true), Cp(50, false), {}).Drop;
  EXPECT_EQ(JudgeMove(Cp(0, true), Cp(50, false), {drop, 0.5, 0.6}).Mark, engine::kDubiousNag);
  EXPECT_EQ(JudgeMove(Cp(0, true), Cp(50, false), {0.01, drop, 0.6}).Mark, engine::kMistakeNag);
  EXPECT_EQ(JudgeMove(Cp(0, true), Cp(50, false), {0.01, 0.02, drop}).Mark, engine::kBlunderNag);
}

chess::Position FromFen(const std::string& fen) {
  chess::Position pos;
  EXPECT_EQ(chess::Position::FromFen(fen, pos), "");
  return pos;
}

TEST(LineSearch, EveryPositionInTurnAndTheEndWithoutTheEngine) {
  constexpr const char* kMated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
  constexpr const char* kStalemate = "7k/8/6QK/8/8/8/8/8 b - - 0 1";
  testing::FakeEngine fake(
      "on position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
      "say info depth 9 score cp 31 pv e2e4 e7e5\n"
      "say bestmove e2e4\n");
  engine::EngineSession session;
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
  engine::LineSearch search(session, {testing::Opening(), FromFen(kMated), FromFen(kStalemate)},
                            "go movetime 10");
  for (int k = 0; k < 1000 && !search.Step(20);) ++k;
  ASSERT_EQ(search.Done(), 3u);
  EXPECT_EQ(search.Failure(), "");
  const auto& v = search.Verdicts();
  EXPECT_TRUE(v[0].Known);
  EXPECT_EQ(v[0].Value.Value, 31);
  EXPECT_EQ(v[0].Best, (std::vector<std::string>{"e2e4", "e7e5"}));
  EXPECT_EQ(v[1].Over, "Checkmate");
  EXPECT_EQ(v[2].Over, "Stalemate");
  EXPECT_EQ(engine::VerdictEval(v[2]), "0.00");
  session.Stop();
  // Only the first position went to the engine.
  EXPECT_TRUE(fake.Saw("go movetime 10"));
  EXPECT_FALSE(fake.Saw("7k/6Q1"));
  EXPECT_FALSE(fake.Saw("7k/8/6QK"));
}

}  // namespace
}  // namespace gambitry
