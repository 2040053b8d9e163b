// SPDX-License-Identifier: GPL-3.0-or-later
// Playing with the mouse through the whole program: drags, drops, refused
// moves and their destination marks, the special moves, the panel rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "integration/session.h"

namespace gambitry {
namespace {

using testing::DifferingSquares;
using testing::Frame;
using testing::M;
using testing::PanelRow;
using testing::Session;
using testing::Sq;

TEST(Play, ALegalMoveIsMadeRecordedAndShown) {
  Session s;
  s.Drag(Sq("e2"), Sq("e4"));
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(s.state.Pos.Board[Sq("e4")], Code("WP"));
    EXPECT_EQ(s.state.Pos.Board[Sq("e2")], kEmpty);
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
    EXPECT_EQ(rec.CurrentNode, 0);
    EXPECT_EQ(rec.NodeTable[0], (NodeRecord{1, 0, 25, 45, Code("MT"), Code("RM"), 1000, -1}));
    EXPECT_EQ(s.Row(1), PanelRow("Curr Linenum:", 77, " 0 "));
    EXPECT_EQ(s.Row(3), PanelRow("Curr NodeNum:", 77, " 1 "));
    EXPECT_EQ(s.state.Moves.MoveTableSide, 0) << "the table is rebuilt for Black";
  });
  s.ExpectScreenShowsBoard();
  s.Drag(Sq("e7"), Sq("e5"));
  s.Then([&] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.NodeBuffer.NodeNum, 2);
    EXPECT_EQ(rec.NodeTable[0].NextIndex, rec.CurrentNode);
    EXPECT_EQ(rec.NodeTable[rec.CurrentNode].PrevIndex, 0);
    EXPECT_EQ(s.state.Pos.WhiteToMove, -1);
    EXPECT_EQ(s.Row(3), PanelRow("Curr NodeNum:", 77, " 2 "));
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

TEST(Play, AReleaseWhereThePressWasChangesNothing) {
  Session s;
  Frame start{};
  s.NoteFrame(start);
  s.Then([&] { s.backend.frames.clear(); });
  s.SlowDrag(Sq("g1"), {});
  s.Then([&] {
    EXPECT_TRUE(s.state.Pos.Board == OpeningPosition());
    EXPECT_TRUE(s.state.Pos.DisplayBoard == OpeningPosition());
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 0);
    EXPECT_EQ(s.state.Pos.WhiteToMove, -1);
    EXPECT_EQ(DifferingSquares(start, s.platform.screen().Bits()), std::vector<int>{});
  });
  s.Then([&] { EXPECT_TRUE(s.backend.frames.empty()) << "no destinations were marked"; });
  EXPECT_EQ(s.Run(), 0);
}

