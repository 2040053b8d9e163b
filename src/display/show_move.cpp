// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/show_move.h"

#include "display/pictures.h"
#include "shell/platform/platform.h"

namespace gambitry {
namespace {

// A fixed two-character string takes a shorter value left-aligned and
// blank-padded, so trimming " X" gives "X ".
Code Trimmed(Code code) {
  if (code.c[0] == ' ') return Code(code.c[1], ' ');
  return code;
}

}  // namespace

void TogglePiece(State& s, Code code, int16_t square) {
  // Trimming can only shorten a two-character code to one character, which
  // is never a piece code, so an untrimmed comparison decides the same.
  if (!IsPieceCode(code)) return;
  const Pixel origin = SquareOrigin(square);
  PutPiecePicture(s, code, origin.x, origin.y);
}

void ShowMove(State& s, std::optional<Pixel> source, Pixel target, Code code, int16_t drop) {
  s.P.HidePointer();
  BoardCells& shown = s.Pos.DisplayBoard;
  const BoardCells& board = s.Pos.Board;
  // Every pointer position on the screen names a cell of the 10 x 10 array
  // (right of the board a border cell); a position that would name none
  // touches no cell and draws nothing.
  auto cell_of = [](Pixel p) -> int {
    const int square = SquareUnder(p.x, p.y);
    return (square >= 0 && square < 100) ? square : -1;
  };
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
  const auto t = static_cast<int16_t>(to);
  if (!source || drop != 0) {
    if (to >= 0) {
      TogglePiece(s, code, t);
      if (source) {
        TogglePiece(s, old, t);
        TogglePiece(s, code, t);
      }
    }
  } else {
    if (from >= 0) TogglePiece(s, code, static_cast<int16_t>(from));
    if (to >= 0) TogglePiece(s, code, t);
  }
  s.P.ShowPointer();
}

}  // namespace gambitry
