// SPDX-License-Identifier: GPL-3.0-or-later
// The opening of the position on the board, for the explorer and the
// analysis screen: the name of the position itself, else of the deepest
// named position on the record's path to it (database/openings.h).
#pragma once

#include <string>

#include "state/state.h"

namespace gambitry {

// "B90 Sicilian, Najdorf", or "" when no position on the way has a name.
std::string OpeningOnBoard(const State& s);

}  // namespace gambitry
