// SPDX-License-Identifier: GPL-3.0-or-later
// What the chess core asks of the screen and of the user in the middle of a
// record operation: the pictures of a ShowMove and the empty board a line's
// start is drawn on (BoardView, which display implements on the screen), and
// the promotion piece (PromotionPrompt, which the shell asks in the panel).
// The core calls them at exactly the moments the program draws and asks. A
// State starts with NullBoardView and QueenPromotion, so the core runs
// without any screen or keyboard (the PGN tool, pure tests).
#pragma once

#include <array>
#include <cstdint>

#include "state/types.h"

namespace gambitry {

// The pictures one ShowMove toggles, in order: a code (anything but the
// twelve piece codes draws nothing) on a square.
struct PieceToggles {
  struct Toggle {
    Code code;
    Square square = 0;
  };
  std::array<Toggle, 3> items{};
  int count = 0;
  void Add(Code code, Square square) { items[static_cast<size_t>(count++)] = Toggle{code, square}; }
};

class BoardView {
 public:
  BoardView() = default;
  BoardView(const BoardView&) = delete;
  BoardView& operator=(const BoardView&) = delete;
  virtual ~BoardView() = default;

  // Draws one ShowMove: the toggles in order, with the pointer hidden
  // meanwhile (also when there is nothing to toggle).
  virtual void Draw(const PieceToggles& toggles) = 0;
  // A cleared screen with the board picture and no piece on it.
  virtual void ShowEmptyBoard() = 0;
};

// No screen: nothing is drawn.
class NullBoardView final : public BoardView {
 public:
  void Draw(const PieceToggles&) override {}
  void ShowEmptyBoard() override {}
};

class PromotionPrompt {
 public:
  PromotionPrompt() = default;
  PromotionPrompt(const PromotionPrompt&) = delete;
  PromotionPrompt& operator=(const PromotionPrompt&) = delete;
  virtual ~PromotionPrompt() = default;

  // Asks for the piece a pawn on to_square becomes (R, N, B or Q), swaps the
  // pawn's picture there for it and gives the panel back; returns its code
  // in the pawn's colour.
  virtual Code ChoosePromotionPiece(Code pawn, Square to_square) = 0;
};

// Nobody to ask: a promotion makes a queen.
class QueenPromotion final : public PromotionPrompt {
 public:
  Code ChoosePromotionPiece(Code pawn, Square) override { return Code(pawn.Colour(), 'Q'); }
};

}  // namespace gambitry
