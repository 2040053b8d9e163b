// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/build_move_table.h"

#include "platform/platform.h"
#include "rules/move_table.h"

namespace gambitry {

void BuildMoveTable(State& s) {
  if (!MoveTableNeedsBuild(s)) return;
  // The live position, not ReadPointer: reading would take a queued button
  // transition out of the queue and the board poll would miss it. A forced
  // rebuild (a line switch, a load, a new game) remembers it too: sent to
  // the corner, the pointer would stand on the board, and keys typed next
  // over the panel would wait there unread until the mouse moved.
  const PointerState live = s.P.pointer().Live();
  const int remembered_x = live.x;
  const int remembered_y = live.y;
  if (s.Moves.MoveTableStale == 0) {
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
