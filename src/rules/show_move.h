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

// source: a pixel of the square left, or none (a place). drop: -1 or 0.
void ShowMove(State& s, std::optional<Pixel> source, Pixel target, Code code, int16_t drop);

// A place: toggles code's picture at the pixel, as every special effect draws.
void Place(State& s, Code code, int x, int y);

}  // namespace gambitry
