// SPDX-License-Identifier: GPL-3.0-or-later
// Moves of a position as text: standard algebraic notation (SAN) and the
// long algebraic form of UCI ("e2e4", "e7e8q").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/position.h"

namespace gambitry::chess {

// The move (one of pos's legal moves) in SAN, with "+" or "#" when it gives
// check or mate: "Nbd7", "exd6", "e8=Q+", "O-O-O".
std::string ToSan(const Position& pos, const Move& move);

// Reads a SAN move of the side to move. Accepts besides the strict form
// "0-0", a missing or extra "x", a promotion without "=" or in lower case,
// long forms such as "Ng1f3" or "e2-e4", and trailing "+", "#", "!", "?"
// and "e.p.". Returns "" and the move, or why not: "is not a move",
// "is not a legal move here", "is ambiguous here", "needs a promotion
// piece".
std::string FromSan(const Position& pos, std::string_view text, Move& out);
// The same among moves, pos's legal moves as LegalMoves gives them (for a
// caller that has them already).
std::string FromSan(const Position& pos, const MoveList& moves, std::string_view text, Move& out);

// The legal moves of pos a SAN text may mean, read as FromSan reads it:
// more than one when it is ambiguous, each promotion piece when it names
// none; only those of the piece it names when it names one. None for text
// that is no move.
std::vector<Move> SanMatches(const Position& pos, std::string_view text);

// "e2e4", "e7e8q", "e1g1" for castling.
std::string ToUci(const Move& move);
// Reads a UCI move and finds it among the legal moves: "" and the move, or
// "is not a move" / "is not a legal move here".
std::string FromUci(const Position& pos, std::string_view text, Move& out);

}  // namespace gambitry::chess
