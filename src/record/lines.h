// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and switching lines.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace gambitry {

// The next line in use above the current one, or, from the highest line, a
// new line branching at the move on the board. False when a new line is
// needed and line 99 is taken (nothing changes).
bool NextLine(ChessState& s);
// The next line in use below the current one; false on line 0 (nothing
// changes).
bool PreviousLine(ChessState& s);
// Line n when it exists (0 <= n <= HighLine, in use); false otherwise,
// changing nothing.
bool GoToLine(ChessState& s, int16_t n);
// Clears the screen, puts the board picture and the line's start position.
void ShowLineStart(ChessState& s, int16_t line);

// Writes a new line's record and start position: in use, branching after
// the move numbered branch_num of parent (0 and 0 at the opening
// position), start number branch_num.
void WriteNewLine(RecordState& rec, int16_t line, int16_t branch_num, int16_t parent,
                  const BoardCells& start);

}  // namespace gambitry