// Every kind of refused drop: taken back at once, and the destinations of
// the piece on the press square marked for three seconds.
TEST(Play, RefusedDropsAreTakenBackAndTheDestinationsMarked) {
  struct Case {
    const char* name;
    std::vector<int> before;  // moves played first
    int from, to;
    std::vector<int> marked;  // squares marked while the program waits
  };
  const std::vector<Case> cases = {
      {"onto a piece of its own colour", {}, Sq("b1"), Sq("d2"), {Sq("a3"), Sq("c3")}},
      {"off the piece's list", {}, Sq("e2"), Sq("e5"), {Sq("e3"), Sq("e4")}},
      {"the side not to move", {}, Sq("e7"), Sq("e5"), {}},
      {"a king two squares without castling", {M("e2", "e4"), M("e7", "e5")}, Sq("e1"), Sq("g1"), {Sq("e2")}},
      {"a pawn capturing straight ahead", {M("e2", "e4"), M("e7", "e5")}, Sq("e4"), Sq("e5"), {}},
      // The marks on rank 8 show as on every other rank.
      {"a knight whose destinations reach rank 8",
       {M("e2", "e4"), M("g8", "f6"), M("d2", "d4")},
       Sq("f6"),
       Sq("f5"),
       {Sq("e4"), Sq("g4"), Sq("d5"), Sq("h5"), Sq("g8")}},
      // En passant only right after the neighbour's two-square advance: not
      // after a bishop's move from rank 2 to rank 4.
      {"a pawn diagonally onto an empty square",
       {M("e2", "e4"), M("e7", "e5"), M("f2", "f4"), M("e5", "f4"), M("f1", "e2"), M("b8", "c6"),
        M("e2", "c4")},
       Sq("f4"),
       Sq("e3"),
       {Sq("f3")}},
      // Refused without asking for a piece.
      {"a pawn straight onto an occupied last rank",
       {M("a2", "a4"), M("b7", "b5"), M("a4", "b5"), M("a7", "a6"), M("b5", "a6"), M("c8", "b7"),
        M("a6", "a7"), M("e7", "e6")},
       Sq("a7"),
       Sq("a8"),
       {Sq("b8")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Play(c.before);
    BoardCells board{};
    RecordState rec{};
    int16_t side = 0;
    Frame before{};
    s.Then([&] {
      board = s.state.Pos.Board;
      rec = s.state.Rec;
      side = s.state.Pos.WhiteToMove;
      before = s.platform.screen().Bits();
      s.backend.frames.clear();
    });
    s.Drag(c.from, c.to);
    s.Then([&] {
      EXPECT_TRUE(s.state.Pos.Board == board);
      EXPECT_TRUE(s.state.Pos.DisplayBoard == board);
      EXPECT_EQ(s.state.Pos.WhiteToMove, side);
      EXPECT_EQ(s.state.Rec.CurrentNode, rec.CurrentNode);
      EXPECT_TRUE(s.state.Rec.NodeBuffer == rec.NodeBuffer);
      EXPECT_EQ(testing::MovesDiffer(s.state.Rec, rec), "");
      EXPECT_EQ(s.state.Rec.HighLine, rec.HighLine);
      EXPECT_EQ(DifferingSquares(before, s.platform.screen().Bits()), std::vector<int>{});
      // The waits: the marks shown, and nothing else changed on the board.
      ASSERT_FALSE(s.backend.frames.empty());
      EXPECT_EQ(DifferingSquares(before, s.backend.frames.back()), c.marked);
      s.backend.frames.clear();
    });
    EXPECT_EQ(s.Run(), 0);
  }
}

TEST(Play, DraggingAcrossAnIdenticalPieceLeavesItsPicture) {
  Session slow;
  Frame start{};
  slow.NoteFrame(start);
  const Pixel e2 = testing::CentreOf(Sq("e2"));
  slow.backend.Move(e2.x, e2.y);
  slow.backend.Press(e2.x, e2.y);
  for (int sq : {Sq("d2"), Sq("d3"), Sq("c2"), Sq("d3"), Sq("e3"), Sq("e4")}) {
    const Pixel p = testing::CentreOf(sq);
    slow.backend.Move(p.x, p.y);
    if (sq == Sq("c2")) {
      slow.Then([&] {
        // Over c2 (another White pawn): d2 and c2 both still show their pawn.
        const std::vector<int> changed = DifferingSquares(start, slow.platform.screen().Bits());
        EXPECT_EQ(changed, (std::vector<int>{Sq("e2")}));
      });
    }
  }
  const Pixel e4 = testing::CentreOf(Sq("e4"));
  slow.backend.Release(e4.x, e4.y);
  slow.Check();
  Frame slow_end{};
  slow.NoteFrame(slow_end);
  EXPECT_EQ(slow.Run(), 0);

  Session quick;
  quick.Drag(Sq("e2"), Sq("e4"));
  Frame quick_end{};
  quick.NoteFrame(quick_end);
  EXPECT_EQ(quick.Run(), 0);
  EXPECT_TRUE(slow.state.Pos.Board == quick.state.Pos.Board);
  EXPECT_EQ(DifferingSquares(slow_end, quick_end), std::vector<int>{});
}

TEST(Play, BackOntoThePressSquareMarksTheDestinations) {
  Session s;
  Frame start{};
  s.NoteFrame(start);
  s.Then([&] { s.backend.frames.clear(); });
  s.SlowDrag(Sq("g1"), {Sq("g2"), Sq("g1")});
  s.Then([&] {
    ASSERT_FALSE(s.backend.frames.empty());
    // The knight is back on its square and f3, h3 are marked.
    EXPECT_EQ(DifferingSquares(start, s.backend.frames.front()), (std::vector<int>{Sq("f3"), Sq("h3")}));
    EXPECT_EQ(DifferingSquares(start, s.platform.screen().Bits()), std::vector<int>{});
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 0);
  });
  EXPECT_EQ(s.Run(), 0);
}

// Pixel column 480 belongs to the board poll but is the border file: a drop
// there is refused and the destinations are marked.
TEST(Play, ADropOnTheBoardsEdgeColumnIsRefused) {
  Session s;
  Frame start{};
  s.NoteFrame(start);
  s.Then([&] { s.backend.frames.clear(); });
  const Pixel e2 = testing::CentreOf(Sq("e2"));
  const Pixel edge{480, testing::CentreOf(Sq("h4")).y};
  s.backend.Move(e2.x, e2.y);
  s.backend.Press(e2.x, e2.y);
  s.backend.Move(edge.x, edge.y);
  s.backend.Release(edge.x, edge.y);
  s.Check();
  s.Then([&] {
    EXPECT_TRUE(s.state.Pos.Board == OpeningPosition());
    EXPECT_TRUE(s.state.Pos.DisplayBoard == OpeningPosition());
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 0);
    EXPECT_EQ(s.state.Pos.WhiteToMove, -1);
    EXPECT_EQ(DifferingSquares(start, s.platform.screen().Bits()), std::vector<int>{});
    ASSERT_FALSE(s.backend.frames.empty());
    EXPECT_EQ(DifferingSquares(start, s.backend.frames.back()), (std::vector<int>{Sq("e3"), Sq("e4")}));
    EXPECT_EQ(s.WaitsShowing(12, 20, "Game record full"), 0);
  });
  EXPECT_EQ(s.Run(), 0);
}

