// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/state.h"

namespace gambitry {

void ShowLineInfo(State& s);  // "I": the lines and where they branch

}  // namespace gambitry
