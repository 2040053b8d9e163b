// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of pieces on the screen: the toggle of one piece, and the
// board view the core draws through (ShowMove's pictures, the empty board of
// a line's start).
#pragma once

#include <cstdint>
#include <optional>

#include "display/board_geometry.h"
#include "rules/show_move.h"
#include "state/state.h"

namespace gambitry {

// Toggles the picture of code (blanks trimmed) on square; anything but the
// twelve piece codes draws nothing.
void TogglePiece(State& s, Code code, int16_t square);

// ShowMove for pointer positions: every pixel of the screen names a cell
// of the 10 x 10 array (right of the board a border cell), the square under
// it; one that would name none touches no cell and draws nothing.
void ShowMoveAt(State& s, std::optional<Pixel> source, Pixel target, Code code, int16_t drop);

// The board view on the screen of s.
class ScreenBoardView final : public BoardView {
 public:
  explicit ScreenBoardView(State& s) : s_(s) {}
  void Draw(const PieceToggles& toggles) override;
  void ShowEmptyBoard() override;

 private:
  State& s_;
};

// Makes the screen the core's board view.
void UseScreenView(State& s);

}  // namespace gambitry
