// SPDX-License-Identifier: GPL-3.0-or-later
// The record's moves against standard chess: the program's board lists
// moves by the placement of the pieces only, so before a recorded move goes
// into PGN it is checked here against the model (castling rights from the
// moves played, en passant only right after a two-square advance, no move
// that leaves the own king attacked).
#pragma once

#include <string>

#include "rules/position.h"
#include "state/state.h"

namespace gambitry::pgn {

// Line 0's start of the record: the opening position, or the set-up one
// with its rights, en passant square and clocks.
chess::Position StartPositionOf(const RecordState& rec);

// "40. " before White's move from pos, "40... " before Black's.
std::string MovePrefixAt(const chess::Position& pos);

// Checks a move as the record holds it (squares, Special, Material).
// Returns "" and the legal move in out, else why standard chess refuses it
// (a phrase such as "castles through check").
std::string CheckRecordedMove(const chess::Position& pos, const NodeRecord& node, chess::Move& out);

}  // namespace gambitry::pgn
