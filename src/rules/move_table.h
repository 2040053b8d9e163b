// The move table: pseudo-legal destination lists of the side to move.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace gambitry {

using MoveRows = std::array<std::array<int16_t, kMaxDestinations + 1>, 90>;

// Pure: clears rows 11..89 and fills the lists of the side to move from
// board; last_from / last_to are the current node's squares (en passant).
void GenerateMoveTable(const BoardCells& board, int16_t white_to_move, int16_t last_from,
                       int16_t last_to, MoveRows& table);

// Rebuilds only when the side changed or the table is stale; beeps and
// handles the pointer as the main loop expects.
void BuildMoveTable(State& s);

// -1 when none of the 28 entries of from's row equals to, else 0.
int16_t IsOffList(const MoveTableState& moves, int16_t from, int16_t to);

}  // namespace gambitry
