// SPDX-License-Identifier: GPL-3.0-or-later
// The rest of a chess move after the plain part: en passant, castling's
// rook, promotion; writes Special and Material into NodeBuffer and the node.
#pragma once

#include "state/state.h"

namespace gambitry {

// For the move in NodeBuffer (from- and to-square), recorded as node
// CurrentNode: removes a pawn taken en passant, moves the castling rook,
// promotes a pawn on the last rank (asking for the piece through the
// board view), writes Special
// (and for en passant Material) into NodeBuffer and the node, and when the
// move was special copies Board cells 11..88 into DisplayBoard. Record 1000
// is never written: with CurrentNode = NoNode only NodeBuffer changes.
void ApplySpecialMove(ChessState& s);

// The same for a node held elsewhere (the move's from- and to-square and
// PrevIndex are read from node; Special and Material are written to node
// and NodeBuffer).
void ApplySpecialMoveTo(ChessState& s, NodeRecord& node);

// What ApplySpecialMove would write into Special for that move in the
// present Board and move table, without doing it: "RM", "EP", "CK", "CQ",
// or "P?" for a promotion (the piece is asked for only when it is made).
Code PredictSpecial(const ChessState& s, int16_t from, int16_t to, int16_t prev_index);

}  // namespace gambitry
