#pragma once

#include "state/state.h"

namespace gambitry {

// Lists a line's moves in the panel or on the printer.
void ListLine(State& s);

}  // namespace gambitry
