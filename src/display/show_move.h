// SPDX-License-Identifier: GPL-3.0-or-later
// ShowMove: the one operation that places, moves or lifts a piece picture
// after the set-up, keeping DisplayBoard in step and, on a drop, recording
// what Board held on the target in CapturedCode.
#pragma once

#include <cstdint>
#include <optional>

#include "state/state.h"

namespace gambitry {

// Toggles the picture of code (blanks trimmed) on square; anything but the
// twelve piece codes draws nothing.
void TogglePiece(State& s, Code code, int16_t square);

// source: a pixel of the square left, or none (a place). drop: -1 or 0.
void ShowMove(State& s, std::optional<Pixel> source, Pixel target, Code code, int16_t drop);

}  // namespace gambitry
