// SPDX-License-Identifier: GPL-3.0-or-later
// The 64-bit Zobrist key of a position: the key the opening explorer and
// any table of positions use. It covers the placement, the side to move,
// the castling rights, and the en passant file only when an en passant
// capture is pseudo-legally possible (a pawn of the side to move stands
// beside the pawn that passed; a pin is not looked at), so two positions
// that differ only by an en passant square no pawn can use share a key.
//
// The fixed keys are a constexpr table drawn from splitmix64 seeded with
// 0x67616D6269747279 (the bytes "gambitry"), in this order: 12 x 64
// piece-square keys (white pawn, knight, bishop, rook, queen, king, then
// black, each a1..h8), one for Black to move, four for the castling rights
// K, Q, k, q, eight for the en passant files a..h. Changing the seed or the
// order changes every stored key.
//
// The key is recomputed from the position on each call (64 squares), not
// kept incrementally: positions are played by copy and the key is asked
// for far less often than moves are generated.
#pragma once

#include <cstdint>

#include "rules/position.h"

namespace gambitry::chess {

uint64_t ZobristKey(const Position& pos);

}  // namespace gambitry::chess