TEST(Play, CastlingMovesTheRookOnBothSides) {
  Session s;
  s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3"), M("b8", "c6"), M("f1", "c4"), M("d7", "d6"),
          M("e1", "g1"), M("c8", "e6"), M("a2", "a3"), M("d8", "d7"), M("a3", "a4"), M("e8", "c8")});
  s.Then([&] {
    const BoardCells& b = s.state.Pos.Board;
    EXPECT_EQ(b[Sq("e1")], kEmpty);
    EXPECT_EQ(b[Sq("f1")], Code("WR"));
    EXPECT_EQ(b[Sq("g1")], Code("WK"));
    EXPECT_EQ(b[Sq("h1")], kEmpty);
    EXPECT_EQ(b[Sq("a8")], kEmpty);
    EXPECT_EQ(b[Sq("c8")], Code("BK"));
    EXPECT_EQ(b[Sq("d8")], Code("BR"));
    EXPECT_EQ(b[Sq("e8")], kEmpty);
    EXPECT_EQ(s.state.Rec.NodeBuffer.Special, Code("CQ"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 12);
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

TEST(Play, EnPassantRemovesThePawn) {
  Session s;
  s.Play({M("e2", "e4"), M("a7", "a6"), M("e4", "e5"), M("d7", "d5"), M("e5", "d6")});
  s.Then([&] {
    EXPECT_EQ(s.state.Pos.Board[Sq("d5")], kEmpty);
    EXPECT_EQ(s.state.Pos.Board[Sq("d6")], Code("WP"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.Special, Code("EP"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.Material, Code("BP"));
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

TEST(Play, PromotionAsksForThePiece) {
  Session s;
  s.Play({M("a2", "a4"), M("b7", "b5"), M("a4", "b5"), M("a7", "a6"), M("b5", "a6"), M("c8", "b7"),
          M("a6", "b7"), M("b8", "c6")});
  s.Drag(Sq("b7"), Sq("a8"), false);
  s.Answer("k");  // not a choice: asked again
  s.Answer("n");
  s.Check();
  s.Then([&] {
    EXPECT_EQ(s.state.Pos.Board[Sq("a8")], Code("WN"));
    EXPECT_EQ(s.state.Pos.Board[Sq("b7")], kEmpty);
    EXPECT_EQ(s.state.Rec.NodeBuffer.Special, Code("PN"));
    EXPECT_EQ(s.state.Rec.NodeBuffer.Material, Code("BR"));
    EXPECT_EQ(s.Row(21), PanelRow("Exit Program:", 78, "X")) << "the panel is back";
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

TEST(Play, KeysTypedOverTheBoardWaitForThePanel) {
  Session s;
  s.Play({M("e2", "e4"), M("e7", "e5")});
  const Pixel over_board = testing::CentreOf(Sq("d4"));
  s.backend.Move(over_board.x, over_board.y);
  s.backend.Key("b");
  s.Then([&] { EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 2) << "taken while over the board"; });
  s.backend.Move(testing::kPanelRest.x, testing::kPanelRest.y);
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 1);
    EXPECT_EQ(s.state.Pos.Board[Sq("e7")], Code("BP"));
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
  });
  s.Check();
  EXPECT_EQ(s.Run(), 0);
}

TEST(Play, StepTakeBackAndRedrawFromThePanel) {
  Session s;
  s.Play({M("e2", "e4"), M("d7", "d5"), M("e4", "d5"), M("d8", "d5")});
  s.Key("B");  // the queen's capture undone: the White pawn is back on d5
  s.Then([&] {
    EXPECT_EQ(s.state.Pos.Board[Sq("d5")], Code("WP"));
    EXPECT_EQ(s.state.Pos.Board[Sq("d8")], Code("BQ"));
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
    EXPECT_EQ(s.Row(3), PanelRow("Curr NodeNum:", 77, " 3 "));
  });
  s.ExpectScreenShowsBoard();
  s.Key("f");
  s.Then([&] { EXPECT_EQ(s.state.Pos.Board[Sq("d5")], Code("BQ")); });
  s.Key("B");
  s.Key("B");
  s.Key("L");  // to the end of the line again
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 4);
    EXPECT_EQ(s.state.Pos.Board[Sq("d5")], Code("BQ"));
  });
  s.Key("T");
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 3);
    EXPECT_EQ(s.state.Pos.Board[Sq("d5")], Code("WP"));
    EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
    EXPECT_EQ(s.state.Rec.NodeTable[s.state.Rec.CurrentNode].NextIndex, 1000);
  });
  s.Key("F");  // nothing left to replay
  s.Then([&] { EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 3); });
  // R rebuilds the picture from Board after something spoiled it.
  s.Then([&] {
    for (int x = 0; x < 480; x += 7) s.platform.screen().SetPixel(x, 60, !s.platform.screen().Pixel(x, 60));
  });
  s.Key("r");
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

// T on the game's first move does nothing, however the board came to it:
// just played, after B and F (which have nothing to do there), or stepped
// back to from the reply.
TEST(Play, TOnTheGamesFirstMoveDoesNothingHoweverItWasReached) {
  struct Way {
    const char* name;
    std::vector<int> moves;
    std::vector<std::string> keys;
  };
  const std::vector<Way> ways = {
      {"just played", {M("e2", "e4")}, {}},
      {"after B and F", {M("e2", "e4")}, {"B", "F"}},
      {"stepped back to", {M("e2", "e4"), M("e7", "e5")}, {"B"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Session s;
    s.Play(way.moves);
    for (const std::string& key : way.keys) s.Key(key);
    s.Key("T");
    s.Then([&] {
      EXPECT_EQ(s.state.Rec.CurrentNode, 0);
      EXPECT_EQ(s.state.Rec.NodeTable[0].NodeNum, 1) << "the first move stays recorded";
      EXPECT_EQ(s.state.Pos.Board[Sq("e4")], Code("WP"));
      EXPECT_EQ(s.state.Pos.WhiteToMove, 0);
    });
    s.ExpectScreenShowsBoard();
    EXPECT_EQ(s.Run(), 0);
  }
}

// The right button is tested before the position: the comment editor of the
// position opens over the board and over the panel alike, and the board
// poll's pointer memory stays as it was.
TEST(Play, TheRightButtonOpensTheCommentEditorAnywhere) {
  for (const Pixel at : {testing::CentreOf(Sq("e5")), Pixel{620, 160}}) {
    SCOPED_TRACE(at.x);
    Session s;
    s.Then([&] { s.state.GameName = "STUDY"; });
    const Pixel rest = testing::CentreOf(Sq("d4"));
    s.backend.Move(rest.x, rest.y);
    s.backend.Press(at.x, at.y, 2);
    s.Then([&] {
      EXPECT_EQ(s.state.Run.LastPointerX, rest.x);
      EXPECT_EQ(s.state.Run.LastPointerY, rest.y);
      EXPECT_TRUE(std::filesystem::is_directory(s.dir.path() / "STUDY"));
      EXPECT_EQ(s.state.Run.ExitRequested, 0) << "no panel command on the right button";
    });
    s.backend.Key("\x11");  // leaves the editor
    s.backend.Release(at.x, at.y);
    s.Check();
    s.Then([&] { EXPECT_TRUE(s.state.Pos.Board == OpeningPosition()); });
    EXPECT_EQ(s.Run(), 0);
  }
}

// A record with no free node left: the next drop is withdrawn with a message
// and nothing else changes.
TEST(Play, AFullRecordRefusesTheNextMoveWithAMessage) {
  Session s;
  const std::vector<int> round = {M("g1", "f3"), M("g8", "f6"), M("f3", "g1"), M("f6", "g8")};
  for (int i = 0; i < 250; ++i) s.Play(round);  // 1000 moves: records 0..999
  BoardCells board{};
  Frame before{};
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 1000);
    EXPECT_EQ(FindFreeNode(s.state.Rec), 1000);
    board = s.state.Pos.Board;
    before = s.platform.screen().Bits();
    s.backend.snapshots.clear();
  });
  s.Drag(Sq("b1"), Sq("c3"));
  s.Then([&] {
    EXPECT_TRUE(s.state.Pos.Board == board);
    EXPECT_TRUE(s.state.Pos.DisplayBoard == board);
    EXPECT_EQ(s.state.Pos.WhiteToMove, -1);
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 1000);
    EXPECT_EQ(DifferingSquares(before, s.platform.screen().Bits()), std::vector<int>{});
    EXPECT_EQ(s.WaitsShowing(12, 20, "Game record full - move not recorded"), 1);
  });
  EXPECT_EQ(s.Run(), 0);
}

