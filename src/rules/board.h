// The board model: square numbering, the opening position.
#pragma once

#include "state/types.h"

namespace gambitry {

// The opening position in all 100 cells, border "KO", ranks 3..6 "MT".
BoardCells OpeningPosition();

}  // namespace gambitry
