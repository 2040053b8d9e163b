// SPDX-License-Identifier: GPL-3.0-or-later
// Standard algebraic notation for the moves of a position.
#pragma once

#include <string>
#include <string_view>

#include "pgn/chess_position.h"

namespace gambitry::pgn {

// The move (one of LegalMoves(pos)) in SAN, with "+" or "#" when it gives
// check or mate: "Nbd7", "exd6", "e8=Q+", "O-O-O".
std::string MoveToSan(const ChessPosition& pos, const ChessMove& move);

// Reads a SAN move of the side to move. Accepts what PGN files commonly
// hold besides the strict form: "0-0", a missing or extra "x", a promotion
// without "=" or in lower case, long forms such as "Ng1f3" or "e2-e4",
// trailing "+", "#", "!", "?" and "e.p.". Returns "" and the move, or why
// it cannot be read: "is not a move", "is not a legal move here",
// "is ambiguous here", "needs a promotion piece", "is a null move, which
// the record cannot hold".
std::string ParseSan(const ChessPosition& pos, std::string_view text, ChessMove& out);

}  // namespace gambitry::pgn
