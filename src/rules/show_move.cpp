// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/show_move.h"

namespace gambitry {
namespace {

// A fixed two-character string takes a shorter value left-aligned and
// blank-padded, so trimming " X" gives "X ".
Code Trimmed(Code code) {
  if (code.c[0] == ' ') return Code(code.c[1], ' ');
  return code;
}

}  // namespace

void ShowMove(ChessState& s, std::optional<Square> source, Square target, Code code, int16_t drop) {
  BoardCells& shown = s.Pos.DisplayBoard;
  const BoardCells& board = s.Pos.Board;
  auto cell_of = [](Square square) -> int { return (square >= 0 && square < 100) ? square : -1; };
  int from = -1;
  if (source) {
    from = cell_of(*source);
    if (from >= 0) {
      const size_t i = static_cast<size_t>(from);
      shown[i] = board[i] == code ? kEmpty : board[i];
    }
  }
  const int to = cell_of(target);
  Code old = kEmpty;
  if (to >= 0) {
    shown[static_cast<size_t>(to)] = code;
    old = board[static_cast<size_t>(to)];
  }
  if (drop != 0) s.Pics.CapturedCode = Trimmed(old);
  // Trimming can only shorten a two-character code to one character, which
  // is never a piece code, so the view draws the untrimmed codes the same.
  PieceToggles toggles;
  const auto t = static_cast<Square>(to);
  if (!source || drop != 0) {
    if (to >= 0) {
      toggles.Add(code, t);
      if (source) {
        toggles.Add(old, t);
        toggles.Add(code, t);
      }
    }
  } else {
    if (from >= 0) toggles.Add(code, static_cast<Square>(from));
    if (to >= 0) toggles.Add(code, t);
  }
  s.View->Draw(toggles);
}

void Place(ChessState& s, Code code, Square square) {
  ShowMove(s, std::nullopt, square, code, kFalse);
}

}  // namespace gambitry
