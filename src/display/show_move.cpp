// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/show_move.h"

#include <memory>
#include <optional>
#include <string>

#include "display/panel_area.h"
#include "display/pictures.h"
#include "platform/platform.h"
#include "text/text.h"

namespace gambitry {

void TogglePiece(State& s, Code code, int16_t square) {
  // Trimming can only shorten a two-character code to one character, which
  // is never a piece code, so an untrimmed comparison decides the same.
  if (!IsPieceCode(code)) return;
  const Pixel origin = SquareOrigin(square);
  PutPiecePicture(s, code, origin.x, origin.y);
}

void ShowMoveAt(State& s, std::optional<Pixel> source, Pixel target, Code code, int16_t drop) {
  std::optional<Square> from;
  if (source) from = SquareUnder(source->x, source->y);
  ShowMove(s, from, SquareUnder(target.x, target.y), code, drop);
}

void ScreenBoardView::Draw(const PieceToggles& toggles) {
  s_.P.HidePointer();
  for (int i = 0; i < toggles.count; ++i) {
    const auto& t = toggles.items[static_cast<size_t>(i)];
    TogglePiece(s_, t.code, t.square);
  }
  s_.P.ShowPointer();
}

void ScreenBoardView::ShowEmptyBoard() {
  s_.P.ClearScreen();
  PutBoardPicture(s_);
}

Code ScreenBoardView::ChoosePromotionPiece(Code pawn, Square to_square) {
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
    if (upper == "R" || upper == "N" || upper == "B" || upper == "Q") letter = upper[0];
  }
  s.P.Locate(24, 77, 0);  // the prompt is answered: no cursor left blinking on the board screen
  const Code result(s.Pos.Board[static_cast<size_t>(to_square)].Colour(), letter);
  ShowMove(s, std::nullopt, to_square, entry, kFalse);
  ShowMove(s, std::nullopt, to_square, result, kFalse);
  ClearPanel(s);
  if (s.Up.DrawPanel) s.Up.DrawPanel();
  return result;
}

void UseScreenView(State& s) {
  s.View = std::make_unique<ScreenBoardView>(s);
}

}  // namespace gambitry
