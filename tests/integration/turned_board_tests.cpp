// SPDX-License-Identifier: GPL-3.0-or-later
// The board seen from Black's side (V): the pointer's drags land on the
// squares drawn under it, the pieces stay where the turn draws them through
// R, a save and a load, and V again gives back the usual view.
#include <gtest/gtest.h>

#include <string>

#include "integration/session.h"
#include "shell/commands.h"

namespace gambitry {
namespace {

using testing::Frame;
using testing::PanelRow;
using testing::Session;
using testing::Sq;

// The square drawn where square is on the usual board.
int Turned(int square) {
  return 99 - square;
}

TEST(TurnedBoard, DragsMarksAndRedrawsFollowTheTurnAndVTurnsBack) {
  Session u;
  Frame usual{};
  Frame turned_back{};
  u.Key("V");
  u.Then([&] {
    EXPECT_EQ(u.state.Pos.BoardTurned, kTrue);
    // On a row no pointer band covers: a click there starts no command.
    EXPECT_EQ(u.Row(2), PanelRow("Black at bottom", 80, ""));
    EXPECT_EQ(u.Row(20), PanelRow("", 80, ""));
    for (int x = 480; x < 640; x += 8) {
      for (int y = 8; y < 16; ++y) EXPECT_EQ(PanelBandCommand(x, y), "") << x << "," << y;
    }
  });
  u.ExpectScreenShowsBoard();
  // e2-e4 and e7-e5 by the pointer on the turned board: e2 is drawn where
  // d7 is on the usual one.
  u.Drag(Turned(Sq("e2")), Turned(Sq("e4")));
  u.Drag(Turned(Sq("e7")), Turned(Sq("e5")));
  u.Then([&] {
    EXPECT_EQ(u.state.Rec.NodeTable[0].FromSquare, Sq("e2"));
    EXPECT_EQ(u.state.Rec.NodeTable[0].ToSquare, Sq("e4"));
    EXPECT_EQ(u.state.Pos.Board[Sq("e5")], Code("BP"));
    EXPECT_EQ(u.state.Pos.WhiteToMove, kTrue);
  });
  u.ExpectScreenShowsBoard();
  // A drop the rules refuse goes back to its square, drawn turned.
  u.Drag(Turned(Sq("e4")), Turned(Sq("e6")));
  u.Then([&] {
    EXPECT_EQ(u.state.Pos.Board[Sq("e4")], Code("WP"));
    EXPECT_EQ(u.state.Rec.NodeBuffer.NodeNum, 2);
  });
  u.ExpectScreenShowsBoard();
  u.Key("R");
  u.Then([&] { EXPECT_EQ(u.state.Pos.BoardTurned, kTrue); });
  u.ExpectScreenShowsBoard();
  // Saved and loaded again: still seen from Black's side.
  u.Key("S");
  u.backend.Type("TURN");
  u.Answer("\r");
  u.Key("G");
  u.backend.Type("TURN");
  u.Answer("\r");
  u.Then([&] {
    EXPECT_EQ(u.state.GameName, "TURN.HBD");
    EXPECT_EQ(u.state.Pos.BoardTurned, kTrue);
    EXPECT_EQ(u.Row(2), PanelRow("Black at bottom", 80, ""));
  });
  u.ExpectScreenShowsBoard();
  // A new game (X, then Y) is seen from Black's side too.
  u.Key("X");
  u.Answer("Y");
  u.Then([&] {
    EXPECT_EQ(u.state.Pos.BoardTurned, kTrue);
    EXPECT_EQ(u.state.Pos.Board[Sq("e2")], Code("WP"));
  });
  u.ExpectScreenShowsBoard();
  u.Key("G");
  u.backend.Type("TURN");
  u.Answer("\r");
  // Back to the usual view: the loaded game shows its first move as a game
  // never turned shows it.
  u.Key("V");
  u.Then([&] {
    EXPECT_EQ(u.state.Pos.BoardTurned, kFalse);
    EXPECT_EQ(u.Row(2), PanelRow("", 80, "")) << "the turned board's row goes with the turn";
  });
  u.ExpectScreenShowsBoard();
  u.NoteFrame(turned_back);
  EXPECT_EQ(u.Run(), 0);
  Session plain;
  plain.Play({2545});
  plain.NoteFrame(usual);
  EXPECT_EQ(plain.Run(), 0);
  EXPECT_EQ(testing::DifferingSquares(usual, turned_back), std::vector<int>{});
}

}  // namespace
}  // namespace gambitry
