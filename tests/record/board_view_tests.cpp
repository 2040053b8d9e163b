// SPDX-License-Identifier: GPL-3.0-or-later
// The record operations on a state without a platform: every picture goes
// through the board view and the promotion question through the prompt, in
// the order the program draws and asks them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "rules/board.h"
#include "rules/move_table.h"
#include "rules/show_move.h"
#include "support/core_rig.h"

namespace gambitry {
namespace {

// Notes what the core asks of the view, one line per call.
class NotingView final : public BoardView {
 public:
  explicit NotingView(std::vector<std::string>& calls) : calls_(calls) {}
  void Draw(const PieceToggles& toggles) override {
    std::string line = "draw";
    for (int i = 0; i < toggles.count; ++i) {
      const auto& t = toggles.items[static_cast<size_t>(i)];
      // Appended piece by piece: GCC 12 at -O3 sees a false overlap in " " + ....
      line += ' ';
      line += t.code.Str();
      line += '@';
      line += std::to_string(t.square);
    }
    calls_.push_back(line);
  }
  void ShowEmptyBoard() override { calls_.push_back("empty board"); }

 private:
  std::vector<std::string>& calls_;
};

// Notes the promotion question among the view's calls and answers it.
class NotingPrompt final : public PromotionPrompt {
 public:
  NotingPrompt(std::vector<std::string>& calls, char promotion) : calls_(calls), promotion_(promotion) {}
  Code ChoosePromotionPiece(Code pawn, Square to_square) override {
    calls_.push_back("promotion " + pawn.Str() + "@" + std::to_string(to_square));
    return Code(pawn.Colour(), promotion_);
  }

 private:
  std::vector<std::string>& calls_;
  char promotion_;
};

BoardCells Without(BoardCells b, std::initializer_list<int> squares) {
  for (const int k : squares) b[static_cast<size_t>(k)] = kEmpty;
  return b;
}

class BoardViewTest : public ::testing::Test {
 protected:
  // A position on Board and DisplayBoard, no screen at all: the view notes.
  void Start(const BoardCells& board, char promotion = 'Q') {
    s.View = std::make_unique<NotingView>(calls);
    s.Promotion = std::make_unique<NotingPrompt>(calls, promotion);
    testing::StartPosition(s, board);
  }
  // The drop as the board input makes it: the piece carried and let go,
  // Board committed from DisplayBoard, then recorded.
  AppendOutcome Drop(int from, int to) {
    ShowRecordedMove(s, static_cast<Square>(from), static_cast<Square>(to));
    calls.clear();
    return AppendMove(s, static_cast<int16_t>(from), static_cast<int16_t>(to));
  }
  // No platform at all: whatever the core draws or asks can only go
  // through the view and the prompt.
  ChessState s;
  std::vector<std::string> calls;
};

TEST_F(BoardViewTest, CastlingPlacesTheRookFromTheCornerThenOnItsSquare) {
  Start(Without(OpeningPosition(), {16, 17}));
  ASSERT_TRUE(Drop(15, 17));
  EXPECT_EQ(calls, (std::vector<std::string>{"draw WR@18", "draw WR@16"}));
  EXPECT_EQ(s.Pos.Board[18], kEmpty);
  EXPECT_EQ(s.Pos.Board[16], Code("WR"));
  EXPECT_EQ(s.Rec.NodeTable[0].Special, Code("CK"));
}

TEST_F(BoardViewTest, APromotionAsksTheViewOnceAndTakesItsPiece) {
  BoardCells board = Without(OpeningPosition(), {72, 82});
  board[72] = Code("WP");
  Start(board, 'N');
  ASSERT_TRUE(Drop(72, 82));
  EXPECT_EQ(calls, (std::vector<std::string>{"promotion WP@82"}));
  EXPECT_EQ(s.Pos.Board[82], Code("WN"));
  EXPECT_EQ(s.Rec.NodeTable[0].Special, Code("PN"));
}

TEST_F(BoardViewTest, TakingBackACastlingPutsTheRookBackThroughTheView) {
  Start(Without(OpeningPosition(), {16, 17}));
  ASSERT_TRUE(Drop(15, 17));
  s.Pos.WhiteToMove = kFalse;
  RebuildMoveTable(s);
  calls.clear();
  TakeBack(s);
  // The king goes home (carried, then dropped), then the rook.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "draw WR@18");
  EXPECT_EQ(calls.back(), "draw WR@16");
  EXPECT_EQ(s.Pos.Board[15], Code("WK"));
  EXPECT_EQ(s.Pos.Board[18], Code("WR"));
  EXPECT_EQ(CheckRecordInvariants(s.Rec), "");
}

TEST_F(BoardViewTest, ALineStartIsDrawnOnTheViewsEmptyBoard) {
  Start(OpeningPosition());
  calls.clear();
  ShowLineStart(s, 0);
  // Every cell 11..88, the border cells between the ranks too (their "KO"
  // draws nothing).
  ASSERT_EQ(calls.size(), 1u + 78u);
  EXPECT_EQ(calls.front(), "empty board");
  EXPECT_EQ(calls[1], "draw WR@11");
  EXPECT_EQ(calls[9], "draw KO@19");
  EXPECT_EQ(calls.back(), "draw BR@88");
}

}  // namespace
}  // namespace gambitry
