// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/cell_moves.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "rules/zobrist.h"

namespace gambitry::chess {
namespace {

// The text of the standard opening, used both as input and as the exact output expected from the
// position built in code.
constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// A well-known move generator test position, rich in captures, pins and castling on both wings for
// both sides. White has 48 legal moves.
constexpr const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Reads a FEN that the test expects to be good. The check does not end the function, since a gtest
// assertion that returns cannot be used where a value is returned. After a failure the caller gets
// the default position, as a refused FEN writes nothing.
Position Fen(const std::string& fen) {
  Position pos;
  const std::string error = Position::FromFen(fen, pos);
  EXPECT_EQ(error, "") << fen;
  return pos;
}

// Plays SAN moves in order; fails the test on the first it cannot read.
Position After(Position pos, const std::vector<std::string>& moves) {
  // Each text is read against the position the earlier moves have led to, so the same "Nf3" or
  // "Nc3" is resolved for whichever side is then to move. The position is the function's own copy,
  // and the caller's stays as it was.
  for (const std::string& san : moves) {
    Move m;
    const std::string error = FromSan(pos, san, m);
    EXPECT_EQ(error, "") << san;
    pos = pos.Play(m);
  }
  return pos;
}

// The counts begin at depth 1, so the number for a depth stands at index depth minus one.
struct PerftCase {
  const char* name;
  const char* fen;
  std::vector<uint64_t> nodes;  // depth 1, 2, ...
};

// The number of move sequences of a given length shows a missing or surplus move anywhere in the
// tree. Going up one depth at a time helps to find an error: the first depth that fails tells how
// many plies down to look.
TEST(Perft, CountsTheLeavesOfTheKnownPositions) {
  // Position 4 appears twice, once with colours and ranks swapped, and must give the same 6, 264
  // and 9467. A rule that works for one side only would break one of the two.
  const PerftCase cases[] = {
      {"start", kStartFen, {20, 400, 8902, 197281}},
      {"kiwipete", kKiwipete, {48, 2039, 97862}},
      {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238}},
      {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467}},
      {"position 4 mirrored",
       "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
       {6, 264, 9467}},
      {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379}},
      {"position 6",
       "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
       {46, 2079, 89890}},
  };
  for (const PerftCase& c : cases) {
    const Position pos = Fen(c.fen);
    for (size_t depth = 1; depth <= c.nodes.size(); ++depth) {
      EXPECT_EQ(Perft(pos, static_cast<int>(depth)), c.nodes[depth - 1]) << c.name << " depth " << depth;
    }
  }
}

