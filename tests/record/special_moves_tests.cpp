// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "record/game_fixture.h"
#include "rules/board.h"
#include "rules/special_moves.h"

namespace gambitry {
namespace {

using testing::EmptyBoard;
using testing::Frame;
using testing::FrameOf;
using testing::Game;
using testing::With;

// Compares the two boards cell by cell, the border cells between the ranks such as 19 and 20
// included. A mismatch does not stop the loop, so one failing run names each cell that differs.
void ExpectInStep(const Game& g) {
  for (int k = 11; k <= 88; ++k) EXPECT_EQ(g.s.Pos.DisplayBoard[k], g.s.Pos.Board[k]) << "cell " << k;
}

// Drives ShowMove and AppendMove by hand instead of through Play, because a cell has to be put out
// of step between showing the move and recording it.
TEST(SpecialMoveTest, OrdinaryCaptureKeepsMaterialAndDoesNotCopyTheDisplay) {
  Game g;
  g.SetPosition(With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {36, "WN"}, {57, "BB"}}));
  const Code code = g.At(36);
  ShowMove(g.s, 36, 57, code, kFalse);
  ShowMove(g.s, 57, 57, code, kTrue);
  // Board takes over just the two squares of the move before AppendMove runs. Copying the whole
  // display here would defeat the check on cell 44.
  g.s.Pos.Board[36] = g.s.Pos.DisplayBoard[36];
  g.s.Pos.Board[57] = g.s.Pos.DisplayBoard[57];
  g.s.Pos.DisplayBoard[44] = Code("XX");  // a cell out of step stays out of step
  ASSERT_TRUE(AppendMove(g.s, 36, 57));
  EXPECT_EQ(g.s.Rec.NodeBuffer.Special, Code("RM"));
  EXPECT_EQ(g.s.Rec.NodeBuffer.Material, Code("BB"));
  EXPECT_EQ(g.Node(0).Material, Code("BB"));
  EXPECT_EQ(g.s.Pos.DisplayBoard[44], Code("XX"));
}

// Squares are rank times ten plus file, so 15 is e1 and 88 is h8. The rook starts on corner and
// ends on castled: White's king side takes it from 18 to 16 while the king goes from 15 to 17.
struct CastlingCase {
  const char* name;
  bool white;
  int from, to, corner, castled;
  const char* special;
};

TEST(SpecialMoveTest, AllFourCastlingsMoveTheRook) {
  const CastlingCase cases[] = {
      {"white king side", true, 15, 17, 18, 16, "CK"},
      {"white queen side", true, 15, 13, 11, 14, "CQ"},
      {"black king side", false, 85, 87, 88, 86, "CK"},
      {"black queen side", false, 85, 83, 81, 84, "CQ"},
  };
  for (const CastlingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Code king = c.white ? Code("WK") : Code("BK");
    const Code rook = c.white ? Code("WR") : Code("BR");
    // Both kings are on the board but just the one rook the case needs, so the castling played is
    // the only one the position offers.
    const BoardCells before = With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {c.corner, rook}});
    Game g;
    g.SetPosition(before, c.white);
    ASSERT_TRUE(g.Play(c.from, c.to));
    EXPECT_EQ(g.At(c.from), kEmpty);
    EXPECT_EQ(g.At(c.to), king);
    EXPECT_EQ(g.At(c.castled), rook);
    EXPECT_EQ(g.At(c.corner), kEmpty);
    // The code names the side of the board and not the colour: White's 15 to 17 and Black's 85 to
    // 87 both give "CK". The record and the buffer must agree on it.
    EXPECT_EQ(g.Node(0).Special, Code::FromText(c.special));
    EXPECT_EQ(g.s.Rec.NodeBuffer.Special, Code::FromText(c.special));
    ExpectInStep(g);
    EXPECT_EQ(g.Screen(), FrameOf(g.s.Pos.Board));
    EXPECT_EQ(g.Invariants(), "");
  }
}

// Nothing remembers that king or rook moved: back home, they castle.
TEST(SpecialMoveTest, KingAndRookBackHomeCastleAsIfTheyNeverMoved) {
  Game g;
  g.SetPosition(With(EmptyBoard(), {{15, "WK"}, {18, "WR"}, {85, "BK"}, {81, "BR"}}));
  // White and Black alternate: first each king steps out and back, then each rook. After these
  // eight plies the starting position stands again with White to move, and the castlings that
  // follow are plies nine and ten.
  const int plies[][2] = {{15, 16}, {85, 84}, {16, 15}, {84, 85}, {18, 28}, {81, 71}, {28, 18}, {71, 81}};
  for (const auto& p : plies) ASSERT_TRUE(g.Play(p[0], p[1])) << p[0] << "-" << p[1];
  ASSERT_TRUE(g.Play(15, 17));
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).Special, Code("CK"));
  ASSERT_TRUE(g.Play(85, 83));
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).Special, Code("CQ"));
  EXPECT_EQ(g.At(84), Code("BR"));
  EXPECT_EQ(g.Invariants(), "");
}

