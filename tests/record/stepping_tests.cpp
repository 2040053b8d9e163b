// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "display/build_move_table.h"
#include "record/game_fixture.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "rules/board.h"

namespace gambitry {
namespace {

using testing::EmptyBoard;
using testing::Game;
using testing::Look;
using testing::Seen;
using testing::With;

struct Ply {
  int from;
  int to;
  const char* key = "";
};

class SteppingTest : public ::testing::Test {
 protected:
  void PlayAll(std::initializer_list<Ply> plies) {
    for (const Ply& p : plies) {
      ASSERT_TRUE(g.Play(p.from, p.to, p.key)) << p.from << "-" << p.to;
      ASSERT_EQ(g.Invariants(), "");
    }
  }
  Game g;
};

TEST_F(SteppingTest, TwoMovesFromTheOpeningAreLinked) {
  PlayAll({{25, 45}, {75, 55}});
  EXPECT_EQ(g.Node(0).NodeNum, 1);
  EXPECT_EQ(g.Node(0).NextIndex, 1);
  EXPECT_EQ(g.Node(0).Material, Code("MT"));
  EXPECT_EQ(g.Node(0).Special, Code("RM"));
  EXPECT_EQ(g.Node(1).NodeNum, 2);
  EXPECT_EQ(g.Node(1).PrevIndex, 0);
  EXPECT_EQ(g.Node(1).NextIndex, NoNode);
  EXPECT_EQ(g.s.Rec.CurrentNode, 1);
  EXPECT_EQ(g.s.Rec.NodeBuffer, g.Node(1));
  EXPECT_EQ(g.s.Rec.ReturnNode, 0);
  EXPECT_EQ(g.last.Result, AppendResult::Recorded);
}

// Every special move (and a plain capture) stepped back and forward again
// gives back the board, the screen and the current move each way.
TEST(SteppingRoundTripTest, BackAndForthOverEveryKindOfMove) {
  struct Case {
    const char* name;
    BoardCells start;
    bool white;
    std::vector<Ply> plies;
  };
  const BoardCells kings_rooks =
      With(EmptyBoard(),
           {{15, "WK"}, {11, "WR"}, {18, "WR"}, {85, "BK"}, {81, "BR"}, {88, "BR"}, {52, "BP"}, {27, "WP"}});
  const Case cases[] = {
      {"capture", OpeningPosition(), true, {{25, 45}, {74, 54}, {45, 54}}},
      {"white en passant", OpeningPosition(), true, {{25, 45}, {71, 61}, {45, 55}, {74, 54}, {55, 64}}},
      {"black en passant",
       OpeningPosition(),
       true,
       {{21, 31}, {74, 54}, {31, 41}, {54, 44}, {25, 45}, {44, 35}}},
      {"white king side", kings_rooks, false, {{52, 42}, {15, 17}, {42, 32}}},
      {"white queen side", kings_rooks, false, {{52, 42}, {15, 13}, {42, 32}}},
      {"black king side", kings_rooks, true, {{27, 37}, {85, 87}, {37, 47}}},
      {"black queen side", kings_rooks, true, {{27, 37}, {85, 83}, {37, 47}}},
      {"promotion with capture",
       With(EmptyBoard(), {{11, "WK"}, {88, "BK"}, {72, "WP"}, {83, "BR"}}),
       true,
       {{11, 12}, {88, 78}, {72, 83, "Q"}, {78, 88}}},
      {"black under-promotion",
       With(EmptyBoard(), {{11, "WK"}, {88, "BK"}, {27, "BP"}}),
       true,
       {{11, 12}, {27, 17, "n"}, {12, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.SetPosition(c.start, c.white);
    std::vector<Seen> seen{Look(g)};
    for (const Ply& p : c.plies) {
      ASSERT_TRUE(g.Play(p.from, p.to, p.key)) << p.from << "-" << p.to;
      seen.push_back(Look(g));
    }
    const NodeRecord last = g.Node(g.s.Rec.CurrentNode);
    // Back to the game's first move, which is not stepped over.
    for (size_t i = seen.size() - 2; i >= 1; --i) {
      g.Back();
      ASSERT_EQ(g.Invariants(), "");
      EXPECT_EQ(Look(g), seen[i]) << "after stepping back to " << i;
    }
    g.Back();
    EXPECT_EQ(Look(g), seen[1]);
    // Forward again to the end.
    while (g.Node(g.s.Rec.CurrentNode).NextIndex != NoNode) {
      g.Forward();
      ASSERT_EQ(g.Invariants(), "");
      const size_t ply = static_cast<size_t>(g.s.Rec.NodeBuffer.NodeNum);
      EXPECT_EQ(Look(g), seen[ply]) << "after stepping forward to " << ply;
    }
    EXPECT_EQ(g.Node(g.s.Rec.CurrentNode), last);
  }
}

TEST_F(SteppingTest, StepBackOverAPromotionShowsThePawnAndTheCapturedPiece) {
  g.SetPosition(With(EmptyBoard(), {{11, "WK"}, {88, "BK"}, {27, "WP"}, {72, "WP"}, {83, "BR"}}));
  PlayAll({{27, 37}, {88, 78}, {72, 83, "q"}});
  ASSERT_EQ(g.At(83), Code("WQ"));
  g.Back();
  EXPECT_EQ(g.At(72), Code("WP"));
  EXPECT_EQ(g.At(83), Code("BR"));
  EXPECT_EQ(g.s.Pos.DisplayBoard[72], Code("WP"));
  EXPECT_EQ(g.s.Pos.DisplayBoard[83], Code("BR"));
  g.Forward();
  EXPECT_EQ(g.At(83), Code("WQ"));
  EXPECT_EQ(g.At(72), kEmpty);
}

TEST_F(SteppingTest, StepForwardAtTheEndChangesNothing) {
  PlayAll({{25, 45}, {75, 55}});
  const Seen before = Look(g);
  const NodeRecord buffer = g.s.Rec.NodeBuffer;
  g.Forward();
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.s.Rec.NodeBuffer, buffer);
}

TEST_F(SteppingTest, NothingToStepInANewGame) {
  const Seen before = Look(g);
  g.Forward();
  g.Back();
  g.Take();
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.Invariants(), "");
  // Nor at the start of line 0 after a switch, where record 0 is still empty.
  ASSERT_TRUE(NextLine(g.s));
  ASSERT_TRUE(PreviousLine(g.s));
  g.Forward();
  EXPECT_EQ(g.s.Rec.CurrentNode, NoNode);
  EXPECT_EQ(g.s.Pos.Board, before.board);
}

TEST_F(SteppingTest, TheGameFirstMoveIsNotSteppedOver) {
  PlayAll({{25, 45}, {75, 55}});
  g.Back();
  const Seen at_first = Look(g);
  g.Back();
  g.Take();
  EXPECT_EQ(Look(g), at_first);
  EXPECT_EQ(g.s.Rec.CurrentNode, 0);
  EXPECT_EQ(g.Node(0).NodeNum, 1);
}

// Right after a switch there is no current move: nothing to undo.
TEST_F(SteppingTest, StepBackAndTakeBackAfterASwitchDoNothing) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  ASSERT_TRUE(NextLine(g.s));
  const Seen before = Look(g);
  const RecordState rec = g.s.Rec;
  g.Back();
  g.Take();
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
  EXPECT_EQ(g.s.Rec.LineTable, rec.LineTable);
  EXPECT_EQ(g.s.Rec.NodeTable[NoNode].LineNum, -1);
}

TEST_F(SteppingTest, TakeBackOfTheLastMoveFreesItsRecord) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  g.Back();
  g.Forward();  // a take back after a step is the user's own
  const int16_t last = g.s.Rec.CurrentNode;
  g.Take();
  EXPECT_EQ(g.Invariants(), "");
  EXPECT_EQ(g.Node(last).LineNum, -1);
  EXPECT_EQ(g.Node(1).NextIndex, NoNode);
  EXPECT_EQ(g.s.Rec.CurrentNode, 1);
  EXPECT_EQ(g.s.Pos.WhiteToMove, kTrue);
  EXPECT_EQ(g.At(17), Code("WN"));
  EXPECT_EQ(g.Screen(), testing::FrameOf(g.s.Pos.Board));
  EXPECT_EQ(FindFreeNode(g.s.Rec), last);
}

TEST_F(SteppingTest, StepBackOverABranchLineFirstMoveReturnsToTheParentLine) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  ASSERT_TRUE(NextLine(g.s));
  PlayAll({{82, 63}});
  EXPECT_EQ(g.s.Rec.CurrentLine, 1);
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).PrevIndex, 2);
  g.Back();
  EXPECT_EQ(g.s.Rec.CurrentLine, 0);
  EXPECT_EQ(g.s.Rec.CurrentNode, 2);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(SteppingTest, ARefusedFirstMoveIsWithdrawn) {
  const Seen before = Look(g);
  EXPECT_FALSE(g.Play(25, 55));  // e2-e5
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.Node(0).NodeNum, 0);
  EXPECT_EQ(g.Invariants(), "");
  PlayAll({{25, 45}});
  EXPECT_EQ(g.Node(0).ToSquare, 45);
}

