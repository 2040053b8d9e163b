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

// Makes the panel's prompt the one the core asks.
void UsePanelPromotionPrompt(State& s);

}  // namespace gambitry
