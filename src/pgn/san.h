// SPDX-License-Identifier: GPL-3.0-or-later
// SAN moves as PGN text holds them.
#pragma once

#include <string>
#include <string_view>

#include "rules/position.h"

namespace gambitry::pgn {

// Reads a SAN move of the side to move. Accepts what PGN files commonly
// hold besides the strict form: "0-0", a missing or extra "x", a promotion
// without "=" or in lower case, long forms such as "Ng1f3" or "e2-e4",
// trailing "+", "#", "!", "?" and "e.p.". Returns "" and the move, or why
// it cannot be read: "is not a move", "is not a legal move here",
// "is ambiguous here", "needs a promotion piece", "is a null move, which
// the record cannot hold". chess::ToSan writes a move.
std::string ParseSan(const chess::Position& pos, std::string_view text, chess::Move& out);

}  // namespace gambitry::pgn
