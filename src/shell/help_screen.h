// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/state.h"

namespace gambitry {

void ShowHelpScreen(State& s);  // "?"

}  // namespace gambitry
