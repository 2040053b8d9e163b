// SPDX-License-Identifier: GPL-3.0-or-later
// Standard chess on top of the program's move table: the table lists
// pseudo-legal moves by the placement of the pieces only, so PGN needs the
// rest here: castling rights from the moves played, en passant only right
// after a two-square advance, and no move that leaves the own king attacked.
#pragma once

#include <string>
#include <vector>

#include "rules/cell_moves.h"
#include "rules/position.h"
#include "state/state.h"
#include "state/types.h"

namespace gambitry::pgn {

// One move of standard chess, in the record's terms.
struct ChessMove {
  Square From = 0;
  Square To = 0;
  Code Special{"RM"};   // "RM", "EP", "CK", "CQ" or "P" + piece letter
  Code Captured{"MT"};  // what it takes; the pawn for en passant

  char Promotion() const { return Special.c[0] == 'P' ? Special.c[1] : '\0'; }
  friend bool operator==(const ChessMove&, const ChessMove&) = default;
};

// Castling still allowed as far as the moves so far tell (king and rook
// not moved, rook not taken): all four rights at first. EnPassant is the
// square a pawn may take en passant onto, 0 none.
struct ChessPosition : CellPosition {
  ChessPosition() { WhiteKingSide = WhiteQueenSide = BlackKingSide = BlackQueenSide = true; }

  Square LastFrom = 0;  // the move that led here, as the move table reads it
  Square LastTo = 0;
  int Ply = 0;      // moves played from the game's start
  int PlyBase = 0;  // plies from White's first move of move 1 to the game's start

  // "40. " before White's move from here, "40... " before Black's.
  std::string MovePrefix() const;
};

// The opening position, White to move.
ChessPosition StartPosition();
// A set-up start: the position of standard chess in the record's terms, its
// en passant square as the two-square advance just played.
ChessPosition PositionOf(const chess::Position& model);
// Line 0's start of the record.
ChessPosition StartPositionOf(const RecordState& rec);

// Whether a piece of the given side attacks the square.
bool IsAttacked(const BoardCells& board, Square square, bool by_white);
// Whether the side to move's king is attacked.
bool InCheck(const ChessPosition& pos);

// The position in the one model of standard chess. En passant only right
// after the two-square advance that passed the square, as the move table
// reads the last move.
chess::Position ModelOf(const ChessPosition& pos);
// A move of that model (one of ModelOf(pos)'s) in the record's terms.
ChessMove MoveOf(const ChessPosition& pos, const chess::Move& move);

// Every legal move of the side to move; promotions once per piece (Q, R, B, N).
std::vector<ChessMove> LegalMoves(const ChessPosition& pos);

// The position after a move (legal or not; the pieces move as the record's
// codes say).
ChessPosition AfterMove(const ChessPosition& pos, const ChessMove& move);

// Checks a move as the record holds it (squares, Special, Material).
// Returns "" and the legal move in out, else why standard chess refuses it
// (a phrase such as "castles through check").
std::string CheckRecordedMove(const ChessPosition& pos, const NodeRecord& node, ChessMove& out);

}  // namespace gambitry::pgn
