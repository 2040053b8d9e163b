// SPDX-License-Identifier: GPL-3.0-or-later
// Moves typed on the panel (Enter on the board screen): "Move:", then a move
// in SAN ("Nf3", "exd5", "O-O", "e8=Q") or from square to square ("g1f3",
// "G1-F3"), played exactly as a drag of that piece plays it. A move that is
// not legal, or ambiguous, is named on the panel and nothing is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/state.h"

namespace gambitry {

void TypedMovePrompt(State& s);

// What a typed text makes in the position on the board: the squares to
// drag between and the promotion piece ('Q', 'R', 'B', 'N'; 0 to ask as a
// drag asks), or the message that names why not ("Not a legal move: Nf6",
// "Which knight: Nbd2 or Nfd2?").
struct TypedMove {
  int16_t From = 0;
  int16_t To = 0;
  char Promotion = 0;
  std::string Refusal;
};
TypedMove ReadTypedMove(const State& s, std::string_view text);

}  // namespace gambitry
