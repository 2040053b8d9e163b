// SPDX-License-Identifier: GPL-3.0-or-later
// Where the board's squares lie on the screen: the one mapping between
// squares and pixels. The core speaks squares only; the screen's board
// view, the pictures and the pointer translate here.
#pragma once

#include <cstdint>

#include "state/state.h"
#include "state/types.h"

namespace gambitry {

// Pixel position on the 640 x 200 screen.
struct Pixel {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// SquareOrigin: top-left pixel of a square's 60 x 25 cell, rank 8 at the top.
constexpr Pixel SquareOrigin(int square) {
  return Pixel{static_cast<int16_t>((FileOf(square) - 1) * 60),
               static_cast<int16_t>((8 - RankOf(square)) * 25)};
}
// The square under a pixel of the board (x = 480 gives file 9, a border cell).
constexpr Square SquareUnder(int x, int y) {
  return SquareAt(8 - y / 25, x / 60 + 1);
}

// The same on the screen as the user sees it, turned or not
// (PositionState::BoardTurned): every put, drag and mark goes through these.
// A turned board draws square 10 r + f where 99 - (10 r + f) is unturned.
inline Pixel ScreenOrigin(const ChessState& s, int square) {
  return SquareOrigin(s.Pos.BoardTurned != 0 ? 99 - square : square);
}
// Off the board's 480 pixel columns the square is the unturned one (a
// border cell, or the next rank's numbers that no press takes).
inline Square ScreenSquareUnder(const ChessState& s, int x, int y) {
  const Square square = SquareUnder(x, y);
  if (s.Pos.BoardTurned == 0 || x < 0 || x >= 480 || y < 0 || y >= 200) return square;
  return static_cast<Square>(99 - square);
}

}  // namespace gambitry
