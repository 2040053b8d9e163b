// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/state.h"

namespace gambitry {

// Rebuilds the move table only when the side changed or the table is stale;
// beeps and handles the pointer as the main loop expects. A call that has
// nothing to do costs two flag comparisons and touches nothing.
void BuildMoveTable(State& s);

}  // namespace gambitry
