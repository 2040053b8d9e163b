// SPDX-License-Identifier: GPL-3.0-or-later
// The command panel's place on the text grid: columns 62..80 right of the
// board, rows 1..25; its labels take columns 62..79, typed answers and the
// key letters reach column 80. Everything that writes in the panel takes it
// from here.
#pragma once

#include "state/state.h"

namespace gambitry {

inline constexpr int kPanelColumn = 62;                                      // first column
inline constexpr int kPanelWidth = 18;                                       // the labels' columns 62..79
inline constexpr int kPanelLastColumn = 80;                                  // the last column of the screen
inline constexpr int kPanelFullWidth = kPanelLastColumn - kPanelColumn + 1;  // 62..80
inline constexpr int kPanelRows = 25;

// Blanks the panel on rows first..last: the labels' columns, or with
// to_edge through column 80. cursor as Locate's visible (-1 leaves it).
void ClearPanel(State& s, int first = 1, int last = kPanelRows, bool to_edge = false, int cursor = -1);

}  // namespace gambitry
