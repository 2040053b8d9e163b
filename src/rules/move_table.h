// SPDX-License-Identifier: GPL-3.0-or-later
// The move table: pseudo-legal destination lists of the side to move.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace gambitry {

using MoveRows = std::array<std::array<int16_t, kMaxDestinations + 1>, 90>;

// Pure: clears rows 11..89 and fills the lists of the side to move from
// board; last_from / last_to are the squares of the move that produced the
// position (en passant).
// Row 89 is left holding the last queen's straight moves (scratch).
void GenerateMoveTable(const BoardCells& board, int16_t white_to_move, int16_t last_from, int16_t last_to,
                       MoveRows& table);

// The generators, each appending to row s from entry 1 (the row must be
// clear). Destinations are listed whatever they hold; only "KO" stops.
void AddPawnMovesWhite(const BoardCells& board, int16_t s, int16_t last_from, int16_t last_to,
                       MoveRows& table);
void AddPawnMovesBlack(const BoardCells& board, int16_t s, int16_t last_from, int16_t last_to,
                       MoveRows& table);
void AddKnightMoves(const BoardCells& board, int16_t s, MoveRows& table);
void AddBishopMoves(const BoardCells& board, int16_t s, MoveRows& table);
void AddRookMoves(const BoardCells& board, int16_t s, MoveRows& table);
void AddQueenMoves(const BoardCells& board, int16_t s, MoveRows& table);
void AddKingSteps(const BoardCells& board, int16_t s, MoveRows& table);
void AddKingMovesWhite(const BoardCells& board, int16_t s, MoveRows& table);
void AddKingMovesBlack(const BoardCells& board, int16_t s, MoveRows& table);

// En passant, the one test the move table and the capture share: the
// square of the pawn that a pawn of colour mover ('W' or 'B') on square s
// may take en passant after the last move last_from -> last_to, else 0.
// Only a pawn of the other colour that has just advanced two squares on its
// file onto the square beside s can be taken.
int16_t EnPassantVictim(const BoardCells& board, char mover, int16_t s, int16_t last_from, int16_t last_to);

// A set-up game whose start has an en passant square: the two-square
// advance that passed it, as the last move before the game's first. False
// (and from, to untouched) when the start has none.
bool StartAdvance(const RecordState& rec, int16_t& from, int16_t& to);

// Takes out of table the castlings a set-up game's start gave up:
// without its right a king on e1/e8 is not offered c1/g1 (c8/g8), in the
// start position and every one after it. Nothing for the opening position.
void DropCastlingTheStartGaveUp(const GameStart& start, const BoardCells& board, MoveRows& table);

// Whether the table must be rebuilt: the side to move changed or it is
// stale. Two flag comparisons.
bool MoveTableNeedsBuild(const ChessState& s);
// Rebuilds the table for the side to move from Board and the current node's
// squares, less the castlings the game's start gave up, and marks it fresh
// for that side. BuildMoveTable (display) wraps it with the beep and the
// pointer handling of the main loop.
void RebuildMoveTable(ChessState& s);

// -1 when none of the 28 entries of from's row equals to, else 0.
int16_t IsOffList(const MoveTableState& moves, int16_t from, int16_t to);

// Number of entries in a row's list (up to the first 0).
int ListLength(const MoveRows& table, int16_t s);

}  // namespace gambitry
