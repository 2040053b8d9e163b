// SPDX-License-Identifier: GPL-3.0-or-later
// The position on the board as an engine reads it: FEN, with castling
// rights, en passant square and clocks taken from the moves of the path
// from the game's start, as standard chess counts them.
#pragma once

#include <string>
#include <vector>

#include "rules/position.h"
#include "state/state.h"

namespace gambitry::engine {

// "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1". A castling
// right whose king or rook is not on its square is left out, so is an en
// passant square without the pawn that passed it.
std::string MakeFen(const chess::Position& position);

// Why standard chess cannot have the position ("White has no king"), or ""
// when it can: one king of each colour, no pawn on the first or last rank,
// the side not to move not in check, and piece codes only.
std::string ImpossibleReason(const BoardCells& board, bool white_to_move);

// The moves from the opening position to the position on the board: the
// current move and the ones before it back to the game's first; after a
// line switch, the line's branch move and the ones before it. Indices of
// NodeTable, first move first.
std::vector<int16_t> RecordPath(const RecordState& rec);

// The positions of path played from the game's start (the opening
// position or a set-up one, with its rights, en passant square and clocks)
// as the record's codes say: before the first move and after each. Side to
// move and move number follow the record's numbering; a move with a square
// off the board is passed over.
std::vector<chess::Position> PathPositions(const RecordState& rec, const std::vector<int16_t>& path);

struct EnginePosition {
  chess::Position Position;  // the board with the path's rights, en passant and clocks
  std::string Fen;           // empty when impossible
  std::string Impossible;    // why the engine is not asked, or ""
  int Ply = 0;               // moves played to reach it
  int16_t LastMove = -1;     // node index of the move that led here, -1 none

  bool WhiteToMove() const { return Position.SideToMove() == chess::kWhite; }
};

// The position on board with white_to_move, reached through the record's
// path.
EnginePosition PositionForEngine(const BoardCells& board, int16_t white_to_move, const RecordState& rec);

// A move of the path to the position, for people.
struct PathMove {
  int Number = 1;       // the game's move number
  bool White = true;    // White's move
  std::string Listing;  // "E2-E4", "E7-E8Q"
  std::string San;      // "e4", "e8=Q+"; "" when standard chess cannot replay it
};

// The last most moves of the record's path to the position on the board,
// first move first.
std::vector<PathMove> RecentMoves(const RecordState& rec, size_t most);

}  // namespace gambitry::engine