TEST(Fen, RoundTripsWhatItReads) {
  // These texts are already in standard form, so what is written must equal what was read,
  // character for character. They cover en passant squares for both sides, a partial set of
  // castling rights and clocks other than the usual 0 and 1.
  for (const char* fen : {kStartFen, kKiwipete, "8/8/8/3pP3/8/8/8/k6K w - d6 0 3",
                          "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 12 40", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 99 100"}) {
    EXPECT_EQ(Fen(fen).ToFen(), fen);
  }
  EXPECT_EQ(Position::Start().ToFen(), kStartFen);
}

TEST(Fen, NamesTheFieldThatIsWrong) {
  // Ranks are read from the eighth down, so a fault in the first group is reported for rank 8 and
  // one in the last for rank 1. The group "p8" makes 1+8=9 squares and is too long, while "44" is
  // refused although it adds up to 8.
  const std::pair<const char*, const char*> cases[] = {
      {"", "FEN has 0 fields, not four to six"},
      {"8/8/8/8/8/8/8/8", "FEN has 1 field, not four to six"},
      {"8/8/8/8/8/8/8/8 w - - 0 1 x", "FEN has more than six fields"},
      {"8/8/8/8/8/8/8 w - - 0 1", "placement: 7 ranks, not 8"},
      {"8/8/8/8/8/8/8/8/8 w - - 0 1", "placement: more than 8 ranks"},
      {"7/8/8/8/8/8/8/8 w - - 0 1", "placement: rank 8 has 7 squares, not 8"},
      {"8/8/8/8/8/8/8/p8 w - - 0 1", "placement: rank 1 has more than 8 squares"},
      {"8/8/8/8/8/8/8/44 w - - 0 1", "placement: two digits in a row in rank 1"},
      {"8/8/8/8/8/8/8/7x w - - 0 1", "placement: 'x' is not a piece letter"},
      {"8/8/8/8/8/8/8/8 W - - 0 1", "side to move: 'W' is neither w nor b"},
      {"8/8/8/8/8/8/8/8 w KX - 0 1", "castling: 'X' is not one of K, Q, k, q"},
      {"8/8/8/8/8/8/8/8 w - e9 0 1", "en passant: 'e9' is not a square"},
      {"8/8/8/8/8/8/8/8 w - e3 0 1", "en passant: 'e3' is not on rank 6 with White to move"},
      {"8/8/8/8/8/8/8/8 b - e6 0 1", "en passant: 'e6' is not on rank 3 with Black to move"},
      {"8/8/8/8/8/8/8/8 w - - -1 1", "half-move clock: '-1' is not a number"},
      {"8/8/8/8/8/8/8/8 w -", "FEN has 3 fields, not four to six"},
      {"8/8/8/8/8/8/8/8 w Bk - 0 1",
       "castling: 'B' names a rook off the corner, which standard chess does not castle with"},
      {"8/8/8/8/8/8/8/8 w - - 0 1x", "move number: '1x' is not a number"},
      {"8/8/8/8/8/8/8/8 w - - 1234567890 1", "half-move clock: '1234567890' is not a number"},
  };
  for (const auto& [fen, message] : cases) {
    // Starting from the opening rather than an empty position makes a half-finished write visible,
    // whichever field the reader stopped at.
    Position pos = Position::Start();
    EXPECT_EQ(Position::FromFen(fen, pos), message) << fen;
    EXPECT_EQ(pos, Position::Start()) << "a bad FEN leaves the position as it was: " << fen;
  }
}

// What the common readers take, read as they read it and written back in
// the standard form.
TEST(Fen, ReadsLenientlyWhereTheMeaningIsPlain) {
  // The left text is read and the right one is what comes back. Castling letters may come in any
  // order, repeated, or as the files of the corner rooks: "Ah" becomes "Qk". A move number of 0 is
  // written as 1, missing clocks become 0 and 1, and runs of blanks or tabs separate fields like
  // one space.
  const std::pair<const char*, const char*> cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 3 0", "4k3/8/8/8/8/8/8/4K3 b - - 3 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w kK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kk - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Ah - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KKq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3  w   -  -  5   9", "4k3/8/8/8/8/8/8/4K3 w - - 5 9"},
      {"  4k3/8/8/8/8/8/8/4K3 w - - 0 1  ", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3\tb - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 7", "4k3/8/8/8/8/8/8/4K3 b - - 7 1"},
  };
  for (const auto& [fen, standard] : cases) EXPECT_EQ(Fen(fen).ToFen(), standard) << fen;
}

// More than 256 moves for a side: refused as a set-up, and a board never
// checked (as a damaged file's) still lists moves within the list.
TEST(MoveList, NoPositionReachesPastTheList) {
  // Eleven white queens are ten more than a side begins with, so ten must come from pawns. Four
  // pawns are still on the board and only four are missing, which cannot account for them.
  const char* eleven_queens = "7k/6p1/QQQQQ3/8/QQQQQ3/8/PPPP4/Q3K3 w - - 0 1";
  EXPECT_EQ(Fen(eleven_queens).Validate(), "White has more promoted pieces (10) than missing pawns (4)");
  // The most a checked position can give: nine queens and the other pieces.
  const Position most = Fen("QQQQQQQQ/pppppppp/8/8/7k/8/Q7/RRBBNNK1 w - - 0 1");
  // Eight promoted queens match the eight missing white pawns exactly, so this set-up is just
  // within the rule.
  EXPECT_EQ(most.Validate(), "");
  MoveList moves;
  most.LegalMoves(moves);
  // The lower bound makes sure that moves were generated at all, since an empty list would pass
  // the upper bound too.
  EXPECT_GT(moves.size(), 0);
  EXPECT_LE(moves.size(), kMostMoves);
  // Queens where no game puts them (no kings, no check asked): more moves
  // than any legal position has, all listed.
  Fen("2QQ1QQ1/QQ5Q/Q6Q/4Q3/Q6Q/Q6Q/Q6Q/1QQQQQQ1 w - - 0 1").LegalMoves(moves);
  // Passing 256 shows that neither the list nor its count ends at that number. The upper bound
  // still has to hold for a board that no validation has seen.
  EXPECT_GT(moves.size(), 256);
  EXPECT_LE(moves.size(), kMostMoves);
}

// Every text here can be read as a FEN; what is judged is whether play can start from it. An empty
// message accepts the position.
TEST(Validate, NamesWhatASetUpPositionLacks) {
  // An en passant square needs the pawn that passed it on the next square and its home square
  // empty: a pawn on d5 alone allows d6, one on d5 with another on d7 does not. No enemy pawn able
  // to take is asked for. Of the rights "kq" with a rook only on a8, the message names k, the one
  // that lacks its rook.
  const std::pair<const char*, const char*> cases[] = {
      {kStartFen, ""},
      {kKiwipete, ""},
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", "Black has no king"},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", "White has no king"},
      {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "White has more than one king"},
      {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "a White pawn stands on a1, on the first rank"},
      {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a Black pawn stands on a8, on the last rank"},
      {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "Black is in check with White to move"},
      {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1", "castling right Q without the king on e1 and the rook on a1"},
      {"4k3/8/8/8/8/8/8/3K3R w K - 0 1", "castling right K without the king on e1 and the rook on h1"},
      {"r3k3/8/8/8/8/8/8/4K3 w kq - 0 1", "castling right k without the king on e8 and the rook on h8"},
      {"4k3/8/8/8/8/8/8/4K3 w - d6 0 1", "en passant square d6 without the pawn that just passed it"},
      {"4k3/3p4/8/3p4/8/8/8/4K3 w - d6 0 1", "en passant square d6 without the pawn that just passed it"},
      {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", ""},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", ""},
  };
  for (const auto& [fen, message] : cases) EXPECT_EQ(Fen(fen).Validate(), message) << fen;
}

TEST(Position, CheckMateAndStalemate) {
  struct Case {
    const char* fen;
    bool check, mate, stalemate;
  };
  // The cases are neither check nor mate, mate with check, no move without check, and check with a
  // way out.
  const Case cases[] = {
      {kStartFen, false, false, false},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, true, false},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, false, true},
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", true, false, false},
  };
  for (const Case& c : cases) {
    const Position pos = Fen(c.fen);
    // All three questions are asked of every position, so an answer that mixes up mate and
    // stalemate fails even where the tested one looks right.
    EXPECT_EQ(pos.InCheck(), c.check) << c.fen;
    EXPECT_EQ(pos.IsCheckmate(), c.mate) << c.fen;
    EXPECT_EQ(pos.IsStalemate(), c.stalemate) << c.fen;
  }
}