TEST(SpecialMoveTest, KingMovesThatAreNoCastlingStayOrdinary) {
  struct Case {
    const char* name;
    int from, to;
    BoardCells board;
  };
  // Both rooks are at home, so a one-square king move is tried where castling was also open. The
  // f1 to g1 case covers the other half: landing on g1 with a rook on h1 is not enough when the
  // king did not come from e1.
  const BoardCells both_rooks = With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {11, "WR"}, {18, "WR"}});
  const Case cases[] = {
      {"e1 to f1", 15, 16, both_rooks},
      {"e1 to d1", 15, 14, both_rooks},
      {"f1 to g1", 16, 17, With(EmptyBoard(), {{16, "WK"}, {85, "BK"}, {18, "WR"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.SetPosition(c.board);
    ASSERT_TRUE(g.Play(c.from, c.to));
    EXPECT_EQ(g.Node(0).Special, Code("RM"));
    EXPECT_EQ(g.At(18), Code("WR"));
  }
}

// A king dropped on a castling square that the table does not list is an
// ordinary king move, refused, and leaves no rook moved and nothing lost.
TEST(SpecialMoveTest, IllegalCastlingDropsLeaveTheBoardAsItWas) {
  struct Case {
    const char* name;
    BoardCells board;
    bool white_to_move;
    int from, to;
  };
  // Each case breaks one condition. The knight on 12 (b1) is off the king's own path from e1 to c1
  // and blocks only the rook; in the last case rook and path are in order and only the turn is
  // wrong.
  const Case cases[] = {
      {"no rook in the corner", With(EmptyBoard(), {{15, "WK"}, {85, "BK"}}), true, 15, 17},
      {"a bishop between", With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {16, "WB"}, {18, "WR"}}), true, 15,
       17},
      {"a knight between on the queen side",
       With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {12, "WN"}, {11, "WR"}}), true, 15, 13},
      {"black castles out of turn", With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {88, "BR"}}), true, 85, 87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.SetPosition(c.board, c.white_to_move);
    const Frame before = g.Screen();
    EXPECT_FALSE(g.Play(c.from, c.to));
    EXPECT_EQ(g.s.Pos.Board, c.board);
    EXPECT_EQ(g.s.Pos.DisplayBoard, c.board);
    EXPECT_EQ(g.Screen(), before);
    EXPECT_EQ(g.s.Pos.WhiteToMove, Flag(c.white_to_move));
    // A NodeNum of 0 marks record 0 as unused, so the refused move has left no entry behind.
    EXPECT_EQ(g.Node(0).NodeNum, 0);
    EXPECT_EQ(g.Invariants(), "");
  }
}

TEST(SpecialMoveTest, EnPassantRemovesThePawnAndRecordsIt) {
  Game g;
  ASSERT_TRUE(g.Play(25, 45));
  // A waiting move: White's pawn needs a second move to reach 55 before Black's double step from
  // 74 lands beside it.
  ASSERT_TRUE(g.Play(71, 61));
  ASSERT_TRUE(g.Play(45, 55));
  ASSERT_TRUE(g.Play(74, 54));
  ASSERT_TRUE(g.Play(55, 64));
  // The captured pawn stood on 54, beside the capturing pawn, while the target square 64 was
  // empty. Material therefore has to name a pawn that was not on the move's target square.
  EXPECT_EQ(g.At(54), kEmpty);
  EXPECT_EQ(g.At(64), Code("WP"));
  const NodeRecord& n = g.Node(g.s.Rec.CurrentNode);
  EXPECT_EQ(n.Special, Code("EP"));
  EXPECT_EQ(n.Material, Code("BP"));
  EXPECT_EQ(g.s.Rec.NodeBuffer.Material, Code("BP"));
  ExpectInStep(g);
  EXPECT_EQ(g.Screen(), FrameOf(g.s.Pos.Board));
}

TEST(SpecialMoveTest, BlackEnPassant) {
  Game g;
  // White's pawn moves 22 to 32 and 32 to 42 only pass the turn while Black's pawn travels to 45.
  // White's 24 to 44 then allows the capture on 34, which clears 44.
  ASSERT_TRUE(g.Play(22, 32));
  ASSERT_TRUE(g.Play(75, 55));
  ASSERT_TRUE(g.Play(32, 42));
  ASSERT_TRUE(g.Play(55, 45));
  ASSERT_TRUE(g.Play(24, 44));
  ASSERT_TRUE(g.Play(45, 34));
  EXPECT_EQ(g.At(44), kEmpty);
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).Special, Code("EP"));
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).Material, Code("WP"));
  EXPECT_EQ(g.Screen(), FrameOf(g.s.Pos.Board));
}

