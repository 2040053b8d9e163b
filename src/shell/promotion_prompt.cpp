// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/promotion_prompt.h"

#include <memory>
#include <optional>
#include <string>

#include "display/panel_area.h"
#include "platform/platform.h"
#include "rules/show_move.h"
#include "text/text.h"

namespace gambitry {

// Holds up the game until one of four letters is typed, then hands the caller the chosen piece as
// a Code. The panel area is borrowed for the menu and given back at the end. The board array is
// only read here, so storing the new piece is left to the caller.
Code PanelPromotionPrompt::ChoosePromotionPiece(Code pawn, Square to_square) {
  State& s = s_;
  const Code entry = pawn;
  ClearPanel(s);
  s.P.Locate(1, kPanelColumn);
  s.P.Print("Promotion Pieces:");
  s.P.Locate(6, kPanelColumn);
  s.P.Print("Rook:   (Enter R)");
  s.P.Locate(11, kPanelColumn);
  s.P.Print("Knight: (Enter N)");
  s.P.Locate(16, kPanelColumn);
  s.P.Print("Bishop: (Enter B)");
  s.P.Locate(21, kPanelColumn);
  s.P.Print("Queen:  (Enter Q)");
  char letter = 0;
  while (letter == 0) {
    s.P.Locate(24, kPanelColumn);
    s.P.Print("Make A Choice: ");
    s.P.Locate(24, 77, 1);
    const std::string key = s.P.WaitKey();
    const std::string upper = UpperCase(key);
    // The whole key is compared, so a two-character extended key is refused even when its second
    // character is R.
    if (upper == "R" || upper == "N" || upper == "B" || upper == "Q") letter = upper[0];
  }
  s.P.Locate(24, 77, 0);  // the prompt is answered: no cursor left blinking on the board screen
  // The colour comes from the board, not from pawn, so to_square must already hold a piece of the
  // promoting side.
  const Code result(s.Pos.Board[static_cast<size_t>(to_square)].Colour(), letter);
  ShowMove(s, std::nullopt, to_square, entry, kFalse);
  ShowMove(s, std::nullopt, to_square, result, kFalse);
  ClearPanel(s);
  if (s.Up.DrawPanel) s.Up.DrawPanel();
  return result;
}

void UsePanelPromotionPrompt(State& s) {
  // The prompt keeps a reference to s, so it must not be used after s is gone.
  s.Promotion = std::make_unique<PanelPromotionPrompt>(s);
}

}  // namespace gambitry
