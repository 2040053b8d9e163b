// SPDX-License-Identifier: GPL-3.0-or-later
// The promotion prompt: the panel asks which piece a pawn on the last rank
// becomes and reads the key. The core asks through PromotionPrompt.
#pragma once

#include "state/state.h"

namespace gambitry {

class PanelPromotionPrompt final : public PromotionPrompt {
 public:
  explicit PanelPromotionPrompt(State& s) : s_(s) {}
  // Asks in the panel for R, N, B or Q, swaps the pawn's picture on
  // to_square for the new piece's, then redraws the panel.
  Code ChoosePromotionPiece(Code pawn, Square to_square) override;

 private:
  State& s_;
};

// A promotion whose piece is known beforehand (a move an engine names):
// the pawn becomes that piece ('Q', 'R', 'B' or 'N'; a queen for anything
// else), its picture swapped as after the prompt, and nothing is asked.
class ChosenPromotion final : public PromotionPrompt {
 public:
  ChosenPromotion(State& s, char piece) : s_(s), piece_(piece) {}
  Code ChoosePromotionPiece(Code pawn, Square to_square) override;

 private:
  State& s_;
  char piece_;
};

// Makes the panel's prompt the one the core asks.
void UsePanelPromotionPrompt(State& s);

}  // namespace gambitry
