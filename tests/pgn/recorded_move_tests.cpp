// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "pgn/recorded_move.h"
#include "pgn_test_support.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "rules/notation.h"

namespace gambitry::pgn {
namespace {

using testing::Find;
using testing::Play;
using testing::PositionFrom;

// The model's moves on positions made of the record's cells, and their
// Special and Material as the record writes them.

bool Has(const chess::Position& pos, std::string_view move) {
  return Find(pos, move).has_value();
}

chess::Position Start() {
  return chess::Position::Start();
}

TEST(LegalMoves, OpeningPositionHasTwentyMovesAndNoCheck) {
  const chess::Position pos = PositionOfCells(OpeningPosition(), true);
  chess::MoveList legal;
  pos.LegalMoves(legal);
  EXPECT_EQ(legal.size(), 20);
  EXPECT_FALSE(pos.InCheck());
}

TEST(LegalMoves, CastlingFollowsStandardChess) {
  struct Case {
    const char* name;
    const char* pieces;
    bool king_side;
    bool queen_side;
  };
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
    const chess::Position pos = PositionFrom(c.pieces, true);
    EXPECT_EQ(Has(pos, "e1g1"), c.king_side) << c.name;
    EXPECT_EQ(Has(pos, "e1c1"), c.queen_side) << c.name;
  }
}

TEST(LegalMoves, CastlingRightsGoWithKingOrRookMoves) {
  // The king goes out and back: the board allows castling again, chess not.
  chess::Position pos = Play(Start(), "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1f1 f8c5 f1e1 d7d6");
  EXPECT_FALSE(Has(pos, "e1g1"));
  pos = Play(Start(), "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 h1g1 f8c5 g1h1 d7d6");
  EXPECT_FALSE(Has(pos, "e1g1"));
  pos = Play(Start(), "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 b1c3 d7d6");
  EXPECT_TRUE(Has(pos, "e1g1"));
  // A rook taken on its corner takes the castling on that side with it.
  pos = Play(Start(), "h2h4 g7g5 h4g5 h7h6 g5h6 h8h6 a2a3 h6h1");
  EXPECT_EQ(pos.CastlingRights() & chess::kWhiteKingSide, 0);
  EXPECT_NE(pos.CastlingRights() & chess::kWhiteQueenSide, 0);
}

TEST(LegalMoves, EnPassantOnlyRightAfterTheTwoSquareAdvance) {
  chess::Position pos = Play(Start(), "e2e4 a7a6 e4e5 d7d5");
  const std::optional<chess::Move> ep = Find(pos, "e5d6");
  ASSERT_TRUE(ep.has_value());
  EXPECT_EQ(SpecialOf(*ep), Code("EP"));
  EXPECT_EQ(MaterialOf(pos, *ep), Code("BP"));
  const chess::Position after = pos.Play(*ep);
  EXPECT_EQ(CodeAt(after, 54), kEmpty);
  EXPECT_EQ(CodeAt(after, 64), Code("WP"));
  // One move later the chance is gone.
  EXPECT_FALSE(Has(Play(pos, "a2a3 a6a5"), "e5d6"));
  // Two single steps are no two-square advance.
  EXPECT_FALSE(Has(Play(Start(), "e2e4 d7d6 e4e5 d6d5"), "e5d6"));
}

TEST(LegalMoves, NothingLeavesTheOwnKingAttacked) {
  // The knight on e2 is pinned by the rook on e8; the king may not step
  // onto the rook's file nor take the protected bishop.
  const chess::Position pos = PositionFrom("WK e1 WN e2 BR e8 BK a8 BB d2 BN b3", true);
  chess::MoveList legal;
  pos.LegalMoves(legal);
  for (const chess::Move& m : legal) EXPECT_NE(m.from, Index64(25)) << chess::ToUci(m);
  EXPECT_FALSE(Has(pos, "e1d2"));
  EXPECT_TRUE(Has(pos, "e1f2"));
  // No move ever takes a king.
  const chess::Position exposed = PositionFrom("WK e1 WQ e4 BK e8", true);
  EXPECT_FALSE(Has(exposed, "e4e8"));
}

TEST(LegalMoves, APromotionIsFourMoves) {
  const chess::Position pos = PositionFrom("WK a1 WP e7 BK h8 BR d8", true);
  int push = 0;
  int capture = 0;
  chess::MoveList legal;
  pos.LegalMoves(legal);
  for (const chess::Move& m : legal) {
    if (m.from == Index64(75) && m.to == Index64(85)) ++push;
    if (m.from == Index64(75) && m.to == Index64(84)) {
      ++capture;
      EXPECT_EQ(MaterialOf(pos, m), Code("BR"));
    }
  }
  EXPECT_EQ(push, 4);
  EXPECT_EQ(capture, 4);
  const std::optional<chess::Move> knight = Find(pos, "e7d8n");
  ASSERT_TRUE(knight.has_value());
  EXPECT_EQ(SpecialOf(*knight), Code("PN"));
  EXPECT_EQ(CodeAt(pos.Play(*knight), 84), Code("WN"));
}

TEST(LegalMoves, CastlingMovesTheRook) {
  const chess::Position pos = PositionFrom("WK e1 WR a1 WR h1 BK e8 BR a8 BR h8", true);
  const std::optional<chess::Move> short_castling = Find(pos, "e1g1");
  ASSERT_TRUE(short_castling.has_value());
  EXPECT_EQ(SpecialOf(*short_castling), Code("CK"));
  chess::Position after = pos.Play(*short_castling);
  EXPECT_EQ(CodeAt(after, 16), Code("WR"));
  EXPECT_EQ(CodeAt(after, 18), kEmpty);
  EXPECT_EQ(after.CastlingRights() & chess::kWhiteQueenSide, 0);
  const std::optional<chess::Move> long_castling = Find(after, "e8c8");
  ASSERT_TRUE(long_castling.has_value());
  EXPECT_EQ(SpecialOf(*long_castling), Code("CQ"));
  after = after.Play(*long_castling);
  EXPECT_EQ(CodeAt(after, 84), Code("BR"));
  EXPECT_EQ(CodeAt(after, 81), kEmpty);
  EXPECT_EQ(CodeAt(after, 83), Code("BK"));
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
    const chess::Position pos = c.pieces != nullptr ? PositionFrom(c.pieces, true) : Play(Start(), c.before);
    chess::Move out;
    EXPECT_EQ(CheckRecordedMove(pos, c.node, out), c.reason) << c.name;
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(SquareOf64(out.from), c.node.FromSquare) << c.name;
      EXPECT_EQ(SpecialOf(out), c.node.Special) << c.name;
    }
  }
}

TEST(SquareNames, RoundTrip) {
  EXPECT_EQ(SquareName(11), "a1");
  EXPECT_EQ(SquareName(88), "h8");
  EXPECT_EQ(ParseSquareName('e', '4'), 45);
  EXPECT_EQ(ParseSquareName('i', '4'), 0);
  EXPECT_EQ(ParseSquareName('a', '9'), 0);
}

}  // namespace
}  // namespace gambitry::pgn
