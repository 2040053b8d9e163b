// SPDX-License-Identifier: GPL-3.0-or-later
// Variations through the panel: opening lines with the arrows, switching
// with the arrows and the line-number prompt, extending lines with drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/session.h"
#include "text/text.h"

namespace gambitry {
namespace {

using testing::DifferingSquares;
using testing::Frame;
using testing::M;
using testing::PanelRow;
using testing::Session;
using testing::Sq;

const std::vector<int> kOpening = {M("e2", "e4"), M("e7", "e5"), M("g1", "f3")};

TEST(Lines, UpOpensALineAfterTheMoveShownAndTheArrowsSwitch) {
  Session s;
  s.Play(kOpening);
  BoardCells after3{};
  Frame frame3{};
  s.Then([&] {
    after3 = s.state.Pos.Board;
    frame3 = s.platform.screen().Bits();
  });
  s.Key(kKeyUp);
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.CurrentLine, 1);
    EXPECT_EQ(rec.HighLine, 1);
    EXPECT_EQ(rec.LineTable[1], (LineRecord{-1, 3, 0}));
    EXPECT_EQ(StartNumber(rec, 1), 3);
    EXPECT_TRUE(s.state.Pos.Board == after3);
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0) << "Black is still to move";
    EXPECT_EQ(DifferingSquares(frame3, s.platform.screen().Bits()), std::vector<int>{});
    EXPECT_EQ(s.Row(1), PanelRow("Curr Linenum:", 77, " 1 "));
  });
  s.Drag(Sq("b8"), Sq("c6"));  // the first move of line 1
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.NodeTable[rec.CurrentNode].LineNum, 1);
    EXPECT_EQ(rec.NodeBuffer.NodeNum, 4);
    EXPECT_EQ(rec.HighLine, 1);
  });
  s.Key(kKeyDown);  // back to line 0: its start position
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.CurrentLine, 0);
    EXPECT_EQ(rec.CurrentNode, NoNode);
    EXPECT_TRUE(s.state.Pos.Board == OpeningPosition());
    EXPECT_EQ(s.state.Pos.WhiteToMove, -1);
    EXPECT_EQ(s.Row(1), PanelRow("Curr Linenum:", 77, " 0 "));
    EXPECT_EQ(s.Row(3), PanelRow("Curr NodeNum:", 77, " 0 "));
  });
  s.ExpectScreenShowsBoard();
  s.Key("F");  // replays line 0's first move
  s.Then([&] {
    EXPECT_EQ(s.state.Pos.Board[Sq("e4")], Code("WP"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 1);
  });
  s.Key("L");
  s.Then([&] {
    EXPECT_TRUE(s.state.Pos.Board == after3);
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 3);
  });
  s.Key(kKeyUp);  // to the existing line 1: the position at its branch
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.CurrentLine, 1);
    EXPECT_EQ(rec.HighLine, 1);
    EXPECT_EQ(rec.NodeBuffer.NodeNum, 3);
    EXPECT_TRUE(s.state.Pos.Board == after3);
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
  });
  s.ExpectScreenShowsBoard();
  s.Key("l");  // GoToLineEnd right after a switch steps into the line
  s.Then([&] {
    EXPECT_EQ(s.state.Pos.Board[Sq("c6")], Code("BN"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 4);
    EXPECT_EQ(s.state.Rec.CurrentLine, 1);
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

TEST(Lines, BackAndForthShowsTheBranchPositionAgain) {
  Session s;
  s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3"), M("b8", "c6"), M("f1", "c4"), M("f8", "c5"),
          M("c2", "c3"), M("g8", "f6"), M("d2", "d3"), M("d7", "d6"), M("b1", "d2"), M("a7", "a6")});
  BoardCells after12{};
  s.Then([&] { after12 = s.state.Pos.Board; });
  s.Key(kKeyUp);
  s.Then([&] { EXPECT_EQ(StartNumber(s.state.Rec, 1), 12); });
  s.Key(kKeyDown);
  s.Then([&] { EXPECT_TRUE(s.state.Pos.Board == OpeningPosition()); });
  s.Key(kKeyUp);
  s.Then([&] {
    EXPECT_TRUE(s.state.Pos.Board == after12);
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 12);
    EXPECT_EQ(s.state.Pos.WhiteToMove, -1);
    EXPECT_EQ(s.state.Rec.HighLine, 1) << "an existing line, not a new one";
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

TEST(Lines, DownOnLineZeroChangesNothing) {
  Session s;
  s.Play(kOpening);
  RecordState rec{};
  BoardCells board{};
  s.Then([&] {
    rec = s.state.Rec;
    board = s.state.Pos.Board;
  });
  s.Key(kKeyDown);
  s.Then([&] {
    EXPECT_TRUE(s.state.Pos.Board == board);
    EXPECT_EQ(s.state.Rec.CurrentNode, rec.CurrentNode);
    EXPECT_EQ(s.state.Rec.CurrentLine, 0);
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
  });
  EXPECT_EQ(s.Run(), 0);
}

TEST(Lines, ClicksOnTheArrowBandsSwitchLikeTheKeys) {
  Session s;
  s.Play(kOpening);
  s.Click(620, 66);  // "Incrmnt Linenum:" band
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 1);
    EXPECT_EQ(s.state.Rec.HighLine, 1);
  });
  s.Click(620, 80);  // "Dcrmnt Linenum:" band
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 0);
    EXPECT_TRUE(s.state.Pos.Board == OpeningPosition());
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