// The pointer at the board's right edge lies on a border cell: such a drop
// is recorded, refused by the table and withdrawn like any other.
TEST_F(SteppingTest, ADropOnTheBorderIsWithdrawn) {
  PlayAll({{28, 48}, {75, 55}});
  const Seen before = Look(g);
  const RecordState rec = g.s.Rec;
  EXPECT_FALSE(g.Play(18, 19));
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
  EXPECT_EQ(g.Invariants(), "");
  g.errors.clear();  // the pictures put beyond the board are refused, silently
}

TEST_F(SteppingTest, ARefusedDropOntoOwnPieceIsWithdrawn) {
  PlayAll({{25, 45}});
  const Seen before = Look(g);
  const RecordState rec = g.s.Rec;
  EXPECT_FALSE(g.Play(84, 75));  // queen onto its own pawn
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
  EXPECT_EQ(FindFreeNode(g.s.Rec), 1);
}

// The same move as the line's continuation steps along the line; another
// one opens a line branching at the current move.
TEST_F(SteppingTest, ReplayingTheContinuationStepsAlongTheLine) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  g.Back();
  g.Back();
  const RecordState rec = g.s.Rec;
  PlayAll({{75, 55}});
  EXPECT_EQ(g.last.Result, AppendResult::Followed);
  EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
  EXPECT_EQ(g.s.Rec.CurrentNode, 1);
  EXPECT_EQ(g.s.Rec.NodeBuffer, g.Node(1));
  EXPECT_EQ(g.s.Rec.HighLine, 0);
  g.Forward();
  EXPECT_EQ(g.s.Rec.CurrentNode, 2);
  EXPECT_EQ(g.At(36), Code("WN"));
}