TEST(Position, NoMoveTakesAKing) {
  // Black is in check with White to move: not a set-up position, and the
  // queen's capture of the king is not offered.
  const Position pos = Fen("4k3/8/8/8/4Q3/8/8/4K3 w - - 0 1");
  // The moves are compared by their text, so the test does not depend on how a move is stored.
  MoveList moves;
  pos.LegalMoves(moves);
  for (const Move& m : moves) EXPECT_NE(ToUci(m), "e4e8");
  // An empty list would pass the loop above without testing anything.
  EXPECT_GT(moves.size(), 0);
}

TEST(Position, PlayKeepsRightsEnPassantAndClocks) {
  // White's king has moved, which ends both of White's rights, while Black's knight went out and
  // back and leaves kq. The last move is a pawn's, so the half-move clock is 0. The square d6 is
  // recorded although the pawn on e4 cannot take there.
  const Position pos = After(Position::Start(), {"e4", "Nf6", "Ke2", "Ng8", "Nf3", "d5"});
  EXPECT_EQ(pos.ToFen(), "rnbqkbnr/ppp1pppp/8/3p4/4P3/5N2/PPPPKPPP/RNBQ1B1R w kq d6 0 4");
  // One castling ends both of White's rights and counts as a quiet move, so the clock goes from 0
  // to 1. The move number stays 1 until Black has played.
  const Position castled = After(Fen(kKiwipete), {"O-O-O"});
  EXPECT_EQ(castled.ToFen(), "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/2KR3R b kq - 1 1");
  // The rook leaving a1 ends White's queen side, the rook taken on a8
  // Black's.
  const Position rook_taken = After(Fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), {"Rxa8+"});
  EXPECT_EQ(rook_taken.CastlingRights(), kWhiteKingSide | kBlackKingSide);
  // The black pawn on d5 disappears although the move ends on d6, and the en passant square lasts
  // for one move only.
  const Position passant = After(Fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), {"exd6"});
  EXPECT_EQ(passant.ToFen(), "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1");
}

