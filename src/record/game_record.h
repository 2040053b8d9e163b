// The node table, the line table, the start boards and their low-level
// operations.
#pragma once

#include <cstdint>
#include <string>

#include "state/state.h"

namespace gambitry {

void ResetGameRecord(RecordState& rec, const BoardCells& board);
int16_t FindFreeNode(const RecordState& rec);  // lowest free index 0..999, 1000 when full
void FreeChain(RecordState& rec, int16_t start);
int16_t FindNode(const RecordState& rec, int16_t key, int16_t line);  // 1001 when none

// Start number of a line, kept as decimal text in cells 89 and 90.
int16_t StartNumber(const RecordState& rec, int line);
void SetStartNumber(RecordState& rec, int line, int16_t number);

// Checks the record's invariants over the whole table; returns "" when they
// hold, else a description of the first one broken.
std::string CheckRecordInvariants(const RecordState& rec);

}  // namespace gambitry
