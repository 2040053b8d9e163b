// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "pgn/chess_position.h"
#include "pgn_test_support.h"

namespace gambitry::pgn {
namespace {

using testing::Find;
using testing::Play;
using testing::PositionFrom;

// Tests which moves standard chess allows in a position, and the reason given when a recorded move
// is refused. A position comes from a list of pieces or from moves played from the opening; a move
// is then looked up by its coordinates and, where it matters, played to look at the board after
// it. Squares are numbers, rank times ten plus file, so e4 is 45, and 0 is no square. A lookup
// that finds nothing has From 0, which is what this helper tests.
bool Has(const ChessPosition& pos, std::string_view move) {
  return Find(pos, move).From != 0;
}

TEST(LegalMoves, OpeningPositionHasTwentyMovesAndNoCheck) {
  const ChessPosition pos = StartPosition();
  // Eight pawns with two moves each and two knights with two each: 16 + 4 = 20.
  EXPECT_EQ(LegalMoves(pos).size(), 20u);
  EXPECT_FALSE(InCheck(pos));
}

TEST(LegalMoves, CastlingFollowsStandardChess) {
  struct Case {
    const char* name;
    const char* pieces;
    bool king_side;
    bool queen_side;
  };
  // Each row after the first differs from it by one piece. The rook on f5 attacks f1, which the
  // king crosses on its way to g1 but not to c1, so only castling on the king side is lost.
  const Case cases[] = {
      {"both free", "WK e1 WR a1 WR h1 BK e8", true, true},
      {"out of check", "WK e1 WR a1 WR h1 BK e8 BR e5", false, false},
      {"through f1", "WK e1 WR a1 WR h1 BK e8 BR f5", false, true},
      {"into g1", "WK e1 WR a1 WR h1 BK e8 BB c5", false, true},
      {"through d1", "WK e1 WR a1 WR h1 BK e8 BR d5", true, false},
      // The rook may pass an attacked square; only the king's path counts.
      {"rook passes b1", "WK e1 WR a1 WR h1 BK e8 BR b5", true, true},
      {"piece between", "WK e1 WR a1 WR h1 WN b1 BK e8", true, false},
      {"no rook", "WK e1 WR a1 BK e8", false, true},
  };
  for (const Case& c : cases) {
    const ChessPosition pos = PositionFrom(c.pieces, true);
    EXPECT_EQ(Has(pos, "e1g1"), c.king_side) << c.name;
    EXPECT_EQ(Has(pos, "e1c1"), c.queen_side) << c.name;
  }
}

TEST(LegalMoves, CastlingRightsGoWithKingOrRookMoves) {
  // The king goes out and back: the board allows castling again, chess not.
  ChessPosition pos = Play(StartPosition(), "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1f1 f8c5 f1e1 d7d6");
  // King and rook are home again, with f1 and g1 empty and not attacked, so the lost right alone
  // forbids castling.
  EXPECT_FALSE(Has(pos, "e1g1"));
  pos = Play(StartPosition(), "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 h1g1 f8c5 g1h1 d7d6");
  EXPECT_FALSE(Has(pos, "e1g1"));
  pos = Play(StartPosition(), "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 b1c3 d7d6");
  EXPECT_TRUE(Has(pos, "e1g1"));
  // A rook taken on its corner takes the castling on that side with it.
  pos = Play(StartPosition(), "h2h4 g7g5 h4g5 h7h6 g5h6 h8h6 a2a3 h6h1");
  // The flags are read directly because a lookup of e1g1 would prove nothing: the bishop on f1 and
  // the knight on g1 have not moved.
  EXPECT_FALSE(pos.WhiteKingSide);
  EXPECT_TRUE(pos.WhiteQueenSide);
}

TEST(LegalMoves, EnPassantOnlyRightAfterTheTwoSquareAdvance) {
  ChessPosition pos = Play(StartPosition(), "e2e4 a7a6 e4e5 d7d5");
  const ChessMove ep = Find(pos, "e5d6");
  ASSERT_NE(ep.From, 0);
  EXPECT_EQ(ep.Special, Code("EP"));
  EXPECT_EQ(ep.Captured, Code("BP"));
  const ChessPosition after = AfterMove(pos, ep);
  // The captured pawn stood on d5 (54), not on d6 (64) where the capturing pawn lands, so both
  // squares are checked.
  EXPECT_EQ(after.Board[54], kEmpty);
  EXPECT_EQ(after.Board[64], Code("WP"));
  // One move later the chance is gone.
  EXPECT_FALSE(Has(Play(pos, "a2a3 a6a5"), "e5d6"));
  // Two single steps are no two-square advance.
  EXPECT_FALSE(Has(Play(StartPosition(), "e2e4 d7d6 e4e5 d6d5"), "e5d6"));
}

TEST(LegalMoves, NothingLeavesTheOwnKingAttacked) {
  // The knight on e2 is pinned by the rook on e8; the king may not step
  // onto the rook's file nor take the protected bishop.
  const ChessPosition pos = PositionFrom("WK e1 WN e2 BR e8 BK a8 BB d2 BN b3", true);
  // Square 25 is e2. The bishop on d2 also gives check from the next square, where nothing can be
  // put between, so only king moves remain.
  for (const ChessMove& m : LegalMoves(pos)) EXPECT_NE(m.From, 25) << SquareName(m.To);
  EXPECT_FALSE(Has(pos, "e1d2"));
  EXPECT_TRUE(Has(pos, "e1f2"));
  // No move ever takes a king.
  const ChessPosition exposed = PositionFrom("WK e1 WQ e4 BK e8", true);
  EXPECT_FALSE(Has(exposed, "e4e8"));
}

TEST(LegalMoves, APromotionIsFourMoves) {
  const ChessPosition pos = PositionFrom("WK a1 WP e7 BK h8 BR d8", true);
  int push = 0;
  int capture = 0;
  // The four moves to one square differ in the promotion piece alone, so from and to are enough to
  // count them: e7 (75) to e8 (85), and e7 to d8 (84) taking the rook.
  for (const ChessMove& m : LegalMoves(pos)) {
    if (m.From == 75 && m.To == 85) ++push;
    if (m.From == 75 && m.To == 84) {
      ++capture;
      EXPECT_EQ(m.Captured, Code("BR"));
    }
  }
  EXPECT_EQ(push, 4);
  EXPECT_EQ(capture, 4);
  const ChessPosition after = AfterMove(pos, Find(pos, "e7d8n"));
  EXPECT_EQ(after.Board[84], Code("WN"));
}

TEST(LegalMoves, CastlingMovesTheRook) {
  const ChessPosition pos = PositionFrom("WK e1 WR a1 WR h1 BK e8 BR a8 BR h8", true);
  ChessPosition after = AfterMove(pos, Find(pos, "e1g1"));
  EXPECT_EQ(after.Board[16], Code("WR"));
  EXPECT_EQ(after.Board[18], kEmpty);
  EXPECT_FALSE(after.WhiteQueenSide);
  // Played from the position just returned, so the turn must have passed to Black and Black's
  // rights must have outlived White's castling.
  after = AfterMove(after, Find(after, "e8c8"));
  EXPECT_EQ(after.Board[84], Code("BR"));
  EXPECT_EQ(after.Board[81], kEmpty);
  EXPECT_EQ(after.Board[83], Code("BK"));
}

// A move as the board records it, against the position it is played in.
struct RecordedCase {
  const char* name;
  const char* pieces;  // a set-up position, White to move; or
  const char* before;  // moves from the opening position
  NodeRecord node;
  const char* reason;  // "" when legal
};

NodeRecord Rec(int from, int to, Code material = Code("MT"), Code special = Code("RM")) {
  NodeRecord n;
  n.FromSquare = static_cast<int16_t>(from);
  n.ToSquare = static_cast<int16_t>(to);
  n.Material = material;
  n.Special = special;
  return n;
}

TEST(CheckRecordedMove, NamesWhyStandardChessRefusesAMove) {
  const Code ck("CK");
  // Rec(15, 14) is e1 to d1, which the rook on d5 covers; Rec(12, 34) is b1 to d3, no knight's
  // move; 19 would be a ninth file. In the last row Black's pawn goes from e4 (45) to d3 (34), but
  // White's last move was the knight's, so en passant is over.
  const RecordedCase cases[] = {
      {"ordinary", nullptr, "", Rec(25, 45), ""},
      {"capture", nullptr, "e2e4 d7d5", Rec(45, 54, Code("BP")), ""},
      {"castling", nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", Rec(15, 17, Code("MT"), ck), ""},
      {"en passant", nullptr, "e2e4 a7a6 e4e5 d7d5", Rec(55, 64, Code("BP"), Code("EP")), ""},
      {"promotion", "WK e1 WP a7 BK e8", nullptr, Rec(71, 81, Code("MT"), Code("PN")), ""},
      {"through check", "WK e1 WR h1 BK e8 BR f5", nullptr, Rec(15, 17, Code("MT"), ck),
       "castles through check"},
      {"into check", "WK e1 WR h1 BK e8 BB c5", nullptr, Rec(15, 17, Code("MT"), ck), "castles into check"},
      {"out of check", "WK e1 WR h1 BK e8 BR e5", nullptr, Rec(15, 17, Code("MT"), ck),
       "castles out of check"},
      {"after the king moved", nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1f1 f8c5 f1e1 d7d6",
       Rec(15, 17, Code("MT"), ck), "castles after the king or the rook has moved"},
      {"ignores check", nullptr, "e2e4 e7e5 d2d3 f8b4", Rec(22, 32), "leaves its own king in check"},
      {"king into check", "WK e1 BK e8 BR d5", nullptr, Rec(15, 14), "leaves its own king in check"},
      {"takes the king", "WK e1 WQ e4 BK e8", nullptr, Rec(45, 85, Code("BK")), "takes the king"},
      {"not a piece's move", nullptr, "", Rec(12, 34), "is not a move of that piece"},
      {"empty square", nullptr, "", Rec(35, 45), "starts from a square without a piece of the side to move"},
      {"off the board", nullptr, "", Rec(19, 45), "names a square off the board"},
      {"wrong material", nullptr, "e2e4 d7d5", Rec(45, 54, Code("BN")),
       "does not match what the record says it did"},
      {"promotion missing", "WK e1 WP a7 BK e8", nullptr, Rec(71, 81),
       "reaches the last rank without promoting"},
      // Older boards took en passant after any move from rank 2 to rank 4
      // beside the pawn, a knight's too.
      {"pawn onto empty square", nullptr, "d2d4 e7e5 b1d2 e5e4 d2c4", Rec(45, 34),
       "is a pawn capture onto an empty square"},
  };
  for (const RecordedCase& c : cases) {
    // A row sets exactly one of pieces and before. An empty before still means the opening
    // position, so pieces decides.
    const ChessPosition pos =
        c.pieces != nullptr ? PositionFrom(c.pieces, true) : Play(StartPosition(), c.before);
    ChessMove out;
    EXPECT_EQ(CheckRecordedMove(pos, c.node, out), c.reason) << c.name;
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(out.From, c.node.FromSquare) << c.name;
      EXPECT_EQ(out.Special, c.node.Special) << c.name;
    }
  }
}

TEST(SquareNames, RoundTrip) {
  EXPECT_EQ(SquareName(11), "a1");
  EXPECT_EQ(SquareName(88), "h8");
  // e is the fifth file, so e4 gives 4 * 10 + 5 = 45. File i and rank 9 lie just past the edge and
  // give 0.
  EXPECT_EQ(ParseSquareName('e', '4'), 45);
  EXPECT_EQ(ParseSquareName('i', '4'), 0);
  EXPECT_EQ(ParseSquareName('a', '9'), 0);
}

}  // namespace
}  // namespace gambitry::pgn
