/*
 * Stores the text cursor in the run state when restore is 0, otherwise moves it back.
 */
#include "state/state.h"

#include "shell/platform/platform.h"

namespace gambitry {

void KeepCursor(State& s, int16_t restore) {
  if (restore == 0) {
    s.Run.KeptRow = s.P.CursorRow();
    s.Run.KeptColumn = s.P.CursorColumn();
  } else {
    s.P.Locate(s.Run.KeptRow, s.Run.KeptColumn);
  }
}

}  // namespace gambitry
