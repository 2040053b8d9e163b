// SPDX-License-Identifier: GPL-3.0-or-later
// The one bridge between the record's board cells (squares 11..88, codes
// "WP", "MT", border "KO") and the model of standard chess in
// rules/position.h: a placement either way, a recorded move as a move of
// the model, a move of the model in the record's codes, and the castling
// rights as the game's start keeps them. Everything that replays the
// record's moves plays them with chess::Position::Play through these.
#pragma once

#include <cstdint>

#include "rules/position.h"
#include "state/state.h"
#include "state/types.h"

namespace gambitry {

// The cells as a position (any code other than the twelve pieces counts as
// empty) with the side to move; no rights, no en passant, clocks 0 and 1.
chess::Position PositionOfCells(const BoardCells& cells, bool white_to_move);
// The placement as board cells, border "KO", empty squares "MT".
BoardCells CellsOf(const chess::Position& pos);
// The code of the piece on a playing square: "WP", "BK", "MT".
Code CodeAt(const chess::Position& pos, Square square);

// A recorded move as a move of pos, as the record's codes say: Special "EP"
// takes en passant, "CK" / "CQ" castle from the king's home square, "P" and
// a letter promotes to that piece. The move is not checked; the squares
// must be playing squares.
chess::Move MoveOfRecord(const chess::Position& pos, Square from, Square to, Code special);
// A move of the model in the record's codes: its Special ("RM", "EP",
// "CK", "CQ", "P" + the piece letter) and its Material, what it takes in
// pos ("MT" for nothing, the pawn for en passant).
Code SpecialOf(const chess::Move& move);
Code MaterialOf(const chess::Position& pos, const chess::Move& move);

// The castling rights the game's start keeps as four flags, as the
// model's bits, and back.
uint8_t CastlingRightsOf(const GameStart& start);
void SetCastlingRights(GameStart& start, uint8_t rights);

// A move between the model and the record's cells: its squares 11..88 and
// the letter of the piece a promotion makes ('Q', 'R', 'B', 'N'; 0 for
// none). A move made from squares carries what they say and no more: what
// only a position tells (a capture, castling, en passant) comes with the
// legal move, from chess::FromUci or LegalMoves (or MoveOfRecord, from the
// record's Special).
chess::Move MoveOnSquares(Square from, Square to, char promotion = 0);
Square FromCell(const chess::Move& move);
Square ToCell(const chess::Move& move);
char PromotionLetter(const chess::Move& move);

}  // namespace gambitry