TEST(Position, CellsRoundTrip) {
  const BoardCells opening = OpeningPosition();
  // Cells hold nothing but placement, so the side comes from the second argument. The rights are
  // empty even with kings and rooks at home, and a caller that needs them has to set them.
  const Position pos = PositionOfCells(opening, true);
  EXPECT_EQ(CellsOf(pos), opening);
  EXPECT_EQ(pos.ToFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
}

// A move of the model in the record's codes and back is the same move:
// every legal move two plies deep from positions with castling, en passant
// and promotions, each played both ways to the same position.
TEST(CellMoves, RecordedMovesPlayAsTheModelsOwn) {
  // Counts the moves whose code differs from the plain "RM", to show at the end that the special
  // kinds were really exercised.
  int specials = 0;
  for (const char* fen : {kKiwipete, "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
                          "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"}) {
    const Position start = Fen(fen);
    MoveList first;
    start.LegalMoves(first);
    // The start and every position one move later; the moves of each are then tested, which gives
    // the two plies.
    std::vector<Position> positions{start};
    for (const Move& m : first) positions.push_back(start.Play(m));
    for (const Position& pos : positions) {
      MoveList moves;
      pos.LegalMoves(moves);
      for (const Move& m : moves) {
        const Code special = SpecialOf(m);
        specials += special == Code("RM") ? 0 : 1;
        // Rebuilds the move from what a record stores: two squares and the special code. The
        // position is needed too, since the squares alone do not tell a capture from a quiet move.
        const Move back = MoveOfRecord(pos, SquareOf64(m.from), SquareOf64(m.to), special);
        // The positions after the move are compared, including rights, en passant square and
        // clocks, so any difference that matters in play is caught.
        EXPECT_EQ(pos.Play(back), pos.Play(m)) << pos.ToFen() << " " << ToUci(m);
        const bool takes = m.IsCapture();
        // The material taken must be non-empty exactly for captures. En passant is the telling
        // case, as its target square is empty while a pawn is still taken.
        EXPECT_EQ(MaterialOf(pos, m) != kEmpty, takes) << pos.ToFen() << " " << ToUci(m);
      }
    }
  }
  // Guards against a conversion that calls every move plain, or a set of positions that no longer
  // reaches castling, en passant and promotion often enough.
  EXPECT_GT(specials, 100);
}

TEST(CellMoves, CastlingRightsOfTheStartBothWays) {
  // Four independent rights give 16 combinations, and all are tried.
  for (uint8_t rights = 0; rights < 16; ++rights) {
    GameStart start;
    SetCastlingRights(start, rights);
    EXPECT_EQ(CastlingRightsOf(start), rights);
    // The round trip alone would pass if both directions swapped the same two fields. Checking
    // single fields against their bits rules that out for White's king side and Black's queen
    // side.
    EXPECT_EQ(start.WhiteKingSide != 0, (rights & kWhiteKingSide) != 0);
    EXPECT_EQ(start.BlackQueenSide != 0, (rights & kBlackQueenSide) != 0);
  }
}

TEST(Notation, WritesSan) {
  struct Case {
    const char* fen;
    const char* uci;
    const char* san;
  };
  // A file letter is used where it is enough, as in "Rad1+" for rooks on a1 and f1. Rooks on a1
  // and a4 share the file, so the rank decides in "R1a3". The queen on a4 shares its file with a2
  // and its rank with c4, and all three reach b3, so "Qa4b3" needs both.
  const Case cases[] = {
      {kStartFen, "g1f3", "Nf3"},
      {kKiwipete, "e1c1", "O-O-O"},
      {kKiwipete, "e1g1", "O-O"},
      {kKiwipete, "d5e6", "dxe6"},
      {kKiwipete, "e2a6", "Bxa6"},
      {kKiwipete, "c3b1", "Nb1"},
      {kKiwipete, "e5g6", "Nxg6"},
      {"3k4/8/8/8/8/8/8/R4RK1 w - - 0 1", "a1d1", "Rad1+"},
      {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/8/Q1Q5/8/Q7/4K3 w - - 0 1", "a4b3", "Qa4b3"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "b8=Q+"},
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1h8", "Rh8#"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
  };
  for (const Case& c : cases) {
    const Position pos = Fen(c.fen);
    Move m;
    // Stops the test on failure, because the checks below would otherwise work on a move that was
    // never filled in.
    ASSERT_EQ(FromUci(pos, c.uci, m), "") << c.uci;
    EXPECT_EQ(ToSan(pos, m), c.san) << c.fen;
    EXPECT_EQ(ToUci(m), c.uci);
    Move read;
    ASSERT_EQ(FromSan(pos, c.san, read), "") << c.san;
    // The whole move is compared and not just its squares, so both readers have to set the same
    // flags and promotion.
    EXPECT_EQ(read, m) << c.san;
  }
}

TEST(Notation, ReadsTheUsualVariantsAndRefusesTheRest) {
  // Zeros may stand for the letter O. Check, capture and comment marks may be missing or extra,
  // and a pawn may be named by P or by its starting square. Each form must still lead to one legal
  // move.
  const std::pair<const char*, const char*> read[] = {
      {"0-0", "e1g1"},    {"O-O-O", "e1c1"}, {"0-0-0+", "e1c1"},   {"Bxa6!?", "e2a6"}, {"Ba6", "e2a6"},
      {"Ne5xg6", "e5g6"}, {"d5-e6", "d5e6"}, {"dxe6e.p.", "d5e6"}, {"g2g4", "g2g4"},   {"Pg4", "g2g4"},
  };
  const Position pos = Fen(kKiwipete);
  for (const auto& [san, uci] : read) {
    Move m;
    ASSERT_EQ(FromSan(pos, san, m), "") << san;
    EXPECT_EQ(ToUci(m), uci) << san;
  }
  const Position promote = Fen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  // The promotion piece is taken with or without the equals sign and in either case.
  for (const char* san : {"b8=Q", "b8Q", "b8q", "b8=q+"}) {
    Move m;
    ASSERT_EQ(FromSan(promote, san, m), "") << san;
    EXPECT_EQ(ToUci(m), "b7b8q") << san;
  }
  // The messages keep three failures apart: text that has no move form, a move that no piece here
  // can make, and one that more than one piece can make.
  const std::pair<const char*, const char*> refused[] = {
      {"Nd4", "is not a legal move here"},
      {"Rd1", "is ambiguous here"},
      {"z9", "is not a move"},
      {"Nd", "is not a move"},
      {"a3a4a5", "is not a move"},
  };
  const Position rooks = Fen("3k4/8/8/8/8/8/8/R4RK1 w - - 0 1");
  for (const auto& [san, message] : refused) {
    Move m;
    EXPECT_EQ(FromSan(rooks, san, m), message) << san;
  }
  Move m;
  // Four legal moves fit "b8", but the reader asks for the piece instead of calling the move
  // ambiguous or choosing a queen.
  EXPECT_EQ(FromSan(promote, "b8", m), "needs a promotion piece");
  // A king is no promotion piece, so the text itself is refused. The next text is well formed but
  // moves a pawn backwards, so it fails later, on legality.
  EXPECT_EQ(FromUci(promote, "b7b8k", m), "is not a move");
  EXPECT_EQ(FromUci(promote, "b7b6", m), "is not a legal move here");
  EXPECT_EQ(FromUci(promote, "b7", m), "is not a move");
}

// Where the single-move reader refuses an ambiguous text, this one returns all candidates. Text
// that cannot be read and text that fits no legal move both give an empty list.
TEST(Notation, NamesEveryMoveASanTextMayMean) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Rd1", {"a1d1", "f1d1"}},  // ambiguous: both rooks
      {"Rad1", {"a1d1"}},
      {"b8", {"b7b8n", "b7b8b", "b7b8r", "b7b8q"}},  // no piece named: every promotion
      {"b8=R", {"b7b8r"}},
      {"Nd4", {}},
      {"z9", {}},
  };
  const Position pos = Fen("3k4/1P6/8/8/8/8/8/R4RK1 w - - 0 1");
  for (const auto& [san, uci] : cases) {
    std::vector<std::string> found;
    for (const Move& m : SanMatches(pos, san)) found.push_back(ToUci(m));
    // Both lists are sorted first, so the test fixes which moves are found and not the order in
    // which they come.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = uci;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << san;
  }
}

