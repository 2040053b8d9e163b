// SPDX-License-Identifier: GPL-3.0-or-later
// Symbols from the keyboard ("!"): "Symbol:" on the panel, then a digit
// gives the move that led to the position shown its symbol (1 "!", 2 "?",
// 3 "!!", 4 "??", 5 "!?", 6 "?!"), 0 takes it away. They are kept in the
// game's TAGS.PGN beside the imported ones, as the game holds it until the
// save.
#pragma once

#include "state/state.h"

namespace gambitry {

void SymbolPrompt(State& s);

// Gives the move that led to the position shown the symbol nag (1 to 6; 0
// none), in place of any of those six it had; its other symbols stay.
// False, changing nothing, at the start of a line that hangs on no move, or
// when the game's TAGS.PGN cannot be read.
bool SetShownMoveSymbol(State& s, int nag);

}  // namespace gambitry
