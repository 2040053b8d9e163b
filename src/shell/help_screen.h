#pragma once

#include "state/state.h"

namespace gambitry {

void ShowHelpScreen(State& s);  // "?"

}  // namespace gambitry