// The reader sees only the text and no position. It therefore accepts "e7xd8" without knowing
// whether anything stands on d8, and judging the move is left to others.
TEST(Notation, ReadsMovesTypedFromSquareToSquare) {
  struct Case {
    const char* text;
    bool read;
    Square from = 0;
    Square to = 0;
    char promotion = 0;
  };
  // Squares come out as rank times ten plus file: g1 is 17 and f3 is 36. The promotion letter is
  // returned in upper case whatever was typed, and is 0 when there is none. An equals sign with no
  // letter after it makes the text unreadable.
  const Case cases[] = {
      {"g1f3", true, 17, 36},
      {"G1-F3", true, 17, 36},
      {"e7xd8", true, 75, 84},
      {"e7e8q", true, 75, 85, 'Q'},
      {"E7-E8=N", true, 75, 85, 'N'},
      {"e7e8=", false},
      {"e7e8k", false},
      {"i1f3", false},
      {"g1f", false},
      {"g1f3x", false},
      {"Nf3", false},
  };
  for (const Case& c : cases) {
    Square from = 0;
    Square to = 0;
    char promotion = 0;
    EXPECT_EQ(ParseSquareMove(c.text, from, to, promotion), c.read) << c.text;
    // For refused text only the result counts, and nothing is asked of the three outputs.
    if (!c.read) continue;
    EXPECT_EQ(from, c.from) << c.text;
    EXPECT_EQ(to, c.to) << c.text;
    EXPECT_EQ(promotion, c.promotion) << c.text;
  }
}

