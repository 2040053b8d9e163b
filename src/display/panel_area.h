// SPDX-License-Identifier: GPL-3.0-or-later
// The command panel's place on the text grid: columns 62..79 right of the
// board, rows 1..25. Everything that writes in the panel takes it from here.
#pragma once

#include "state/state.h"

namespace gambitry {

inline constexpr int kPanelColumn = 62;  // first column
inline constexpr int kPanelWidth = 18;   // columns 62..79
inline constexpr int kPanelRows = 25;

// Blanks the panel's columns on rows first..last.
void ClearPanel(State& s, int first = 1, int last = kPanelRows);

}  // namespace gambitry