// En passant as the first move of a line: the table takes the last move
// from the line's branch move, and the capture is recorded and stepped
// like any other.
TEST(Play, EnPassantAsTheFirstMoveOfANewLine) {
  Session s;
  s.Play({M("e2", "e4"), M("a7", "a6"), M("e4", "e5"), M("d7", "d5")});
  s.Key(std::string(kKeyUp));
  s.Then([&s] { EXPECT_EQ(s.state.Rec.CurrentNode, NoNode); });
  s.Drag(Sq("e5"), Sq("d6"));
  s.Then([&s] {
    const RecordState& rec = s.state.Rec;
    EXPECT_EQ(rec.CurrentLine, 1);
    ASSERT_TRUE(rec.CurrentNode >= 0 && rec.CurrentNode < NoNode);
    const NodeRecord& n = rec.NodeTable[static_cast<size_t>(rec.CurrentNode)];
    EXPECT_EQ(n.LineNum, 1);
    EXPECT_EQ(n.Special, Code("EP"));
    EXPECT_EQ(n.Material, Code("BP"));
    EXPECT_EQ(s.state.Pos.Board[Sq("d5")], kEmpty);
    EXPECT_EQ(s.state.Pos.Board[Sq("d6")], Code("WP"));
  });
  s.ExpectScreenShowsBoard();
  s.Key("B");
  s.Then([&s] {
    EXPECT_EQ(s.state.Pos.Board[Sq("d5")], Code("BP"));
    EXPECT_EQ(s.state.Pos.Board[Sq("e5")], Code("WP"));
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

// After a switch to an existing line the same holds: its start position
// comes from its branch move.
TEST(Play, EnPassantAtTheStartOfAnExistingLine) {
  Session s;
  s.Play({M("e2", "e4"), M("a7", "a6"), M("e4", "e5"), M("d7", "d5")});
  s.Key(std::string(kKeyUp));
  s.Play({M("g1", "f3")});
  s.Key(std::string(kKeyDown));
  s.Key(std::string(kKeyUp));  // line 1 again, at its start
  s.Drag(Sq("e5"), Sq("d6"));
  s.Then([&s] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 2);  // another first move than g1-f3: a new line
    EXPECT_EQ(s.state.Rec.NodeTable[static_cast<size_t>(s.state.Rec.CurrentNode)].Special, Code("EP"));
    EXPECT_EQ(s.state.Pos.Board[Sq("d5")], kEmpty);
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

}  // namespace
}  // namespace gambitry
