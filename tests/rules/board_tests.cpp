// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "rules/board.h"

namespace gambitry {
namespace {

TEST(OpeningPositionTest, EveryCellHoldsACodeOfTheTable) {
  const BoardCells b = OpeningPosition();
  for (int k = 0; k < 100; ++k) {
    // Squares are numbered rank times ten plus file, so a1 is 11 and h8 is 88; the outermost rows
    // and columns of the ten by ten array are border.
    const bool border = k < 10 || k > 89 || k % 10 == 0 || k % 10 == 9;
    if (border) {
      EXPECT_EQ(b[k], kBorder) << k;
    } else {
      EXPECT_TRUE(IsPieceCode(b[k]) || b[k] == kEmpty) << k;
    }
  }
  EXPECT_EQ(b[89], kBorder);
  EXPECT_EQ(b[15], Code("WK"));
  EXPECT_EQ(b[84], Code("BQ"));
  EXPECT_EQ(b[83], Code("BB"));
  EXPECT_TRUE(IsBlackPiece(b[83]));
  EXPECT_FALSE(IsWhitePiece(kEmpty) || IsBlackPiece(kEmpty) || IsWhitePiece(kBorder) ||
               IsBlackPiece(kBorder));
  EXPECT_FALSE(IsPlayingSquare(89));
  EXPECT_FALSE(IsPlayingSquare(40));
}

TEST(OpeningPositionTest, SetUpWritesBothBoardsAndTheFlags) {
  PositionState pos;
  // Board, side and flag start from values SetUpOpeningPosition must replace, so a cell or flag it
  // left alone would fail a comparison below.
  for (auto& c : pos.Board) c = Code("XX");
  pos.WhiteToMove = kFalse;
  MoveTableState moves;
  moves.MoveTableStale = kFalse;
  SetUpOpeningPosition(pos, moves);
  EXPECT_EQ(pos.Board, OpeningPosition());
  EXPECT_EQ(pos.DisplayBoard, pos.Board);
  EXPECT_EQ(pos.WhiteToMove, kTrue);
  EXPECT_EQ(moves.MoveTableStale, kTrue);
}

}  // namespace
}  // namespace gambitry
