// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/build_move_table.h"

#include "platform/platform.h"
#include "rules/move_table.h"

namespace gambitry {

void BuildMoveTable(State& s) {
  if (!MoveTableNeedsBuild(s)) return;
  int remembered_x = 0;
  int remembered_y = 0;
  if (s.Moves.MoveTableStale == 0) {
    // The live position, not ReadPointer: reading would take a queued
    // button transition out of the queue and the board poll would miss it.
    const PointerState live = s.P.pointer().Live();
    remembered_x = live.x;
    remembered_y = live.y;
    s.P.HidePointer();
    s.P.ResetPointer();
  }
  RebuildMoveTable(s);
  s.P.Beep();
  s.P.ResetPointer();
  s.P.MovePointer(remembered_x, remembered_y);
  s.P.ShowPointer();
}

}  // namespace gambitry
