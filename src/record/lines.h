// Opening and switching lines.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace gambitry {

void NextLine(State& s);
void PreviousLine(State& s);
void GoToLine(State& s, int16_t n);
// Clears the screen, puts the board picture and the line's start position.
void ShowLineStart(State& s, int16_t line);

}  // namespace gambitry
