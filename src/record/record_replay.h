// SPDX-License-Identifier: GPL-3.0-or-later
// Replaying the whole record on a plain board: every line must start at
// the position its branch move leaves, and every move must be one this
// program records. Pure: no screen, no platform.
#pragma once

#include <string>

#include "state/state.h"

namespace gambitry {

// Whether the stored start board of line (cells 11..88) is board.
bool SameStartBoard(const RecordState& rec, int line, const BoardCells& board);

// Replays every line that holds moves from the opening position, each from
// its branch move; "" when every line's start board is the position its
// branch move leaves (line 0's the opening position) and every move is one
// the program could have recorded there, else why not: a move from an empty
// square, by the side not to move, onto a square whose piece it does not
// name as taken, an en passant without the two-square advance before it,
// castling without its king and rook at home, a promotion that is none, a
// pawn left on the last rank. Needs a record whose links hold
// (CheckRecordInvariants).
std::string CheckReplay(const RecordState& rec);
// The same for a record whose line 0 starts at another position.
std::string CheckReplay(const RecordState& rec, const BoardCells& opening);

}  // namespace gambitry
