// SPDX-License-Identifier: GPL-3.0-or-later
// The record's tables and the board's cells by an int index, as the
// record's files count them. Internal to record.
#pragma once

#include <cstddef>

#include "state/state.h"

namespace gambitry::record_cells {

inline NodeRecord& At(RecordState& rec, int i) {
  return rec.NodeTable[static_cast<size_t>(i)];
}
inline const NodeRecord& At(const RecordState& rec, int i) {
  return rec.NodeTable[static_cast<size_t>(i)];
}
inline Code& Cell(BoardCells& b, int k) {
  return b[static_cast<size_t>(k)];
}

}  // namespace gambitry::record_cells
