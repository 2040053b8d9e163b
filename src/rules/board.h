// SPDX-License-Identifier: GPL-3.0-or-later
// The board model: square numbering, the opening position.
#pragma once

#include "state/state.h"
#include "state/types.h"

namespace gambitry {

// The opening position in all 100 cells, border "KO", ranks 3..6 "MT".
BoardCells OpeningPosition();

// Board without pictures: the opening position written into Board in the
// order the set-up writes it, DisplayBoard copied from it (cells 0..99),
// White to move and the move table marked stale.
void SetUpOpeningPosition(PositionState& pos, MoveTableState& moves);

// Colour of a code is its first character; "MT" and "KO" have none.
constexpr bool IsWhitePiece(Code code) {
  return code.Colour() == 'W';
}
constexpr bool IsBlackPiece(Code code) {
  return code.Colour() == 'B';
}

// WhiteToMove := not WhiteToMove (bitwise complement, -1 <-> 0).
constexpr int16_t Complement(int16_t flag) {
  return static_cast<int16_t>(~flag);
}

}  // namespace gambitry
