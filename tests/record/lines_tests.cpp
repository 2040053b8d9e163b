// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "record/game_fixture.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "rules/board.h"

namespace gambitry {
namespace {

using testing::FrameOf;
using testing::Game;
using testing::Look;
using testing::Seen;

// Checks opening lines, switching between them and walking to their ends. The tests play a fixed
// run of plies through Game, then compare the record's indices and Look snapshots of both boards
// and the screen. A switch shows the start position of the line and leaves no current move, so
// CurrentNode is NoNode until a step or a move follows. Opening a line after a move also leaves
// the branch move in ReturnNode, which the next move played uses as its previous move.
struct Ply {
  int from;
  int to;
};

// Twelve plies of knights and pawns.
const Ply kTwelve[] = {{25, 45}, {75, 55}, {17, 36}, {82, 63}, {16, 43}, {87, 66},
                       {24, 34}, {74, 64}, {12, 33}, {83, 74}, {13, 57}, {86, 75}};

class LinesTest : public ::testing::Test {
 protected:
  // n may be at most 12, the length of kTwelve. A failed ASSERT leaves only this helper, and the
  // calling test runs on.
  void PlayFirst(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(g.Play(kTwelve[i].from, kTwelve[i].to)) << i;
      ASSERT_EQ(g.Invariants(), "");
    }
  }
  Game g;
};

TEST_F(LinesTest, NextLineFromTheHighestLineOpensOneAtTheCurrentMove) {
  PlayFirst(3);
  const Seen before = Look(g);
  // Taken before NextLine, which sets CurrentNode to NoNode.
  const int16_t branch = g.s.Rec.CurrentNode;
  ASSERT_TRUE(NextLine(g.s));
  EXPECT_EQ(g.s.Rec.CurrentLine, 1);
  EXPECT_EQ(g.s.Rec.HighLine, 1);
  EXPECT_EQ(g.s.Rec.LineTable[1], (LineRecord{-1, 3, 0}));
  EXPECT_EQ(StartNumber(g.s.Rec, 1), 3);
  EXPECT_EQ(g.s.Rec.LineStartBoards[1][89], Code(" 3"));
  EXPECT_EQ(g.s.Rec.ReturnNode, branch);
  EXPECT_EQ(g.s.Rec.CurrentNode, NoNode);
  // Three plies have been played, so Black is to move at the start of the new line.
  EXPECT_EQ(g.s.Pos.WhiteToMove, kFalse);
  EXPECT_EQ(g.s.Moves.MoveTableStale, kTrue);
  EXPECT_EQ(g.s.Pos.Board, before.board);
  EXPECT_EQ(g.Screen(), before.frame);
  for (int k = 11; k <= 88; ++k) EXPECT_EQ(g.s.Rec.LineStartBoards[1][k], before.board[k]);
  EXPECT_EQ(g.Invariants(), "");
  // Its first move hangs on the branch move.
  ASSERT_TRUE(g.Play(82, 63));
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).PrevIndex, branch);
  EXPECT_EQ(g.Node(branch).NextIndex, NoNode);
  // The move has used ReturnNode up; left set, it would still name a branch that no longer
  // applies.
  EXPECT_EQ(g.s.Rec.ReturnNode, 0);
}