// Dropping a move where the current move already has a continuation.
TEST(Lines, ADropBeforeTheEndFollowsTheSameMoveOrOpensALine) {
  Session s;
  s.Play(kOpening);
  s.Key("B");                  // back to the position after 1...e5
  s.Drag(Sq("g1"), Sq("f3"));  // the move already there: follow it
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.HighLine, 0);
    EXPECT_EQ(rec.CurrentLine, 0);
    EXPECT_EQ(rec.NodeBuffer.NodeNum, 3);
    EXPECT_EQ(rec.NodeTable[rec.CurrentNode].NextIndex, 1000);
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
  });
  s.Key("B");
  s.Drag(Sq("b1"), Sq("c3"));  // another move: a new line, shown in the panel
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.HighLine, 1);
    EXPECT_EQ(rec.CurrentLine, 1);
    EXPECT_EQ(rec.NodeTable[rec.CurrentNode].LineNum, 1);
    EXPECT_EQ(rec.NodeBuffer.NodeNum, 3);
    EXPECT_EQ(s.state.Pos.Board[Sq("c3")], Code("WN"));
    EXPECT_EQ(s.Row(1), PanelRow("Curr Linenum:", 77, " 1 "));
    // Line 0 keeps its third move.
    const int16_t third = FindNode(rec, 3, 0);
    ASSERT_LT(third, 1000);
    EXPECT_EQ(rec.NodeTable[third].ToSquare, Sq("f3"));
  });
  s.Drag(Sq("b8"), Sq("c6"));  // and the new line goes on
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 1);
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 4);
  });
  EXPECT_EQ(s.Run(), 0);
}

TEST(Lines, ARefusedDropLeavesNoLineBehindAndDeletesNone) {
  Session s;
  s.Play(kOpening);
  s.Key(kKeyUp);
  s.Drag(Sq("b8"), Sq("c6"));  // line 1
  s.Key(kKeyDown);
  s.Key("L");
  RecordState rec{};
  s.Then([&] { rec = s.state.Rec; });
  s.Drag(Sq("a7"), Sq("a4"));  // refused at the end of line 0
  s.Key("B");
  s.Then([&] { rec = s.state.Rec; });
  s.Drag(Sq("g1"), Sq("g3"));  // refused where line 0 goes on: no new line
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.HighLine, 1);
    EXPECT_EQ(testing::LinesDiffer(s.state.Rec, rec), "");
    EXPECT_EQ(testing::MovesDiffer(s.state.Rec, rec), "");
    EXPECT_EQ(s.state.Rec.CurrentNode, rec.CurrentNode);
    EXPECT_EQ(s.state.Rec.CurrentLine, 0);
  });
  EXPECT_EQ(s.Run(), 0);
}