TEST(SpecialMoveTest, StraightAdvanceFromRankFiveIsNoEnPassant) {
  Game g;
  ASSERT_TRUE(g.Play(25, 45));
  ASSERT_TRUE(g.Play(74, 54));
  ASSERT_TRUE(g.Play(45, 55));
  // This double step makes en passant on 66 possible, while the pawn on 54 arrived a turn too
  // early for it. Advancing straight to 65 must leave both neighbours standing.
  ASSERT_TRUE(g.Play(76, 56));
  ASSERT_TRUE(g.Play(55, 65));
  EXPECT_EQ(g.Node(g.s.Rec.CurrentNode).Special, Code("RM"));
  EXPECT_EQ(g.At(54), Code("BP"));
  EXPECT_EQ(g.At(56), Code("BP"));
}

struct PromotionCase {
  const char* name;
  bool white;
  int from, to;
  const char* key;
  const char* expected;
  const char* captured;
};

TEST(SpecialMoveTest, PromotionAsksForThePieceAndRecordsIt) {
  const PromotionCase cases[] = {
      {"white queen, straight", true, 72, 82, "Q", "WQ", "MT"},
      {"white knight capturing", true, 72, 83, "n", "WN", "BR"},
      {"black rook", false, 27, 17, "r", "BR", "MT"},
      {"black bishop capturing", false, 27, 16, "B", "BB", "WN"},
  };
  for (const PromotionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The pieces to capture on 83 and 16 are there in each case; only the pawn depends on the
    // colour. A straight promotion must thus leave them out of Material and record "MT".
    const BoardCells board = With(EmptyBoard(), {{11, "WK"},
                                                 {88, "BK"},
                                                 {72, c.white ? Code("WP") : kEmpty},
                                                 {83, "BR"},
                                                 {27, c.white ? kEmpty : Code("BP")},
                                                 {16, "WN"}});
    Game g;
    g.SetPosition(board, c.white);
    ASSERT_TRUE(g.Play(c.from, c.to, c.key));
    const NodeRecord& n = g.Node(0);
    // Special joins 'P' to the piece letter of the expected code, so "WN" gives "PN" for either
    // colour. The keys come in both cases, and "n" must still give a capital letter.
    EXPECT_EQ(n.Special, Code('P', c.expected[1]));
    EXPECT_EQ(g.s.Rec.NodeBuffer.Special, n.Special);
    EXPECT_EQ(n.Material, Code::FromText(c.captured));
    EXPECT_EQ(g.At(c.to), Code::FromText(c.expected));
    EXPECT_EQ(g.At(c.from), kEmpty);
    ASSERT_NE(g.Scripted(), nullptr);
    EXPECT_EQ(g.Scripted()->asked, 1);
    ExpectInStep(g);
    EXPECT_EQ(g.Screen(), FrameOf(g.s.Pos.Board));
  }
}

TEST(SpecialMoveTest, WithoutACurrentNodeRecord1000StaysFree) {
  Game g;
  g.SetPosition(With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {18, "WR"}}));
  // A copy and not a reference: the last check compares the record at index NoNode with its
  // contents before the call, and a reference would compare it with itself.
  const NodeRecord none = g.Node(NoNode);
  ShowMove(g.s, 15, 17, Code("WK"), kFalse);
  ShowMove(g.s, 17, 17, Code("WK"), kTrue);
  g.s.Pos.Board[15] = kEmpty;
  g.s.Pos.Board[17] = Code("WK");
  // With no current move, a write indexed by CurrentNode would land in the record at NoNode. The
  // result may go only to the buffer, whose "RM" becomes "CK" while the rook still moves to 16.
  g.s.Rec.CurrentNode = NoNode;
  g.s.Rec.NodeBuffer.FromSquare = 15;
  g.s.Rec.NodeBuffer.ToSquare = 17;
  g.s.Rec.NodeBuffer.Special = Code("RM");
  ApplySpecialMove(g.s);
  EXPECT_EQ(g.s.Rec.NodeBuffer.Special, Code("CK"));
  EXPECT_EQ(g.At(16), Code("WR"));
  EXPECT_EQ(g.Node(NoNode), none);
}

TEST(PredictSpecialTest, MatchesWhatTheMoveDoes) {
  Game g;
  g.SetPosition(With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {18, "WR"}, {72, "WP"}}));
  // The prediction is asked for with the move already made on Board, so king and pawn are put on
  // their target squares first. For the promotion it answers "P?", as no piece has been chosen
  // yet.
  g.s.Pos.Board[15] = kEmpty;
  g.s.Pos.Board[17] = Code("WK");
  EXPECT_EQ(PredictSpecial(g.s, 15, 17, -1), Code("CK"));
  g.s.Pos.Board[72] = kEmpty;
  g.s.Pos.Board[82] = Code("WP");
  EXPECT_EQ(PredictSpecial(g.s, 72, 82, -1), Code("P?"));
  EXPECT_EQ(PredictSpecial(g.s, 18, 28, -1), Code("RM"));
}

}  // namespace
}  // namespace gambitry
