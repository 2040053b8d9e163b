// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "pgn/san.h"
#include "pgn_test_support.h"
#include "rules/notation.h"

namespace gambitry::pgn {
namespace {

using testing::Find;
using testing::Play;
using testing::PositionFrom;

// Checks move notation in both directions on fixed positions. ToSan's text is compared with
// written-out strings, then ParseSan has to turn that text, and looser spellings of it, back into
// the same move, or give the expected reason why it cannot. A position comes either from a list of
// pieces or from moves played from the opening, and the expected moves are named by their squares
// and looked up with Find. ParseSan returns its reason as text, so an empty string means the move
// was read.
struct SanCase {
  const char* name;
  const char* pieces;  // set-up position (side below), or
  const char* before;  // moves from the opening position
  // Counts only with pieces; in a row that plays moves, the side to move follows from them, so
  // "e2e4 d7d5 e4d5" leaves Black to move whatever stands here.
  bool white;
  const char* move;
  const char* san;
};

// One of the two strings has to be set: before is read only when pieces is null.
chess::Position PositionOf(const SanCase& c) {
  return c.pieces != nullptr ? PositionFrom(c.pieces, c.white) : Play(chess::Position::Start(), c.before);
}

TEST(ToSan, WritesStandardAlgebraicNotation) {
  // The disambiguation rows go from least to most: Nbd2 needs the file, R1a3 the rank because both
  // rooks stand on the a-file. For Qa1b2 the queen on a3 shares the file and the one on c1 the
  // rank, so neither alone is enough. A pinned knight cannot move, so it is no rival.
  const SanCase cases[] = {
      {"pawn push", nullptr, "", true, "e2e4", "e4"},
      {"knight", nullptr, "", true, "g1f3", "Nf3"},
      {"pawn capture", nullptr, "e2e4 d7d5", true, "e4d5", "exd5"},
      {"piece capture", nullptr, "e2e4 d7d5 e4d5 d8d5", true, "b1c3", "Nc3"},
      {"queen takes", nullptr, "e2e4 d7d5 e4d5", false, "d8d5", "Qxd5"},
      {"file", "WK h1 WN b1 WN f3 BK h8", nullptr, true, "b1d2", "Nbd2"},
      {"rank", "WK h1 WR a1 WR a5 BK h8", nullptr, true, "a1a3", "R1a3"},
      {"file and rank", "WK h8 WQ a1 WQ a3 WQ c1 BK f5", nullptr, true, "a1b2", "Qa1b2"},
      {"pinned rival needs none", "WK e1 WN c3 WN g1 BK h8 BB b4", nullptr, true, "g1e2", "Ne2"},
      {"short castling", "WK e1 WR h1 BK e8", nullptr, true, "e1g1", "O-O"},
      {"long castling with check", "WK e1 WR a1 BK d8", nullptr, true, "e1c1", "O-O-O+"},
      {"black long castling", "WK e1 BK e8 BR a8", nullptr, false, "e8c8", "O-O-O"},
      {"en passant", nullptr, "e2e4 a7a6 e4e5 d7d5", true, "e5d6", "exd6"},
      {"promotion", "WK a1 WP e7 BK h7", nullptr, true, "e7e8q", "e8=Q"},
      {"underpromotion with capture", "WK a1 WP e7 BK g7 BR d8", nullptr, true, "e7d8n", "exd8=N"},
      {"promotion with check", "WK a1 WP e7 BK h8", nullptr, true, "e7e8r", "e8=R+"},
      {"black promotion", "WK a8 BK h1 BP b2", nullptr, false, "b2b1b", "b1=B"},
      {"check", nullptr, "e2e4 f7f6", true, "d1h5", "Qh5+"},
      {"mate", nullptr, "f2f3 e7e5 g2g4", false, "d8h4", "Qh4#"},
      {"mate by castling", "WK e1 WR h1 BK f8 BR e8 BR g8 BP e7 BP g7", nullptr, true, "e1g1", "O-O#"},
  };
  for (const SanCase& c : cases) {
    const chess::Position pos = PositionOf(c);
    const std::optional<chess::Move> m = Find(pos, c.move);
    // Has to stop the test here, because the next line dereferences the optional.
    ASSERT_TRUE(m.has_value()) << c.name;
    EXPECT_EQ(chess::ToSan(pos, *m), c.san) << c.name;
  }
}

TEST(ParseSan, ReadsEveryMoveItWrites) {
  // The opening position, one where White can castle short, and one where e5d6 is possible en
  // passant.
  const char* games[] = {"", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", "e2e4 a7a6 e4e5 d7d5"};
  for (const char* before : games) {
    const chess::Position pos = Play(chess::Position::Start(), before);
    chess::MoveList legal;
    pos.LegalMoves(legal);
    for (const chess::Move& m : legal) {
      chess::Move back;
      const std::string san = chess::ToSan(pos, m);
      EXPECT_EQ(ParseSan(pos, san, back), "") << san;
      EXPECT_EQ(back, m) << san;
    }
  }
  // The pawn can push to e8 or take on d8 or f8, each with four pieces to choose from, so twelve
  // promotions have to read back as different moves.
  const chess::Position promo = PositionFrom("WK a1 WP e7 BK h7 BR d8 BN f8", true);
  chess::MoveList legal;
  promo.LegalMoves(legal);
  for (const chess::Move& m : legal) {
    chess::Move back;
    const std::string san = chess::ToSan(promo, m);
    EXPECT_EQ(ParseSan(promo, san, back), "") << san;
    EXPECT_EQ(back, m) << san;
  }
}

TEST(ParseSan, AcceptsCommonLooseForms) {
  struct Case {
    const char* pieces;
    const char* before;
    bool white;
    const char* text;
    const char* move;
  };
  // Check signs and marks are not held against the position: "O-O+?!" is read although castling
  // gives no check here. A capture may lack its sign, as in "Qd5".
  const Case cases[] = {
      {nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", true, "0-0", "e1g1"},
      {nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", true, "O-O+?!", "e1g1"},
      {nullptr, "", true, "Nf3!", "g1f3"},
      {nullptr, "", true, "Ng1f3", "g1f3"},
      {nullptr, "", true, "Ng1-f3", "g1f3"},
      {nullptr, "", true, "e2-e4", "e2e4"},
      {nullptr, "", true, "Pe4", "e2e4"},
      {nullptr, "e2e4 d7d5", true, "ed5", "e4d5"},
      {nullptr, "e2e4 d7d5", true, "e4:d5", "e4d5"},
      {nullptr, "e2e4 d7d5 e4d5", false, "Qd5", "d8d5"},
      {nullptr, "e2e4 a7a6 e4e5 d7d5", true, "exd6e.p.", "e5d6"},
      {"WK a1 WP e7 BK h7", nullptr, true, "e8Q", "e7e8q"},
      {"WK a1 WP e7 BK h7", nullptr, true, "e8=n", "e7e8n"},
      {"WK a1 WP e7 BK h7", nullptr, true, "e7e8r", "e7e8r"},
  };
  for (const Case& c : cases) {
    const chess::Position pos =
        c.pieces != nullptr ? PositionFrom(c.pieces, c.white) : Play(chess::Position::Start(), c.before);
    chess::Move m;
    EXPECT_EQ(ParseSan(pos, c.text, m), "") << c.text;
    // Find gives an optional, and an empty one equals no move, so a wrong square name in a row
    // fails here too.
    EXPECT_EQ(m, Find(pos, c.move)) << c.text;
  }
}

TEST(ParseSan, SaysWhyAMoveCannotBeRead) {
  struct Case {
    const char* pieces;
    const char* text;
    const char* reason;
  };
  // "is not a move" is for text that fits no move at all, such as a king as promotion piece or a
  // rank 9; "is not a legal move here" is for well-formed text that no legal move matches. The
  // knights on b1 and f3 both reach d2, so "Nd2" is ambiguous, while either the file or the rank
  // settles it.
  const Case cases[] = {
      {"WK h1 WN b1 WN f3 BK h8", "Nd2", "is ambiguous here"},
      {"WK h1 WN b1 WN f3 BK h8", "Nbd2", ""},
      {"WK h1 WN b1 WN f3 BK h8", "N1d2", ""},
      {"WK h1 WN b1 WN f3 BK h8", "Ne5", ""},
      {"WK h1 WN b1 WN f3 BK h8", "Ne6", "is not a legal move here"},
      {"WK h1 WN b1 WN f3 BK h8", "Kg3", "is not a legal move here"},
      {"WK h1 WN b1 WN f3 BK h8", "O-O", "is not a legal move here"},
      {"WK a1 WP e7 BK h7", "e8", "needs a promotion piece"},
      {"WK a1 WP e7 BK h7", "e8=K", "is not a move"},
      {"WK a1 WP e7 BK h7", "Qh9", "is not a move"},
      {"WK a1 WP e7 BK h7", "xyz", "is not a move"},
      {"WK a1 WP e7 BK h7", "--", "is a null move, which the record cannot hold"},
      {"WK a1 WP e7 BK h7", "Z0", "is a null move, which the record cannot hold"},
      {"WK a1 WP e7 BK h7", "e6=Q", "is not a legal move here"},
  };
  for (const Case& c : cases) {
    const chess::Position pos = PositionFrom(c.pieces, true);
    chess::Move m;
    EXPECT_EQ(ParseSan(pos, c.text, m), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace gambitry::pgn
