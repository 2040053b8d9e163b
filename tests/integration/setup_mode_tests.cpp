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
    EXPECT_EQ(u.Row(20).substr(0, 18), "Not legal: Black  ");
    EXPECT_EQ(u.Row(21).substr(0, 12), "has no king ");
  });
  ClickCell(u, 5, 62);  // the palette's Black king
  u.Then([&] { EXPECT_EQ(u.Row(3).substr(0, 16), "Put: Black king "); });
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

// The panel in words; the mode starts from the position on the board with
// its side, en passant square and move number, which M, E and S change.
TEST(SetUpMode, WordsAndTheMoveNumberSideAndEnPassantFile) {
  Session u;
  u.Play({2545});  // 1. e4: Black to move, en passant on e3
  u.Key("U");
  u.Then([&] {
    EXPECT_EQ(u.Row(3), PanelRow("Put: White pawn", 62, ""));
    EXPECT_EQ(u.Row(7), PanelRow("S to move: Black", 62, ""));
    EXPECT_EQ(u.Row(8), PanelRow("M move number 1", 62, ""));
    EXPECT_EQ(u.Row(11), PanelRow("E en passant: e3", 62, ""));
    std::string panel;
    for (int r = 1; r <= 24; ++r) panel += u.Row(r);
    for (const char* code : {"MT", "WP", "BK", " MT"}) EXPECT_EQ(panel.find(code), std::string::npos) << code;
  });
  u.Answer("n");
  u.Then([&] { EXPECT_EQ(u.Row(3), PanelRow("Put: Black knight", 62, "")); });
  // Move 0 is no move number: said, and the number is asked for again.
  u.Answer("M");
  for (const char* key : {"0", "\r"}) u.Answer(key);
  u.Then([&] {
    EXPECT_EQ(u.Row(20), PanelRow("Move numbers start", 62, ""));
    EXPECT_EQ(u.Row(8), PanelRow("M move number", 62, ""));
  });
  for (const char* key : {"4", "1", "\b", "0", "\r"}) u.Answer(key);
  u.Then([&] { EXPECT_EQ(u.Row(8), PanelRow("M move number 40", 62, "")); });
  u.Answer("E");
  u.Answer("x");  // no file: none
  u.Then([&] { EXPECT_EQ(u.Row(11), PanelRow("E en passant: -", 62, "")); });
  u.Answer("E");
  u.Answer("e");
  u.Answer("\r");
  u.Then([&] {
    EXPECT_EQ(StartFen(u.state.Rec), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 40");
  });
  // A number from the record's start: 40... e5 is its first move.
  u.Drag(Sq("e7"), Sq("e5"));
  u.Then([&] { EXPECT_EQ(u.state.Rec.NodeTable[0].NodeNum, 1); });
  EXPECT_EQ(u.Run(), 0);
}

// Ctrl-V puts a FEN into the mode, to be changed or accepted; what is no
// FEN is said and changes nothing.
TEST(SetUpMode, CtrlVPastesAFen) {
  Session u;
  u.platform.SetClipboardText("castles in the air");
  u.Key("U");
  Frame before{};
  u.NoteFrame(before);
  u.Answer("\x16");
  Frame after_nonsense{};
  u.NoteFrame(after_nonsense);
  u.Then([&] {
    EXPECT_EQ(u.Row(20).substr(0, 14), "No FEN pasted:");
    u.platform.SetClipboardText("  8/4P3/8/8/8/8/k7/4K3 w - - 3 9999\n");
  });
  u.Answer("\x16");
  // Counts the record cannot keep are the FEN's fault, not cut to fit.
  const std::pair<const char*, const char*> too_large[] = {
      {"8/4P3/8/8/8/8/k7/4K3 w - - 3 10000", "move number 10000 is above 9999"},
      {"8/4P3/8/8/8/8/k7/4K3 w - - 10000 9", "half-move clock 10000 is above 9999"},
  };
  for (const auto& [fen, said] : too_large) {
    u.Then([&u, fen = fen] { u.platform.SetClipboardText(fen); });
    u.Answer("\x16");
    u.Then([&u, said = said] {
      std::string rows;
      for (int r = 20; r <= 24; ++r) rows += u.Row(r);
      EXPECT_EQ(rows.substr(0, 14), "No FEN pasted:") << said;
      std::string words;
      for (char c : rows) {
        if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
      }
      EXPECT_NE(words.find(said), std::string::npos) << words;
      EXPECT_EQ(u.Row(8), PanelRow("M move number 9999", 62, ""));
    });
  }
  u.Then([&] { u.platform.SetClipboardText("  8/4P3/8/8/8/8/k7/4K3 w - - 3 9999\n"); });
  u.Answer("\x16");
  u.Then([&] {
    EXPECT_EQ(u.Row(8), PanelRow("M move number 9999", 62, ""));
    EXPECT_EQ(u.Row(10).substr(0, 17), "         - - - - ");
    EXPECT_EQ(u.Row(20), PanelRow("FEN pasted", 62, ""));
  });
  u.Answer("\r");
  u.Then([&] { EXPECT_EQ(StartFen(u.state.Rec), "8/4P3/8/8/8/8/k7/4K3 w - - 3 9999"); });
  u.ExpectScreenShowsBoard();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(testing::DifferingSquares(before, after_nonsense), std::vector<int>{});
}

// The piece pressed on follows the pointer square by square; let go off
// the board, it is taken away.
TEST(SetUpMode, ADraggedPieceIsDrawnAsItMovesAndOffTheBoardItIsRemoved) {
  Session u;
  u.Key("U");
  Frame before{};
  Frame held{};
  Frame off{};
  Frame after{};
  u.NoteFrame(before);
  const Pixel e2 = testing::CentreOf(Sq("e2"));
  const Pixel e4 = testing::CentreOf(Sq("e4"));
  u.backend.Move(e2.x, e2.y);
  u.backend.Press(e2.x, e2.y);
  u.backend.Move(e4.x, e4.y);
  u.NoteFrame(held);
  u.backend.Move(500, e4.y);  // over the panel
  u.NoteFrame(off);
  u.backend.Release(500, e4.y);
  u.NoteFrame(after);
  u.Then([&] { EXPECT_EQ(u.Row(3), PanelRow("Put: White pawn", 62, "")) << "no palette click"; });
  u.Answer("\r");
  u.Then([&] {
    EXPECT_EQ(u.state.Pos.Board[Sq("e2")], kEmpty);
    EXPECT_EQ(StartFen(u.state.Rec), "rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1");
  });
  u.ExpectScreenShowsBoard();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(testing::DifferingSquares(before, held), (std::vector<int>{Sq("e2"), Sq("e4")}));
  EXPECT_EQ(testing::DifferingSquares(before, off), std::vector<int>{Sq("e2")});
  EXPECT_EQ(testing::DifferingSquares(off, after), std::vector<int>{});
}

// V turns the board in the mode too: drawn as V draws it on the board
// screen, and the pointer's squares turn with it.
TEST(SetUpMode, VTurnsTheBoard) {
  Session in_mode;
  Frame turned_in_mode{};
  in_mode.Key("U");
  in_mode.Answer("V");
  in_mode.NoteFrame(turned_in_mode);
  // Drawn turned, e2 is where d7 is: the drag moves the White pawn.
  const Pixel shown_e2 = testing::CentreOf(99 - Sq("e2"));
  const Pixel shown_e4 = testing::CentreOf(99 - Sq("e4"));
  in_mode.backend.Move(shown_e2.x, shown_e2.y);
  in_mode.backend.Press(shown_e2.x, shown_e2.y);
  in_mode.backend.Move(shown_e4.x, shown_e4.y);
  in_mode.backend.Release(shown_e4.x, shown_e4.y);
  in_mode.Answer("\r");
  in_mode.Then([&] {
    EXPECT_NE(in_mode.state.Pos.BoardTurned, 0);
    EXPECT_EQ(in_mode.state.Pos.Board[Sq("e4")], Code("WP"));
    EXPECT_EQ(in_mode.state.Pos.Board[Sq("e2")], kEmpty);
  });
  in_mode.ExpectScreenShowsBoard();
  EXPECT_EQ(in_mode.Run(), 0);
  Session on_board;
  Frame turned{};
  on_board.Key("V");
  on_board.NoteFrame(turned);
  on_board.Run();
  EXPECT_EQ(testing::DifferingSquares(turned_in_mode, turned), std::vector<int>{}) << "as V draws it";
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
