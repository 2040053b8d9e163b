// SPDX-License-Identifier: GPL-3.0-or-later
// The position an engine is sent: FEN from the board and the path of moves
// (castling rights, en passant square, clocks), and the positions standard
// chess cannot have.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "display/build_move_table.h"
#include "engine/engine_position.h"
#include "record/game_fixture.h"
#include "record/lines.h"
#include "rules/cell_moves.h"

namespace gambitry {
namespace {

using testing::Game;

// Checks the FEN and the refusal texts made for the engine. UCI moves are played on a Game
// fixture, which fills board and record together, and PositionForEngine turns both into a FEN that
// is compared whole, clocks included. Impossible boards are built straight from rank strings,
// without playing moves, and ImpossibleReason must name the fault. SquareOf, which PlayAll uses
// for both ends of a move, reads a file letter and a rank digit: in e2e4, offset 0 gives rank 2,
// file 5, and offset 2 gives rank 4, file 5.
int SquareOf(const std::string& name, size_t at) {
  return SquareAt(name[at + 1] - '0', name[at] - 'a' + 1);
}

// Plays moves given in UCI form ("e2e4 e7e5") on the board.
void PlayAll(Game& g, const std::string& moves) {
  std::istringstream in(moves);
  for (std::string m; in >> m;) {
    // A fifth character is the promotion letter and is handed on as written. ASSERT_TRUE fails
    // with a plain return, so this helper has to stay void, and the moves after a refused one are
    // not played.
    ASSERT_TRUE(g.Play(SquareOf(m, 0), SquareOf(m, 2), m.size() == 5 ? std::string(1, m[4]) : ""))
        << "refused: " << m;
  }
}

// A board from the ranks of a FEN placement, rank 8 first.
BoardCells Placement(const std::vector<std::string>& ranks) {
  BoardCells b = testing::EmptyBoard();
  for (int r = 8; r >= 1; --r) {
    int file = 1;
    // A digit skips that many files and a letter fills one: in 5n2 the 5 takes file from 1 to 6,
    // so the knight lands on f. Rank r sits at index 8 - r, and at() throws if a rank is left out.
    for (const char c : ranks.at(static_cast<size_t>(8 - r))) {
      if (c >= '1' && c <= '8') {
        file += c - '0';
        continue;
      }
      const bool white = c >= 'A' && c <= 'Z';
      b[static_cast<size_t>(SquareAt(r, file++))] =
          Code(white ? 'W' : 'B', static_cast<char>(white ? c : c - 'a' + 'A'));
    }
  }
  return b;
}

// Castling rights, the en passant square and the clocks cannot be read off the cells, so the
// record goes in beside the board.
std::string FenOf(const Game& g) {
  return engine::PositionForEngine(g.s.Pos.Board, g.s.Pos.WhiteToMove, g.s.Rec).Fen;
}

struct FenCase {
  const char* name;
  const char* moves;
  const char* fen;
};

class FenFromPath : public ::testing::TestWithParam<FenCase> {};

TEST_P(FenFromPath, IsStandardChess) {
  Game g;
  PlayAll(g, GetParam().moves);
  EXPECT_EQ(FenOf(g), GetParam().fen);
}

// The last two numbers count half moves since a pawn move or capture, and full moves. Six knight
// and rook moves give 6 4; in Castled, five half moves after e7e5 give 5 4, still move 4 because
// Black has yet to answer. Case names become part of the test names, so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Paths, FenFromPath,
    ::testing::Values(FenCase{"Opening", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
                      // The en passant square right after every two-square advance.
                      FenCase{"DoubleStep", "e2e4",
                              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
                      FenCase{"EnPassantOffered", "e2e4 g8f6 e4e5 d7d5",
                              "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
                      FenCase{"EnPassantTaken", "e2e4 g8f6 e4e5 d7d5 e5d6",
                              "rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
                      FenCase{"HalfMoveClock", "e2e4 c7c5 g1f3",
                              "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
                      // A king back on its square has lost castling all the same.
                      FenCase{"KingsWentAndCameBack", "e2e4 e7e5 e1e2 e8e7 e2e1 e7e8",
                              "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 4 4"},
                      FenCase{"RooksWentAndCameBack", "g1f3 g8f6 h1g1 h8g8 g1h1 g8h8",
                              "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w Qq - 6 4"},
                      FenCase{"RookTakenInItsCorner", "b2b3 g7g5 c1b2 b8c6 b2h8",
                              "r1bqkbnB/pppppp1p/2n5/6p1/8/1P6/P1PPPPPP/RN1QKBNR b KQq - 0 3"},
                      FenCase{"Castled", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1",
                              "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"}),
    [](const auto& p) { return std::string(p.param.name); });

// After a line switch the board shows the line's start: the path runs
// through its branch move, whatever the line was in before.
TEST(FenFromPath, AfterALineSwitch) {
  Game g;
  PlayAll(g, "e2e4 e7e5 g1f3");
  ASSERT_TRUE(NextLine(g.s));  // a new line after 2. Nf3
  BuildMoveTable(g.s);
  PlayAll(g, "b8c6");
  ASSERT_TRUE(PreviousLine(g.s));  // line 0 at its start: the opening
  BuildMoveTable(g.s);
  EXPECT_EQ(FenOf(g), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  ASSERT_TRUE(NextLine(g.s));  // line 1 at its start: after 2. Nf3
  BuildMoveTable(g.s);
  EXPECT_EQ(g.s.Rec.CurrentNode, NoNode);
  EXPECT_EQ(FenOf(g), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
}

TEST(FenFromPath, StepsBackToTheEarlierPosition) {
  Game g;
  PlayAll(g, "e2e4 e7e5 g1f3");
  g.Back();
  // With g1f3 undone, e7e5 is the last move again, so e6 returns although no White pawn can take
  // there, and the half-move clock falls from 1 to 0.
  EXPECT_EQ(FenOf(g), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
}

struct ImpossibleCase {
  const char* name;
  std::vector<std::string> ranks;
  bool white_to_move;
  const char* reason;
};

class Impossible : public ::testing::TestWithParam<ImpossibleCase> {};

TEST_P(Impossible, SaysWhy) {
  const ImpossibleCase& c = GetParam();
  const BoardCells board = Placement(c.ranks);
  EXPECT_EQ(engine::ImpossibleReason(board, c.white_to_move), c.reason);
  const engine::EnginePosition pos = engine::PositionForEngine(board, Flag(c.white_to_move), RecordState{});
  EXPECT_EQ(pos.Impossible, c.reason);
  // A FEN is given exactly when there is no reason against the position; otherwise Fen stays
  // empty.
  EXPECT_EQ(pos.Fen.empty(), std::string(c.reason) != "");
}

// In ElevenQueens one queen can be the original, which leaves ten promoted, but with four pawns
// standing only four are missing; the g7 pawn shields Black's king from the queen on d4, so no
// check adds a second fault. In TripleCheck the rook on a1, the queen on h1 and the knight on d3
// all attack e1.
INSTANTIATE_TEST_SUITE_P(
    Boards, Impossible,
    ::testing::Values(
        ImpossibleCase{"Possible", {"4k3", "8", "8", "8", "8", "8", "4P3", "4K3"}, true, ""},
        ImpossibleCase{"NoWhiteKing", {"4k3", "8", "8", "8", "8", "8", "8", "8"}, true, "White has no king"},
        ImpossibleCase{"NoBlackKing", {"8", "8", "8", "8", "8", "8", "8", "4K3"}, false, "Black has no king"},
        ImpossibleCase{"TwoBlackKings",
                       {"k3k3", "8", "8", "8", "8", "8", "8", "4K3"},
                       true,
                       "Black has more than one king"},
        ImpossibleCase{"PawnOnLastRank",
                       {"P3k3", "8", "8", "8", "8", "8", "8", "4K3"},
                       true,
                       "a White pawn stands on A8, on the last rank"},
        ImpossibleCase{"PawnOnFirstRank",
                       {"4k3", "8", "8", "8", "8", "8", "8", "p3K3"},
                       true,
                       "a Black pawn stands on A1, on the first rank"},
        ImpossibleCase{"WaitingSideInCheck",
                       {"4k3", "8", "8", "8", "8", "8", "8", "4R1K1"},
                       true,
                       "Black is in check with White to move"},
        ImpossibleCase{"KnightCheck",
                       {"4k3", "8", "8", "8", "8", "5n2", "8", "4K3"},
                       false,
                       "White is in check with Black to move"},
        ImpossibleCase{"SideToMoveInCheckIsFine", {"4k3", "8", "8", "8", "8", "8", "8", "4R1K1"}, false, ""},
        ImpossibleCase{"CheckBlocked", {"4k3", "4p3", "8", "8", "8", "8", "8", "4R1K1"}, true, ""},
        ImpossibleCase{"ElevenQueens",
                       {"7k", "6p1", "QQQQQ3", "8", "QQQQQ3", "8", "PPPP4", "Q3K3"},
                       true,
                       "White has more promoted pieces (10) than missing pawns (4)"},
        ImpossibleCase{"TripleCheck",
                       {"4k3", "8", "8", "8", "8", "3n4", "8", "r3K2q"},
                       true,
                       "White is in check from 3 pieces at once, which no move can give"}),
    [](const auto& p) { return std::string(p.param.name); });

// The engine tells one fault, square by square from a1 for a cell without
// a piece code or a pawn on an end rank, then the kings, then the check.
TEST(ImpossibleOrder, TellsTheFirstFault) {
  struct Case {
    std::vector<std::string> ranks;
    Square odd_cell;  // 0: none
    bool white_to_move;
    const char* reason;
  };
  // The third row has a bad cell on c3 and a pawn on a8, and the scan meets c3 first. The fourth
  // turns this round: the pawn on a1 comes before the bad cell on h8. In the last, a rook checks
  // e8, but the missing White king is told.
  const Case cases[] = {
      {{"P7", "8", "8", "8", "8", "8", "8", "8"}, 0, true, "a White pawn stands on A8, on the last rank"},
      {{"4k3", "8", "8", "8", "8", "8", "8", "4K2p"},
       0,
       true,
       "a Black pawn stands on H1, on the first rank"},
      {{"P3k3", "8", "8", "8", "8", "8", "8", "4K3"},
       SquareAt(3, 3),
       true,
       "square C3 holds no piece code (XY)"},
      {{"4k3", "8", "8", "8", "8", "8", "8", "p3K3"},
       SquareAt(8, 8),
       true,
       "a Black pawn stands on A1, on the first rank"},
      {{"8", "8", "8", "8", "8", "8", "8", "8"}, SquareAt(1, 2), true, "square B1 holds no piece code (XY)"},
      {{"4k3", "8", "8", "8", "8", "8", "8", "4R3"}, 0, true, "White has no king"},
  };
  for (const Case& c : cases) {
    BoardCells board = Placement(c.ranks);
    // Placement writes codes that begin with W or B, so XY has to be put in afterwards.
    if (c.odd_cell != 0) board[static_cast<size_t>(c.odd_cell)] = Code("XY");
    EXPECT_EQ(engine::ImpossibleReason(board, c.white_to_move), c.reason) << c.reason;
  }
}

TEST(Fen, LeavesOutRightsWithoutTheirPieces) {
  chess::Position f = PositionOfCells(Placement({"r3k3", "8", "8", "8", "8", "8", "8", "4K2R"}), false);
  // All four rights are set, but only h1 and a8 hold rooks, so just Kq is left.
  f.SetCastlingRights(chess::kWhiteKingSide | chess::kWhiteQueenSide | chess::kBlackKingSide |
                      chess::kBlackQueenSide);
  f.SetEnPassant(Index64(SquareAt(3, 5)));  // no pawn passed e3
  EXPECT_EQ(engine::MakeFen(f), "r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1");
}

}  // namespace
}  // namespace gambitry
