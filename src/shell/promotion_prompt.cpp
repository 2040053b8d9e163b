// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/promotion_prompt.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "display/panel_area.h"
#include "platform/platform.h"
#include "rules/show_move.h"
#include "shell/panel.h"
#include "text/text.h"

namespace gambitry {
namespace {

// The pawn's picture on to_square becomes the piece's; its code returned.
Code SwapPromotedPicture(State& s, Code pawn, Square to_square, char letter) {
  // The colour comes from the board, not from pawn, so to_square must already hold a piece of the
  // promoting side.
  const Code result(s.Pos.Board[static_cast<size_t>(to_square)].Colour(), letter);
  ShowMove(s, std::nullopt, to_square, pawn, kFalse);
  ShowMove(s, std::nullopt, to_square, result, kFalse);
  return result;
}

}  // namespace

Code PanelPromotionPrompt::ChoosePromotionPiece(Code pawn, Square to_square) {
  State& s = s_;
  const Code entry = pawn;
  ClearPanel(s);
  s.P.PrintAt(1, kPanelColumn, "Promotion Pieces:");
  s.P.PrintAt(6, kPanelColumn, "Rook:   (Enter R)");
  s.P.PrintAt(11, kPanelColumn, "Knight: (Enter N)");
  s.P.PrintAt(16, kPanelColumn, "Bishop: (Enter B)");
  s.P.PrintAt(21, kPanelColumn, "Queen:  (Enter Q)");
  char letter = 0;
  while (letter == 0) {
    s.P.PrintAt(24, kPanelColumn, "Make A Choice: ");
    s.P.Locate(24, 77, 1);
    const std::string key = s.P.WaitKey();
    const std::string upper = UpperCase(key);
    // The whole key text is compared, in either case: "n" gives N, while any other key leaves
    // letter at 0 and asks again. There is no way to cancel.
    if (upper == "R" || upper == "N" || upper == "B" || upper == "Q") letter = upper[0];
  }
  s.P.Locate(24, 77, 0);  // the prompt is answered: no cursor left blinking on the board screen
  const Code result = SwapPromotedPicture(s, entry, to_square, letter);
  // DrawPanel in its usual form writes nothing on rows 6 and 16, so without this the Rook and
  // Bishop lines would stay.
  ClearPanel(s);
  DrawPanel(s);
  return result;
}

Code ChosenPromotion::ChoosePromotionPiece(Code pawn, Square to_square) {
  // toupper is undefined for negative values, hence the cast to unsigned char first.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(piece_)));
  // No key is read here: 'n' gives N, and anything but R, N or B, even 0, gives a queen.
  const char letter = upper == 'R' || upper == 'N' || upper == 'B' ? upper : 'Q';
  return SwapPromotedPicture(s_, pawn, to_square, letter);
}

// The prompt keeps a reference to s, so s must outlive it.
void UsePanelPromotionPrompt(State& s) {
  s.Promotion = std::make_unique<PanelPromotionPrompt>(s);
}

}  // namespace gambitry
