#pragma once

#include "state/state.h"

namespace gambitry {

void LoadGame(State& s);

}  // namespace gambitry
