// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the engine's info lines, and what the screen makes of them:
// scores from White's side, lines in the listing's notation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/uci_text.h"
#include "rules/board.h"
#include "rules/cell_moves.h"

namespace gambitry {
namespace {

// Checks how engine output is read and shown. ParseInfo reads one info line into an Info, or
// refuses it and puts a reason in why; the score stays as sent, from the side to move. ScoreText
// and EvalText turn that score to White's side. LineInListing plays UCI moves from a given
// position, writes each with its number where one is due, and refuses the line when a move cannot
// be played.
TEST(ParseInfo, ReadsTheFieldsOfALine) {
  engine::Info info;
  std::string why;
  // The nps, hashfull and tbhits fields have no check below, but they must not upset the reading
  // of time and pv after them.
  ASSERT_TRUE(engine::ParseInfo(
      "info depth 12 seldepth 18 multipv 2 score cp -35 nodes 123456 nps 99 hashfull 3 tbhits 0 time 1500 pv "
      "e2e4 e7e5 g1f3",
      info, why))
      << why;
  EXPECT_EQ(info.Depth, 12);
  EXPECT_EQ(info.SelDepth, 18);
  EXPECT_EQ(info.MultiPv, 2);
  ASSERT_TRUE(info.HasScore);
  EXPECT_FALSE(info.Value.Mate);
  EXPECT_EQ(info.Value.Value, -35);
  EXPECT_FALSE(info.Value.Bound);
  EXPECT_EQ(info.Nodes, 123456);
  EXPECT_EQ(info.TimeMs, 1500);
  EXPECT_EQ(info.Pv, (std::vector<std::string>{"e2e4", "e7e5", "g1f3"}));
}

TEST(ParseInfo, BoundsStringsAndCurrentMoves) {
  engine::Info info;
  std::string why;
  ASSERT_TRUE(engine::ParseInfo("info depth 20 score mate -3 upperbound nodes 5 pv e7e8q", info, why));
  EXPECT_TRUE(info.Value.Mate);
  EXPECT_EQ(info.Value.Value, -3);
  EXPECT_TRUE(info.Value.Bound);
  ASSERT_TRUE(engine::ParseInfo("info string NNUE evaluation using nn.nnue enabled", info, why));
  EXPECT_TRUE(info.IsString);
  ASSERT_TRUE(engine::ParseInfo("info depth 9 currmove g1f3 currmovenumber 2", info, why));
  // The same info took a score and a pv from the first line, so these checks also require
  // ParseInfo to clear what an earlier line left.
  EXPECT_FALSE(info.HasScore);
  EXPECT_FALSE(info.HasPv);
}

TEST(ParseInfo, RefusesWhatBreaksTheProtocol) {
  // A multipv of 0 is refused, as is a pv with a word that is no move; bestmove is a different
  // command, not an info line.
  for (const char* line : {"info depth x", "info score cp", "info score cp abc", "info score pawns 3",
                           "info depth 3 score cp 1 pv e2e4 hello", "info multipv 0", "bestmove e2e4"}) {
    engine::Info info;
    std::string why;
    EXPECT_FALSE(engine::ParseInfo(line, info, why)) << line;
    EXPECT_FALSE(why.empty()) << line;
  }
}

TEST(ScoreText, PawnsAndMatesFromWhitesSideAsEvalWritesThem) {
  struct Case {
    bool mate;
    int value;
    bool white_to_move;
    const char* text;
    const char* eval;
  };
  // Rows with Black to move change sign: 35 becomes -0.35, and mate -2, where Black is the one
  // mated, becomes #2. For -5 the whole-pawn part is 0, yet the minus must still show, as -0.05;
  // zero takes no sign.
  for (const Case& c : std::vector<Case>{{false, 35, true, "+0.35", "+0.35"},
                                         {false, 35, false, "-0.35", "-0.35"},
                                         {false, -120, true, "-1.20", "-1.20"},
                                         {false, 0, false, "0.00", "0.00"},
                                         {false, 1234, true, "+12.34", "+12.34"},
                                         {false, -5, true, "-0.05", "-0.05"},
                                         {true, 3, true, "#3", "#3"},
                                         {true, 3, false, "#-3", "#-3"},
                                         {true, -2, true, "#-2", "#-2"},
                                         {true, -2, false, "#2", "#2"},
                                         {true, 1, false, "#-1", "#-1"},
                                         {true, -1, true, "#-1", "#-1"}}) {
    const engine::Score score{c.mate, c.value, false};
    EXPECT_EQ(engine::ScoreText(score, c.white_to_move), c.text) << c.value;
    EXPECT_EQ(engine::EvalText(score, c.white_to_move), c.eval) << c.value;
  }
}

chess::Position Opening(bool white_to_move, int number, const BoardCells& board = OpeningPosition()) {
  chess::Position f = PositionOfCells(board, white_to_move);
  f.SetClocks(0, number);
  return f;
}

TEST(LineInListing, GamesMoveNumbersAndSquares) {
  std::vector<std::string> out;
  std::string why;
  ASSERT_TRUE(engine::LineInListing(Opening(true, 5), {"e2e4", "e7e5", "g1f3"}, out, why)) << why;
  EXPECT_EQ(out, (std::vector<std::string>{"5. E2-E4", "E7-E5", "6. G1-F3"}));
  // Black first: the number with three dots.
  const chess::Position black = Opening(false, 5);
  ASSERT_TRUE(engine::LineInListing(black, {"e7e5", "g1f3"}, out, why)) << why;
  // The first call left three moves in out, so finding exactly two here means the list is
  // replaced, not added to.
  EXPECT_EQ(out, (std::vector<std::string>{"5... E7-E5", "6. G1-F3"}));
}

TEST(LineInListing, CastlingEnPassantAndPromotionOnTheWay) {
  const chess::Position f = Opening(true, 1);
  std::vector<std::string> out;
  std::string why;
  // The rook goes along with the king: h1 is empty afterwards and f1 holds it.
  ASSERT_TRUE(engine::LineInListing(f,
                                    {"e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "g8h6", "g1f3", "b8c6", "f1c4",
                                     "c6b4", "e1g1", "a7a6", "f1e1"},
                                    out, why))
      << why;
  // Index 4 is the fifth half move, White's third, and an en passant capture is written like any
  // other move. The thirteenth and last half move is White's seventh.
  EXPECT_EQ(out[4], "3. E5-F6");
  EXPECT_EQ(out.back(), "7. F1-E1");
  BoardCells board = OpeningPosition();
  board[static_cast<size_t>(SquareAt(7, 1))] = Code("WP");
  board[static_cast<size_t>(SquareAt(8, 2))] = kEmpty;
  ASSERT_TRUE(engine::LineInListing(Opening(true, 1, board), {"a7b8n", "e7e6", "b8c6"}, out, why)) << why;
  EXPECT_EQ(out, (std::vector<std::string>{"1. A7-B8N", "E7-E6", "2. B8-C6"}));
}

TEST(LineInListing, RefusesMovesThatCannotBePlayed) {
  // In order: Black's pawn on White's turn, a king onto its own pawn, an empty start square,
  // White's pawn again when Black is to move, a promotion letter on a knight move, and a rank off
  // the board.
  for (const std::vector<std::string>& line : std::vector<std::vector<std::string>>{
           {"e7e5"}, {"e1e2"}, {"e3e4"}, {"e2e4", "e2e4"}, {"g1f3q"}, {"e2e9"}}) {
    std::vector<std::string> out;
    std::string why;
    EXPECT_FALSE(engine::LineInListing(Opening(true, 1), line, out, why)) << line.front();
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace gambitry
