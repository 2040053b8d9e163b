// SPDX-License-Identifier: GPL-3.0-or-later
// Standard chess on the record's board cells (squares 11..88): the attack
// test, a recorded move played onto a board, and the castling rights a
// move leaves. The engine's FEN, the line listing of engine lines and the
// PGN codec all use these; the rules themselves live in rules/position.h.
#pragma once

#include "rules/position.h"
#include "state/types.h"

namespace gambitry {

// Whether a piece of the given side attacks the square.
bool CellAttacked(const BoardCells& board, Square square, bool by_white);

// Plays a move onto board as the record's codes say: the piece on from
// goes to to; Special "EP" also takes the pawn beside from on to's file,
// "CK" / "CQ" also move the rook from its corner past the king, "P" + a
// letter makes that piece. The move is not checked.
void PlayOnCells(BoardCells& board, Square from, Square to, Code special);

// A position on the record's cells with what standard chess adds to the
// placement: the common part of the engine's FEN fields and the PGN
// codec's position.
struct CellPosition {
  BoardCells Board{};
  bool WhiteToMove = true;
  bool WhiteKingSide = false;
  bool WhiteQueenSide = false;
  bool BlackKingSide = false;
  bool BlackQueenSide = false;
  Square EnPassant = 0;  // 0: none
};

// Ends the castling rights a move between from and to ends: a king or rook
// leaving its square, or a rook taken on its corner.
void UpdateCastlingRights(CellPosition& pos, Square from, Square to);

// A move between the model and the record's cells: its squares 11..88 and
// the letter of the piece a promotion makes ('Q', 'R', 'B', 'N'; 0 for
// none). A move made from squares carries what they say and no more: what
// only a position tells (a capture, castling, en passant) comes with the
// legal move, from chess::FromUci or LegalMoves.
chess::Move MoveOnSquares(Square from, Square to, char promotion = 0);
Square FromCell(const chess::Move& move);
Square ToCell(const chess::Move& move);
char PromotionLetter(const chess::Move& move);

}  // namespace gambitry
