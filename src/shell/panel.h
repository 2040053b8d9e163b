// The command panel: drawing, polling, the command table.
#pragma once

#include "state/state.h"

namespace gambitry {

void DrawPanel(State& s);
void PollPanel(State& s);
void GoToLineEnd(State& s);
void RedrawPieces(State& s);

}  // namespace gambitry
