// SPDX-License-Identifier: GPL-3.0-or-later
// ShowMove: the one operation that places, moves or lifts a piece picture
// after the set-up. It keeps DisplayBoard in step and, on a drop, records
// what Board held on the target in CapturedCode; the pictures it toggles
// are drawn through the board view.
#pragma once

#include <cstdint>
#include <optional>

#include "state/state.h"

namespace gambitry {

// source: the square left, or none (a place). drop: -1 or 0. A square off
// the 10 x 10 array touches no cell and draws nothing.
void ShowMove(ChessState& s, std::optional<Square> source, Square target, Code code, int16_t drop);

// A place: toggles code's picture on the square, as every special effect
// draws.
void Place(ChessState& s, Code code, Square square);

}  // namespace gambitry