// The listing's move text of every kind of move, from the model's legal
// move through the bridge to the record's squares, and back: castling as
// the king's move, en passant as the pawn's, a promotion by its squares and
// with the piece's letter.
TEST(MoveText, ListingMovesOfEveryKind) {
  struct Case {
    const char* fen;
    const char* uci;
    const char* listing;     // as the line listing writes it
    const char* with_piece;  // as the engine lines write it
    uint8_t flags;
  };
  // The same placement with each side to move, so that all four castlings can be tested.
  constexpr const char* kCastlings = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  constexpr const char* kBlackCastlings = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
  constexpr const char* kPromotion = "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
  const Case cases[] = {
      {kStartFen, "e2e4", "E2-E4", "E2-E4", Move::kDoubleStep},
      {kStartFen, "g1f3", "G1-F3", "G1-F3", 0},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "E4-D5", "E4-D5", Move::kCapture},
      {kCastlings, "e1g1", "E1-G1", "E1-G1", Move::kCastle},
      {kCastlings, "e1c1", "E1-C1", "E1-C1", Move::kCastle},
      {kBlackCastlings, "e8g8", "E8-G8", "E8-G8", Move::kCastle},
      {kBlackCastlings, "e8c8", "E8-C8", "E8-C8", Move::kCastle},
      {kPromotion, "a7a8q", "A7-A8", "A7-A8Q", 0},
      {kPromotion, "a7a8r", "A7-A8", "A7-A8R", 0},
      {kPromotion, "a7a8b", "A7-A8", "A7-A8B", 0},
      {kPromotion, "a7a8n", "A7-A8", "A7-A8N", 0},
      {kPromotion, "a7b8n", "A7-B8", "A7-B8N", Move::kCapture},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "E5-D6", "E5-D6", Move::kCapture | Move::kEnPassant},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", "E4-D3", "E4-D3", Move::kCapture | Move::kEnPassant},
  };
  for (const Case& c : cases) {
    const Position pos = Fen(c.fen);
    Move move;
    ASSERT_EQ(FromUci(pos, c.uci, move), "") << c.uci;
    // The flags must match exactly. A promotion has no flag of its own and is known by its piece,
    // so "a7a8q" expects 0 and "a7b8n" only the capture.
    EXPECT_EQ(move.flags, c.flags) << c.uci;
    const Square from = FromCell(move);
    const Square to = ToCell(move);
    // Without the letter the four promotions on a8 all read "A7-A8". The form with the letter,
    // checked next, tells them apart, and for other moves it adds nothing.
    EXPECT_EQ(ListingMove(from, to), c.listing) << c.uci;
    EXPECT_EQ(ListingMove(from, to, PromotionLetter(move)), c.with_piece) << c.uci;
    // Built without a position, so castling, capture, double step and en passant cannot be known.
    // The squares and the promotion piece survive, which is enough for the same UCI text.
    const Move back = MoveOnSquares(from, to, PromotionLetter(move));
    EXPECT_EQ(ToUci(back), c.uci);
    EXPECT_EQ(back.flags, 0) << "the squares alone tell no more";
  }
  // The printed listing spaces Black's moves.
  EXPECT_EQ(ListingMove(SquareAt(7, 5), SquareAt(5, 5), 0, " - "), "E7 - E5");
}

