// SPDX-License-Identifier: GPL-3.0-or-later
// Standard chess on the record's board cells (squares 11..88): the attack
// test, a recorded move played onto a board, and the castling rights a
// move leaves. The engine's FEN, the line listing of engine lines and the
// PGN codec all use these; the rules themselves live in rules/position.h.
#pragma once

#include "state/types.h"

namespace gambitry {

// Whether a piece of the given side attacks the square.
bool CellAttacked(const BoardCells& board, Square square, bool by_white);

// Plays a move onto board as the record's codes say: the piece on from
// goes to to; Special "EP" also takes the pawn beside from on to's file,
// "CK" / "CQ" also move the rook from its corner past the king, "P" + a
// letter makes that piece. The move is not checked.
void PlayOnCells(BoardCells& board, Square from, Square to, Code special);

// The four castling rights of standard chess as flags.
struct CastlingFlags {
  bool& white_king_side;
  bool& white_queen_side;
  bool& black_king_side;
  bool& black_queen_side;
};
// Ends the castling rights a move between from and to ends: a king or rook
// leaving its square, or a rook taken on its corner.
void UpdateCastlingRights(CastlingFlags rights, Square from, Square to);

}  // namespace gambitry