// Once the move stands (the table was rebuilt for the reply), "T" deletes
// the followed move and what comes after it, as after any other move.
TEST_F(SteppingTest, TakeBackAfterFollowingTheLineDeletesTheMove) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  g.Back();
  g.Back();
  PlayAll({{75, 55}});
  ASSERT_EQ(g.last.Result, AppendResult::Followed);
  g.Take();
  EXPECT_EQ(g.Invariants(), "");
  EXPECT_EQ(g.s.Rec.CurrentNode, 0);
  EXPECT_EQ(g.Node(0).NextIndex, NoNode);
  EXPECT_EQ(g.Node(1).LineNum, -1);
  EXPECT_EQ(g.Node(2).LineNum, -1);
  EXPECT_EQ(g.s.Pos.WhiteToMove, kFalse);
  EXPECT_EQ(g.At(75), Code("BP"));
  EXPECT_EQ(g.At(55), kEmpty);
  EXPECT_EQ(g.Screen(), testing::FrameOf(g.s.Pos.Board));
  g.Forward();  // nothing left to replay
  EXPECT_EQ(g.s.Rec.CurrentNode, 0);
  EXPECT_EQ(g.At(55), kEmpty);
}

TEST_F(SteppingTest, AnotherMoveOpensANewLineAtTheCurrentMove) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  g.Back();
  g.Back();  // after e2-e4, Black to move
  const BoardCells before = g.s.Pos.Board;
  PlayAll({{73, 53}});
  EXPECT_EQ(g.last.Result, AppendResult::OpenedLine);
  EXPECT_TRUE(g.last.LineChanged());
  EXPECT_EQ(g.s.Rec.CurrentLine, 1);
  EXPECT_EQ(g.s.Rec.HighLine, 1);
  EXPECT_EQ(g.s.Rec.LineTable[1], (LineRecord{-1, 1, 0}));
  EXPECT_EQ(StartNumber(g.s.Rec, 1), 1);
  for (int k = 11; k <= 88; ++k) EXPECT_EQ(g.s.Rec.LineStartBoards[1][k], before[k]) << k;
  const NodeRecord& n = g.Node(g.s.Rec.CurrentNode);
  EXPECT_EQ(n.LineNum, 1);
  EXPECT_EQ(n.NodeNum, 2);
  EXPECT_EQ(n.PrevIndex, 0);
  EXPECT_EQ(g.Node(0).NextIndex, 1);  // line 0 goes on as before
  // The move after it is attached to it, in the new line.
  PlayAll({{17, 36}});
  EXPECT_EQ(g.last.Result, AppendResult::Recorded);
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).LineNum, 1);
}

