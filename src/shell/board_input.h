// SPDX-License-Identifier: GPL-3.0-or-later
// The board poll: dragging, dropping, testing moves.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace gambitry {

void PollInput(State& s);
void ShowDestinations(State& s, int16_t square);

}  // namespace gambitry
