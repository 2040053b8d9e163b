// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/state.h"

namespace gambitry {

// The comment editor of the position on the board: the panel columns 62 to
// 80 become a scrolling window over the rows of its comment file.
void EditComment(State& s);

}  // namespace gambitry