TEST_F(SteppingTest, ANewLineTakesTheNextNumberFromAnyLine) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  ASSERT_TRUE(NextLine(g.s));  // line 1 after move 3
  PlayAll({{82, 63}});
  ASSERT_TRUE(GoToLine(g.s, 0));
  g.Forward();          // e2-e4 in line 0
  PlayAll({{74, 54}});  // differs from e7-e5
  EXPECT_EQ(g.s.Rec.CurrentLine, 2);
  EXPECT_EQ(g.s.Rec.LineTable[2], (LineRecord{-1, 1, 0}));
}

TEST_F(SteppingTest, ARefusedDropLeavesNoNewLineBehind) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  g.Back();
  g.Back();
  const Seen before = Look(g);
  const RecordState rec = g.s.Rec;
  EXPECT_FALSE(g.Play(73, 43));  // c7-c4: not listed
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.s.Rec.HighLine, 0);
  EXPECT_EQ(g.s.Rec.CurrentLine, 0);
  EXPECT_EQ(g.s.Rec.LineTable, rec.LineTable);
  EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
  EXPECT_EQ(g.s.Rec.NodeBuffer, rec.NodeBuffer);
  EXPECT_EQ(g.Invariants(), "");
}

// Even a continuation that the table refuses (a damaged or odd record)
// is only stepped back over, never deleted, when the drop is refused.
TEST_F(SteppingTest, ARefusedFollowDeletesNothing) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  g.Back();
  g.Back();
  const Seen before = Look(g);
  const RecordState rec = g.s.Rec;
  BuildMoveTable(g.s);
  g.s.Moves.MoveTable[75].fill(0);
  EXPECT_FALSE(g.Play(75, 55));
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(SteppingTest, PromotionToAnotherPieceOpensALine) {
  g.SetPosition(With(EmptyBoard(), {{11, "WK"}, {88, "BK"}, {72, "WP"}}));
  PlayAll({{72, 82, "Q"}, {88, 78}});
  g.Back();
  ResetGameRecord(g.s.Rec, g.s.Pos.Board);  // keep the position, start the record over
  g.SetPosition(With(EmptyBoard(), {{11, "WK"}, {88, "BK"}, {72, "WP"}, {27, "WP"}}));
  PlayAll({{27, 37}, {88, 87}, {72, 82, "Q"}, {87, 88}});
  g.Back();
  g.Back();
  PlayAll({{72, 82, "q"}});
  EXPECT_EQ(g.last.Result, AppendResult::Followed);
  g.Back();
  PlayAll({{72, 82, "N"}});
  EXPECT_EQ(g.last.Result, AppendResult::OpenedLine);
  EXPECT_EQ(g.At(82), Code("WN"));
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).Special, Code("PN"));
}

