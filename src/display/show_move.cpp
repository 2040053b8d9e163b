// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/show_move.h"

#include <memory>
#include <optional>

#include "display/pictures.h"
#include "platform/platform.h"

namespace gambitry {

void TogglePiece(State& s, Code code, int16_t square) {
  // Trimming can only shorten a two-character code to one character, which
  // is never a piece code, so an untrimmed comparison decides the same.
  if (!IsPieceCode(code)) return;
  const Pixel origin = ScreenOrigin(s, square);
  PutPiecePicture(s, code, origin.x, origin.y);
}

void ShowMoveAt(State& s, std::optional<Pixel> source, Pixel target, Code code, int16_t drop) {
  std::optional<Square> from;
  if (source) from = ScreenSquareUnder(s, source->x, source->y);
  ShowMove(s, from, ScreenSquareUnder(s, target.x, target.y), code, drop);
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

void UseScreenView(State& s) {
  s.View = std::make_unique<ScreenBoardView>(s);
}

}  // namespace gambitry