TEST_F(LinesTest, SwitchingBackShowsTheStartPositionAgain) {
  PlayFirst(12);
  const Seen after12 = Look(g);
  ASSERT_TRUE(NextLine(g.s));
  EXPECT_EQ(StartNumber(g.s.Rec, 1), 12);
  EXPECT_EQ(g.s.Rec.LineStartBoards[1][89], Code(" 1"));
  EXPECT_EQ(g.s.Rec.LineStartBoards[1][90], Code("2 "));
  ASSERT_TRUE(PreviousLine(g.s));
  EXPECT_EQ(g.s.Rec.CurrentLine, 0);
  EXPECT_EQ(g.s.Pos.Board, OpeningPosition());
  // FrameOf draws the position in a new game, so a piece left on the screen from move 12 would
  // show as a difference.
  EXPECT_EQ(g.Screen(), FrameOf(OpeningPosition()));
  EXPECT_EQ(g.s.Rec.NodeBuffer.NodeNum, 0);
  EXPECT_EQ(g.s.Pos.WhiteToMove, kTrue);
  ASSERT_TRUE(NextLine(g.s));
  EXPECT_EQ(g.s.Rec.CurrentLine, 1);
  EXPECT_EQ(g.s.Pos.Board, after12.board);
  EXPECT_EQ(g.s.Pos.DisplayBoard, after12.board);
  EXPECT_EQ(g.Screen(), after12.frame);
  EXPECT_EQ(g.s.Rec.NodeBuffer.NodeNum, 12);
  EXPECT_EQ(g.s.Pos.WhiteToMove, kTrue);
  EXPECT_EQ(g.s.Rec.ReturnNode, 0);
  EXPECT_EQ(g.s.Rec.CurrentNode, NoNode);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(LinesTest, PreviousLineOnLineZeroChangesNothing) {
  PlayFirst(2);
  const Seen before = Look(g);
  EXPECT_FALSE(PreviousLine(g.s));
  EXPECT_EQ(Look(g), before);
  // Play ends with a table build, so the flag was clear, and a refused switch must not set it.
  EXPECT_EQ(g.s.Moves.MoveTableStale, 0);
}

TEST_F(LinesTest, AfterASwitchStepForwardReplaysTheLineFirstMove) {
  PlayFirst(4);
  ASSERT_TRUE(GoToLine(g.s, 0));
  EXPECT_EQ(g.s.Rec.CurrentNode, NoNode);
  StepForward(g.s);
  EXPECT_EQ(g.s.Rec.CurrentNode, 0);
  EXPECT_EQ(g.At(45), Code("WP"));
  EXPECT_EQ(g.At(25), kEmpty);
  EXPECT_EQ(g.s.Pos.WhiteToMove, kFalse);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(LinesTest, GoToLineEndStepsIntoTheLineAndStopsAtItsLastMove) {
  PlayFirst(4);
  const Seen at_end = Look(g);
  ASSERT_TRUE(GoToLine(g.s, 0));
  ASSERT_EQ(g.s.Rec.CurrentNode, NoNode);
  GoToLineEnd(g.s);
  EXPECT_EQ(Look(g), at_end);
  GoToLineEnd(g.s);  // already there: nothing moves
  EXPECT_EQ(Look(g), at_end);
  // The second starting point is the middle of the line: two steps back from move 4 leave move 2
  // current.
  g.Back();
  g.Back();
  GoToLineEnd(g.s);
  EXPECT_EQ(Look(g), at_end);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(LinesTest, GoToTheCurrentLineShowsItsStartAgain) {
  PlayFirst(3);
  ASSERT_TRUE(NextLine(g.s));
  ASSERT_TRUE(g.Play(82, 63));
  // The start board is copied before the switch, so the comparison does not depend on what
  // GoToLine may do to the stored one. Cells 89 and 90 are left out because they hold the start
  // number, not squares.
  const BoardCells start = [&] {
    BoardCells b{};
    for (int k = 11; k <= 88; ++k) b[k] = g.s.Rec.LineStartBoards[1][k];
    return b;
  }();
  ASSERT_TRUE(GoToLine(g.s, 1));
  EXPECT_EQ(g.s.Rec.CurrentNode, NoNode);
  for (int k = 11; k <= 88; ++k) EXPECT_EQ(g.At(k), start[k]) << k;
  EXPECT_EQ(g.s.Pos.WhiteToMove, kFalse);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(LinesTest, GoToLineRefusesLinesThatDoNotExist) {
  PlayFirst(2);
  const Seen before = Look(g);
  EXPECT_FALSE(GoToLine(g.s, 1));
  EXPECT_FALSE(GoToLine(g.s, -1));
  EXPECT_EQ(Look(g), before);
}

// With no current move the new line branches where the current line does.
TEST_F(LinesTest, OpeningALineRightAfterASwitchBranchesWhereTheLineDoes) {
  PlayFirst(3);
  ASSERT_TRUE(NextLine(g.s));  // line 1 after move 3 (record 2)
  ASSERT_TRUE(NextLine(g.s));  // line 2 opened at once: same branch
  EXPECT_EQ(g.s.Rec.LineTable[2], (LineRecord{-1, 3, 0}));
  EXPECT_EQ(StartNumber(g.s.Rec, 2), 3);
  EXPECT_EQ(g.s.Rec.ReturnNode, 2);
  EXPECT_EQ(g.Invariants(), "");
  ASSERT_TRUE(g.Play(82, 63));
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).PrevIndex, 2);
}

// From line 0's start (the highest line there) the new line starts at the
// opening position and its first move gets a record of its own.
TEST_F(LinesTest, ALineOpenedAtLineZeroStartBranchesAtTheOpening) {
  Game& h = g;
  ASSERT_TRUE(h.Play(25, 45));
  ASSERT_TRUE(GoToLine(h.s, 0));
  ASSERT_TRUE(NextLine(h.s));
  EXPECT_EQ(h.s.Rec.LineTable[1], (LineRecord{-1, 0, 0}));
  EXPECT_EQ(StartNumber(h.s.Rec, 1), 0);
  // The 0 means that there is no branch move here, although record 0 holds 25-45. The first move
  // of the new line must therefore get -1 as its PrevIndex, not 0.
  EXPECT_EQ(h.s.Rec.ReturnNode, 0);
  EXPECT_EQ(h.s.Pos.WhiteToMove, kTrue);
  ASSERT_TRUE(h.Play(24, 44));
  const int16_t first = h.s.Rec.CurrentNode;
  EXPECT_EQ(h.Node(first).PrevIndex, -1);
  EXPECT_EQ(h.Node(first).LineNum, 1);
  // CurrentNode was NoNode when the move was played, and the move must not be written into that
  // record.
  EXPECT_EQ(h.Node(NoNode).LineNum, -1);
  EXPECT_EQ(h.Invariants(), "");
}

TEST_F(LinesTest, ALineOpenedBeforeAnyMoveStartsAtTheOpening) {
  ASSERT_TRUE(NextLine(g.s));
  EXPECT_EQ(g.s.Rec.LineTable[1], (LineRecord{-1, 0, 0}));
  ASSERT_TRUE(g.Play(25, 45));
  const int16_t n = g.s.Rec.CurrentNode;
  EXPECT_NE(n, 0);
  EXPECT_EQ(g.Node(n).PrevIndex, -1);
  EXPECT_EQ(g.Node(0).NodeNum, 0);  // record 0 still waits for line 0's first move
  ASSERT_TRUE(PreviousLine(g.s));
  ASSERT_TRUE(g.Play(24, 44));
  EXPECT_EQ(g.s.Rec.CurrentNode, 0);
  EXPECT_EQ(g.Node(0).ToSquare, 44);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(LinesTest, ASwitchToAnExistingLineClearsReturnNode) {
  PlayFirst(3);
  ASSERT_TRUE(NextLine(g.s));
  EXPECT_NE(g.s.Rec.ReturnNode, 0);
  ASSERT_TRUE(PreviousLine(g.s));
  EXPECT_EQ(g.s.Rec.ReturnNode, 0);
  // Stepping to the end of line 0 and playing on extends line 0.
  for (int i = 0; i < 3; ++i) g.Forward();
  ASSERT_TRUE(g.Play(82, 63));
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).LineNum, 0);
  EXPECT_EQ(g.Node(2).NextIndex, g.s.Rec.CurrentNode);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(LinesTest, NoLineBeyondNinetyNine) {
  for (int i = 1; i <= 99; ++i) ASSERT_TRUE(NextLine(g.s)) << i;
  EXPECT_EQ(g.s.Rec.HighLine, 99);
  EXPECT_EQ(g.Invariants(), "");
  const RecordState before = g.s.Rec;
  const Seen seen = Look(g);
  EXPECT_FALSE(NextLine(g.s));
  EXPECT_EQ(g.s.Rec.HighLine, 99);
  EXPECT_EQ(g.s.Rec.CurrentLine, 99);
  EXPECT_EQ(g.s.Rec.LineTable, before.LineTable);
  EXPECT_EQ(Look(g), seen);
  // A move there still goes in: line 99 has no moves yet.
  ASSERT_TRUE(g.Play(25, 45));
  // But a move that would need a 101st line is refused.
  ASSERT_TRUE(GoToLine(g.s, 99));
  EXPECT_FALSE(g.Play(24, 44));
  EXPECT_EQ(g.last.Result, AppendResult::NoLine);
  // The refused pawn move must also be gone from the board, not just missing from the record.
  EXPECT_EQ(g.s.Pos.Board, OpeningPosition());
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(LinesTest, ShowLineStartDrawsTheStoredPosition) {
  PlayFirst(5);
  ASSERT_TRUE(NextLine(g.s));
  // OpeningPosition supplies the cells outside 11 to 88, since the stored board keeps its start
  // number in two of them.
  BoardCells stored = OpeningPosition();
  for (int k = 11; k <= 88; ++k) stored[k] = g.s.Rec.LineStartBoards[1][k];
  // With a blank screen, whatever matches afterwards was drawn by ShowLineStart, the empty board
  // included.
  g.s.P.ClearScreen();
  ShowLineStart(g.s, 1);
  EXPECT_EQ(g.Screen(), FrameOf(stored));
  EXPECT_EQ(g.s.Rec.NodeBuffer.NodeNum, 5);
}

}  // namespace
}  // namespace gambitry
