#pragma once

#include "state/state.h"

namespace gambitry {

void ShowLineInfo(State& s);  // "I": the lines and where they branch

}  // namespace gambitry