// A move played at the start of line 0 once record 0 holds the first move:
// the same move follows record 0, another gets a record and a line of its
// own, hanging on no move.
TEST_F(SteppingTest, AnotherFirstMoveGetsARecordOfItsOwn) {
  PlayAll({{25, 45}, {75, 55}});
  ASSERT_TRUE(NextLine(g.s));
  ASSERT_TRUE(GoToLine(g.s, 0));
  PlayAll({{25, 45}});
  EXPECT_EQ(g.last.Result, AppendResult::Followed);
  EXPECT_EQ(g.s.Rec.CurrentNode, 0);
  ASSERT_TRUE(GoToLine(g.s, 0));
  PlayAll({{24, 44}});
  EXPECT_EQ(g.last.Result, AppendResult::OpenedLine);
  const int16_t n = g.s.Rec.CurrentNode;
  EXPECT_NE(n, 0);
  EXPECT_NE(n, NoNode);
  EXPECT_EQ(g.Node(n).PrevIndex, -1);
  EXPECT_EQ(g.Node(n).NodeNum, 1);
  EXPECT_EQ(g.s.Rec.LineTable[g.s.Rec.CurrentLine], (LineRecord{-1, 0, 0}));
  EXPECT_EQ(g.Node(0).ToSquare, 45);
  // Stepping back over it returns to its line's start.
  g.Back();
  EXPECT_EQ(g.s.Rec.CurrentNode, NoNode);
  EXPECT_EQ(g.s.Pos.Board, OpeningPosition());
  EXPECT_EQ(g.Invariants(), "");
  g.Forward();
  EXPECT_EQ(g.s.Rec.CurrentNode, n);
  // Taking it back leaves its line, empty.
  g.Take();
  EXPECT_EQ(g.Node(n).LineNum, -1);
  EXPECT_EQ(g.s.Rec.CurrentNode, NoNode);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(SteppingTest, TakeBackKeepsEarlierBranchesAndDeletesTheOnesOnDeletedMoves) {
  // Line 0: e4 e5 Nf3 Nc6 Bc4.
  PlayAll({{25, 45}, {75, 55}, {17, 36}, {82, 63}, {16, 43}});
  // Line 1 after move 2, line 2 after move 4, line 3 off line 2's first move.
  for (int i = 0; i < 3; ++i) g.Back();
  PlayAll({{12, 33}});
  ASSERT_EQ(g.s.Rec.CurrentLine, 1);
  ASSERT_TRUE(GoToLine(g.s, 0));
  for (int i = 0; i < 4; ++i) g.Forward();
  PlayAll({{16, 52}});  // Bb5 instead of Bc4: line 2
  ASSERT_EQ(g.s.Rec.CurrentLine, 2);
  PlayAll({{87, 66}});
  g.Back();
  PlayAll({{84, 57}});  // line 3 after line 2's Bb5
  ASSERT_EQ(g.s.Rec.CurrentLine, 3);
  ASSERT_EQ(g.s.Rec.LineTable[3], (LineRecord{-1, 5, 2}));
  // Take back line 0 from move 4 (Nc6): lines 2 and 3 hang on deleted moves.
  ASSERT_TRUE(GoToLine(g.s, 0));
  for (int i = 0; i < 5; ++i) g.Forward();
  g.Take();  // Bc4: line 2 branches before it and stays
  for (int k : {1, 2, 3}) EXPECT_EQ(g.s.Rec.LineTable[k].InUse, -1) << k;
  EXPECT_EQ(g.s.Rec.HighLine, 3);
  EXPECT_EQ(g.Invariants(), "");
  g.Take();  // Nc6: line 2 hangs on it, line 3 on line 2
  EXPECT_EQ(g.s.Rec.LineTable[2].InUse, 0);
  EXPECT_EQ(g.s.Rec.LineTable[3].InUse, 0);
  EXPECT_EQ(g.s.Rec.LineTable[1].InUse, -1);
  EXPECT_EQ(g.s.Rec.HighLine, 1);
  EXPECT_EQ(FindNode(g.s.Rec, -1, 2), 1001);
  EXPECT_EQ(FindNode(g.s.Rec, -1, 3), 1001);
  EXPECT_EQ(g.Node(1).NextIndex, 2);
  EXPECT_EQ(g.Node(2).NextIndex, NoNode);
  EXPECT_EQ(g.Invariants(), "");
  // Freed numbers below HighLine are skipped; above it they are handed out again.
  EXPECT_FALSE(GoToLine(g.s, 2));
  ASSERT_TRUE(NextLine(g.s));
  EXPECT_EQ(g.s.Rec.CurrentLine, 1);
  ASSERT_TRUE(NextLine(g.s));
  EXPECT_EQ(g.s.Rec.CurrentLine, 2);
  EXPECT_EQ(g.s.Rec.HighLine, 2);
  EXPECT_EQ(g.Invariants(), "");
}

TEST_F(SteppingTest, TakingBackABranchLineFirstMoveKeepsTheParentLineWhole) {
  PlayAll({{25, 45}, {75, 55}, {17, 36}});
  g.Back();
  PlayAll({{12, 33}});  // line 1
  PlayAll({{82, 63}});
  ASSERT_TRUE(GoToLine(g.s, 1));
  g.Forward();
  const RecordState before = g.s.Rec;
  g.Take();
  EXPECT_EQ(g.s.Rec.CurrentLine, 0);
  EXPECT_EQ(g.s.Rec.CurrentNode, 1);
  EXPECT_EQ(g.Node(1).NextIndex, 2);
  EXPECT_EQ(g.Node(2).LineNum, 0);
  EXPECT_EQ(FindNode(g.s.Rec, -1, 1), 1001);
  EXPECT_EQ(g.s.Rec.LineTable[1].InUse, -1);  // the line stays, empty
  EXPECT_EQ(g.s.Rec.HighLine, 1);
  EXPECT_EQ(g.Invariants(), "");
  (void)before;
}

TEST(FullRecordTest, AMoveBeyondTheLastRecordIsRefusedAndChangesNothing) {
  Game g;
  // Knights out and back: 1000 moves fill records 0..999.
  const Ply cycle[4] = {{12, 33}, {82, 63}, {33, 12}, {63, 82}};
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(g.Play(cycle[i % 4].from, cycle[i % 4].to)) << i;
  ASSERT_EQ(FindFreeNode(g.s.Rec), NoNode);
  ASSERT_EQ(g.Invariants(), "");
  const Seen before = Look(g);
  const RecordState rec = g.s.Rec;
  EXPECT_FALSE(g.Play(25, 45));
  EXPECT_EQ(g.last.Result, AppendResult::NoRoom);
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
  EXPECT_EQ(g.s.Rec.NodeBuffer, rec.NodeBuffer);
  EXPECT_EQ(g.Node(NoNode).LineNum, -1);
  // Following the line needs no record.
  g.Back();
  EXPECT_TRUE(g.Play(cycle[3].from, cycle[3].to));
  EXPECT_EQ(g.last.Result, AppendResult::Followed);
  EXPECT_EQ(g.Invariants(), "");
}

// With every record in use, promoting to the line's own piece follows the
// line; another piece would need a record, so the piece chosen is turned
// back into the pawn and the move is refused.
TEST(FullRecordTest, APromotionToAnotherPieceFindsNoRoom) {
  Game g;
  g.SetPosition(With(EmptyBoard(), {{11, "WK"}, {88, "BK"}, {12, "WN"}, {87, "BN"}, {24, "BP"}}));
  const Ply cycle[4] = {{12, 33}, {87, 66}, {33, 12}, {66, 87}};
  for (int i = 0; i < 999; ++i) ASSERT_TRUE(g.Play(cycle[i % 4].from, cycle[i % 4].to)) << i;
  ASSERT_TRUE(g.Play(24, 14, "q"));
  ASSERT_EQ(FindFreeNode(g.s.Rec), NoNode);
  g.Back();
  const Seen before = Look(g);
  const RecordState rec = g.s.Rec;
  EXPECT_FALSE(g.Play(24, 14, "r"));
  EXPECT_EQ(g.last.Result, AppendResult::NoRoom);
  EXPECT_EQ(Look(g), before);
  EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
  EXPECT_EQ(g.s.Rec.NodeBuffer, rec.NodeBuffer);
  EXPECT_TRUE(g.Play(24, 14, "Q"));
  EXPECT_EQ(g.last.Result, AppendResult::Followed);
  EXPECT_EQ(g.At(14), Code("BQ"));
  EXPECT_EQ(g.Invariants(), "");
}

}  // namespace
}  // namespace gambitry
