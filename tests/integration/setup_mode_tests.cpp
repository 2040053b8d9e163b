// SPDX-License-Identifier: GPL-3.0-or-later
// Set-up mode (U) through the pointer and the keys: pieces put by a left
// click (chosen from the palette or by key), emptied by a right click,
// moved by a drag; an impossible position is refused with its reason and
// the mode goes on; Enter starts a game from the position, Esc leaves the
// game as it was.
#include <gtest/gtest.h>

#include <string>

#include "integration/session.h"
#include "record/game_record.h"

namespace gambitry {
namespace {

using testing::CentreOf;
using testing::Frame;
using testing::PanelRow;
using testing::Session;
using testing::Sq;

void ClickSquare(Session& u, int square, int buttons = 1) {
  const Pixel p = CentreOf(square);
  u.backend.Move(p.x, p.y);
  u.backend.Press(p.x, p.y, buttons);
  u.backend.Release(p.x, p.y);
}

void DragSquares(Session& u, int from, int to) {
  const Pixel a = CentreOf(from);
  const Pixel z = CentreOf(to);
  u.backend.Move(a.x, a.y);
  u.backend.Press(a.x, a.y);
  u.backend.Move(z.x, z.y);
  u.backend.Release(z.x, z.y);
}

// A left click on the panel's text cell at (row, column).
void ClickCell(Session& u, int row, int column) {
  const int x = (column - 1) * 8 + 3;
  const int y = (row - 1) * 8 + 3;
  u.backend.Move(x, y);
  u.backend.Press(x, y);
  u.backend.Release(x, y);
}

TEST(SetUpMode, PutsEmptiesAndMovesThenStartsAGameFromTheLegalPosition) {
  Session u;
  u.Key("U");
  u.Then([&] {
    EXPECT_EQ(u.Row(1), PanelRow("SET UP POSITION", 62, ""));
    EXPECT_EQ(u.Row(10).substr(0, 17), "         K Q k q ");
  });
  u.Answer("C");
  u.Then([&] { EXPECT_EQ(u.Row(10).substr(0, 17), "         - - - - "); });
  u.Answer("K");
  ClickSquare(u, Sq("e1"));
  u.Answer("P");
  ClickSquare(u, Sq("e2"));
  ClickSquare(u, Sq("d4"));     // a second pawn
  ClickSquare(u, Sq("d4"), 2);  // and gone again
  u.Answer("\r");               // no Black king yet
  u.Then([&] {
    EXPECT_EQ(u.Row(17).substr(0, 18), "Not legal: Black  ");
    EXPECT_EQ(u.Row(18).substr(0, 12), "has no king ");
  });
  ClickCell(u, 5, 62);  // the palette's Black king
  u.Then([&] { EXPECT_EQ(u.Row(3).substr(0, 9), "Piece: BK"); });
  ClickSquare(u, Sq("e4"));
  DragSquares(u, Sq("e4"), Sq("e5"));
  u.Answer("S");
  u.Then([&] { EXPECT_EQ(u.Row(7).substr(0, 16), "S to move: Black"); });
  u.Answer("\r");
  u.Then([&] {
    EXPECT_EQ(StartFen(u.state.Rec), "8/8/8/4k3/8/8/4P3/4K3 b - - 0 1");
    EXPECT_EQ(u.state.Pos.WhiteToMove, kFalse);
    EXPECT_EQ(u.state.Pos.Board[Sq("d4")], kEmpty);
    EXPECT_EQ(u.state.GameName, "");
  });
  u.ExpectScreenShowsBoard();
  u.Drag(Sq("e5"), Sq("d5"));  // Black moves first
  u.Then([&] {
    EXPECT_EQ(u.state.Rec.NodeTable[0].FromSquare, Sq("e5"));
    EXPECT_EQ(u.state.Rec.NodeTable[0].NodeNum, 1);
    EXPECT_EQ(u.state.Pos.WhiteToMove, kTrue);
  });
  u.ExpectScreenShowsBoard();
  EXPECT_EQ(u.Run(), 0);
  // The game was the user's work: it was kept as UNSAVED on leaving.
  EXPECT_TRUE(std::filesystem::exists(u.dir.path() / "UNSAVED.GAM"));
}

TEST(SetUpMode, EscLeavesTheGameAsItWas) {
  Session u;
  u.Play({2545});
  Frame before{};
  Frame after{};
  u.NoteFrame(before);
  u.Key("U");
  u.Answer("C");
  u.Answer("q");
  ClickSquare(u, Sq("a1"));
  u.Answer("\x1b");
  u.NoteFrame(after);
  u.Then([&] {
    EXPECT_EQ(u.state.Pos.Board[Sq("e4")], Code("WP"));
    EXPECT_EQ(u.state.Pos.Board[Sq("a1")], Code("WR"));
    EXPECT_EQ(u.state.Rec.Start.SetUp, kFalse);
    EXPECT_EQ(u.Row(21), PanelRow("Exit Program:", 78, "X"));
  });
  u.ExpectScreenShowsBoard();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(testing::DifferingSquares(before, after), std::vector<int>{});
}

}  // namespace
}  // namespace gambitry
