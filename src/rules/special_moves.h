// The rest of a chess move after the plain part: en passant, castling's
// rook, promotion; writes Special and Material into NodeBuffer and the node.
#pragma once

#include "state/state.h"

namespace gambitry {

void ApplySpecialMove(State& s);
// Asks in the panel for R, N, B or Q; returns the code of the chosen piece
// in the pawn's colour and redraws the destination square and the panel.
Code ChoosePromotionPiece(State& s, Code pawn, int16_t to_square);

}  // namespace gambitry
