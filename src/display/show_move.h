// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of pieces on the screen: the toggle of one piece, and the
// board view the core draws and asks through (ShowMove's pictures, the
// empty board of a line's start, the promotion prompt).
#pragma once

#include <cstdint>

#include "rules/show_move.h"
#include "state/state.h"

namespace gambitry {

// Toggles the picture of code (blanks trimmed) on square; anything but the
// twelve piece codes draws nothing.
void TogglePiece(State& s, Code code, int16_t square);

// The board view on the screen of s.
class ScreenBoardView final : public BoardView {
 public:
  explicit ScreenBoardView(State& s) : s_(s) {}
  void Draw(const PieceToggles& toggles) override;
  void ShowEmptyBoard() override;
  // Asks in the panel for R, N, B or Q, swaps the pawn's picture on
  // to_square for the new piece's, then redraws the panel.
  Code ChoosePromotionPiece(Code pawn, Square to_square) override;

 private:
  State& s_;
};

// A board view for a move whose promotion piece is known beforehand (a move
// an engine names): it draws through inner, the view in use, and the pawn
// becomes that piece, drawn as after the prompt, without asking.
class ChosenPromotionView final : public BoardView {
 public:
  ChosenPromotionView(State& s, BoardView& inner, char piece) : s_(s), inner_(inner), piece_(piece) {}
  void Draw(const PieceToggles& toggles) override { inner_.Draw(toggles); }
  void ShowEmptyBoard() override { inner_.ShowEmptyBoard(); }
  Code ChoosePromotionPiece(Code pawn, Square to_square) override;

 private:
  State& s_;
  BoardView& inner_;
  char piece_;
};

// Makes the screen the core's board view.
void UseScreenView(State& s);

}  // namespace gambitry
