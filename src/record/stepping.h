// Recording moves and stepping through a line.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace gambitry {

// Appends the move as the next node of the current line. Returns false
// when the record is full (the caller takes the move back).
bool AppendMove(State& s, int16_t from, int16_t to);
void StepForward(State& s);
void StepBack(State& s);
void TakeBack(State& s);
void DeleteBranchLines(State& s, int16_t node);
// Replays a recorded move on the screen and in Board (move, drop, copy).
void ShowRecordedMove(State& s, int16_t from, int16_t to);

}  // namespace gambitry
