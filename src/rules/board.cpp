// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/board.h"

namespace gambitry {
namespace {

// The order of writes matters only to the pictures that go with them; here
// it mirrors the set-up: empty middle, border, then each kind of piece.
void WriteOpeningCells(BoardCells& b) {
  for (int k = 31; k <= 68; ++k) b[k] = kEmpty;
  for (int k = 0; k <= 9; ++k) b[k] = kBorder;
  for (int k = 90; k <= 99; ++k) b[k] = kBorder;
  for (int k = 10; k <= 80; k += 10) b[k] = kBorder;
  for (int k = 19; k <= 89; k += 10) b[k] = kBorder;
  for (int f = 1; f <= 8; ++f) b[70 + f] = Code("BP");
  for (int f = 1; f <= 8; ++f) b[20 + f] = Code("WP");
  b[81] = Code("BR"), b[88] = Code("BR"), b[11] = Code("WR"), b[18] = Code("WR");
  b[82] = Code("BN"), b[87] = Code("BN"), b[12] = Code("WN"), b[17] = Code("WN");
  b[83] = Code("BB"), b[86] = Code("BB"), b[13] = Code("WB"), b[16] = Code("WB");
  b[84] = Code("BQ"), b[14] = Code("WQ");
  b[85] = Code("BK"), b[15] = Code("WK");
}

}  // namespace

BoardCells OpeningPosition() {
  BoardCells b{};
  WriteOpeningCells(b);
  return b;
}

void SetUpOpeningPosition(PositionState& pos, MoveTableState& moves) {
  WriteOpeningCells(pos.Board);
  pos.DisplayBoard = pos.Board;
  pos.WhiteToMove = kTrue;
  moves.MoveTableStale = kTrue;
}

}  // namespace gambitry