TEST(MoveText, MoveNumbersForBothSides) {
  struct Case {
    int number;
    bool white;
    const char* prefix;  // before a move in the program's texts
    const char* word;    // as PGN writes it
  };
  // White's number takes one dot and Black's three. The prefix ends in a space because a move
  // follows directly, while the PGN form has none.
  const Case cases[] = {
      {1, true, "1. ", "1."},         {1, false, "1... ", "1..."},  {12, true, "12. ", "12."},
      {12, false, "12... ", "12..."}, {100, true, "100. ", "100."}, {100, false, "100... ", "100..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveNumberPrefix(c.number, c.white), c.prefix) << c.number << c.white;
    EXPECT_EQ(MoveNumberText(c.number, c.white), c.word) << c.number << c.white;
  }
}

TEST(Zobrist, KeysThePositionNotTheWayThere) {
  const Position start = Position::Start();
  // The same position by two move orders, and back to the start.
  EXPECT_EQ(ZobristKey(After(start, {"Nf3", "Nf6", "Nc3"})), ZobristKey(After(start, {"Nc3", "Nf6", "Nf3"})));
  // After four knight moves the pieces are back home and no right is lost, but the clocks have
  // advanced. Equal keys show that the path leaves no trace.
  EXPECT_EQ(ZobristKey(After(start, {"Nf3", "Nf6", "Ng1", "Ng8"})), ZobristKey(start));
  // Side, rights and each piece change the key.
  EXPECT_NE(ZobristKey(Fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1")),
            ZobristKey(Fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1")));
  // Only the castling right differs here, and in the next pair only the kind of one piece on the
  // same square.
  EXPECT_NE(ZobristKey(Fen("r3k3/8/8/8/8/8/8/4K3 w q - 0 1")),
            ZobristKey(Fen("r3k3/8/8/8/8/8/8/4K3 w - - 0 1")));
  EXPECT_NE(ZobristKey(Fen("4k3/8/8/8/8/8/8/3NK3 w - - 0 1")),
            ZobristKey(Fen("4k3/8/8/8/8/8/8/3BK3 w - - 0 1")));
  // The clocks do not.
  EXPECT_EQ(ZobristKey(Fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1")),
            ZobristKey(Fen("4k3/8/8/8/8/8/8/4K3 w - - 7 30")));
}

// Playing a double step records the square behind the pawn even when nothing can take there. The
// key leaves it out in that case, so that positions offering the same moves count as equal, for
// instance when repetitions are looked for.
TEST(Zobrist, CountsTheEnPassantSquareOnlyWhereAPawnCanTake) {
  // After 1. e4 no black pawn stands beside e4: the key is that of the
  // same placement without the square.
  EXPECT_EQ(ZobristKey(Fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1")),
            ZobristKey(Fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
  // With a black pawn on d4 it can take, and the key differs.
  EXPECT_NE(ZobristKey(Fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1")),
            ZobristKey(Fen("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1")));
}

// A Zobrist key is the exclusive or of one number for each feature present, so a default position
// with no pieces and no rights gives 0.
TEST(Zobrist, TheFixedKeysDoNotChange) {
  // Stored keys depend on the seed and order of the fixed keys; this pins
  // them (a changed value means every stored key is stale).
  EXPECT_EQ(ZobristKey(Position()), 0U);
  const uint64_t start = ZobristKey(Position::Start());
  // The opening built in code and the one read from text must agree before the value is pinned, so
  // a failure below points to the keys and not to the position.
  EXPECT_EQ(start, ZobristKey(Fen(kStartFen)));
  EXPECT_EQ(start, 0x9381b3b090235ea9ULL);
}

}  // namespace
}  // namespace gambitry::chess