TEST(Lines, TheLineNumberPromptGoesToALine) {
  Session s;
  s.Play(kOpening);
  s.Key(kKeyUp);
  s.Drag(Sq("b8"), Sq("c6"));
  s.Key("N");
  s.Answer("0");
  s.Check();
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 0);
    EXPECT_EQ(s.state.Rec.CurrentNode, NoNode);
    EXPECT_TRUE(s.state.Pos.Board == OpeningPosition());
    EXPECT_EQ(s.Row(6), std::string(19, ' '));
  });
  s.Key("n");
  s.Answer("1");
  s.Check();
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 1);
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 3);
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
  });
  s.ExpectScreenShowsBoard();
  s.Key("N");
  s.Answer("1");  // the current line again: its start position, no move current
  s.Check();
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 1);
    EXPECT_EQ(s.state.Rec.CurrentNode, NoNode);
    EXPECT_EQ(s.state.Pos.Board[Sq("c6")], kEmpty);
    s.backend.snapshots.clear();
  });
  s.Key("N");
  s.Answer("2");  // above the high line
  s.Check();
  s.Then([&] {
    EXPECT_EQ(s.WaitsShowing(6, 62, "High line is  1 "), 1);
    EXPECT_EQ(s.state.Rec.CurrentLine, 1);
    EXPECT_EQ(s.Row(6), std::string(19, ' '));
  });
  EXPECT_EQ(s.Run(), 0);
}

// Line numbers run up to 99; from 10 on they are reached with the arrows.
TEST(Lines, TheHundredthLineIsTheLast) {
  Session s;
  s.Play(kOpening);
  for (int i = 1; i <= 99; ++i) s.Key(kKeyUp);
  RecordState rec{};
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.HighLine, 99);
    EXPECT_EQ(s.state.Rec.CurrentLine, 99);
    rec = s.state.Rec;
    s.backend.snapshots.clear();
  });
  s.Key(kKeyUp);
  s.Then([&] {
    EXPECT_EQ(s.WaitsShowing(12, 20, "No more lines: 99 is the highest"), 1);
    EXPECT_EQ(s.state.Rec.HighLine, 99);
    EXPECT_EQ(s.state.Rec.CurrentLine, 99);
    EXPECT_EQ(testing::LinesDiffer(s.state.Rec, rec), "");
    EXPECT_EQ(s.Row(1), PanelRow("Curr Linenum:", 77, " 99 "));
  });
  s.Drag(Sq("b8"), Sq("c6"));  // line 99 takes moves like any other
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.NodeTable[s.state.Rec.CurrentNode].LineNum, 99);
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 4);
  });
  s.Key(kKeyDown);
  s.Then([&] { EXPECT_EQ(s.state.Rec.CurrentLine, 98); });
  EXPECT_EQ(s.Run(), 0);
}

// After a switch to an existing line and a walk to its end, a drop extends
// that line.
TEST(Lines, AMoveAtTheEndOfASwitchedToLineExtendsIt) {
  Session s;
  s.Play(kOpening);
  s.Key(kKeyUp);
  s.Drag(Sq("b8"), Sq("c6"));
  s.Key(kKeyDown);
  s.Key("L");
  s.Drag(Sq("d7"), Sq("d6"));
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.CurrentLine, 0);
    EXPECT_EQ(rec.HighLine, 1);
    EXPECT_EQ(rec.NodeBuffer.NodeNum, 4);
    EXPECT_EQ(rec.NodeTable[rec.CurrentNode].LineNum, 0);
    const int16_t third = FindNode(rec, 3, 0);
    ASSERT_LT(third, 1000);
    EXPECT_EQ(rec.NodeTable[third].NextIndex, rec.CurrentNode);
  });
  EXPECT_EQ(s.Run(), 0);
}

// "L" may walk an even number of moves: the side to move is the same as
// before, the position is not, and drops are tested on the new one.
TEST(Lines, MovesAfterGoingToTheLineEndAreTestedOnThatPosition) {
  Session s;
  s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3"), M("b8", "c6")});
  s.Key(kKeyUp);
  s.Key(kKeyDown);  // line 0 from its start
  s.Key("L");       // four moves on: White to move again
  s.Drag(Sq("f1"), Sq("c4"));
  s.Then([&] {
    EXPECT_EQ(s.state.Pos.Board[Sq("c4")], Code("WB"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 5);
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
  });
  s.Key("B");
  s.Key("B");
  s.Key("L");  // two moves on: Black to move again
  s.Then([&] {
    // Rebuilt as after a move: the pointer stays where the user left it.
    EXPECT_EQ(s.platform.pointer().Live(), (PointerState{0, 560, 190}));
  });
  s.Drag(Sq("c6"), Sq("d4"));  // only the knight now on c6 can
  s.Then([&] {
    EXPECT_EQ(s.state.Pos.Board[Sq("d4")], Code("BN"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 6);
    EXPECT_EQ(s.state.Rec.CurrentLine, 0);
  });
  EXPECT_EQ(s.Run(), 0);
}

// A line's start position survives whatever is played elsewhere: refused
// drops, moves in other lines, walks to line ends.
TEST(Lines, ALineShowsTheStartPositionItWasOpenedAt) {
  Session s;
  s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3"), M("b8", "c6")});
  BoardCells branch{};
  s.Then([&] { branch = s.state.Pos.Board; });
  s.Drag(Sq("f1"), Sq("g2"));  // refused
  s.Key(kKeyUp);
  s.Drag(Sq("f1"), Sq("b5"));
  s.Key(kKeyDown);
  s.Key("l");
  s.Drag(Sq("f1"), Sq("c4"));
  s.Click(620, 66);
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 1);
    EXPECT_TRUE(s.state.Pos.Board == branch);
  });
  s.ExpectScreenShowsBoard();
  s.Key("f");
  s.Then([&] {
    EXPECT_EQ(s.state.Pos.Board[Sq("b5")], Code("WB"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 5);
  });
  EXPECT_EQ(s.Run(), 0);
}

TEST(Lines, TheInspectionPanelShowsTheCurrentNode) {
  Session s;
  s.Play({M("e2", "e4"), M("e7", "e5")});
  s.Key("z");  // any panel poll draws the panel in its inspection form
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    const NodeRecord& n = rec.NodeTable[rec.CurrentNode];
    EXPECT_EQ(n.FromSquare, Sq("e7"));
    EXPECT_EQ(s.Row(5), PanelRow("From Square: ", 75, " 75 "));
    EXPECT_EQ(s.Row(9), PanelRow("To Square:", 72, " 55 "));
    EXPECT_EQ(s.Row(11), PanelRow("material:", 78, "MT"));
    EXPECT_EQ(s.Row(13), PanelRow("Special:", 78, "RM"));
    EXPECT_EQ(s.Row(15), PanelRow("Next Index: ", 74, " 1000 "));
    EXPECT_EQ(s.Row(17), PanelRow("Prev Index:", 78, " 0 "));
  });
  s.Key(kKeyUp);
  s.Then([&] {
    // A switch leaves no current move: the panel shows record 1000.
    EXPECT_EQ(s.state.Rec.CurrentNode, NoNode);
    EXPECT_EQ(s.Row(19), PanelRow("curindex%:", 76, " 1000"));
    // The pointer stays over the panel, which the poll after the switch
    // draws in its inspection form: rows 1 and 3 from record 1000.
    const NodeRecord& none = s.state.Rec.NodeTable[NoNode];
    EXPECT_EQ(s.Row(1), PanelRow("Curr Linenum:", 77, NumberFormat(none.LineNum)));
    EXPECT_EQ(s.Row(3), PanelRow("Curr NodeNum:", 77, NumberFormat(none.NodeNum)));
  });
  const Pixel d4 = testing::CentreOf(Sq("d4"));
  s.backend.Move(d4.x, d4.y);
  s.Then([&] {
    // Over the board, the board poll writes rows 1 and 3 with the current
    // line and the buffered node number.
    EXPECT_EQ(s.Row(1), PanelRow("Curr Linenum:", 77, " 1 "));
    EXPECT_EQ(s.Row(3), PanelRow("Curr NodeNum:", 77, " 2 "));
  });
  s.Key("z");  // a panel poll: rows 1 and 3 from record 1000 again
  s.Then([&] {
    const NodeRecord& none = s.state.Rec.NodeTable[NoNode];
    EXPECT_EQ(s.Row(1), PanelRow("Curr Linenum:", 77, NumberFormat(none.LineNum)));
    EXPECT_EQ(s.Row(3), PanelRow("Curr NodeNum:", 77, NumberFormat(none.NodeNum)));
    EXPECT_NE(none.LineNum, 1);
  });
  EXPECT_EQ(s.Run("1"), 0);
}

}  // namespace
}  // namespace gambitry
