// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/file_dialogs.h"

#include "display/panel_area.h"
#include "platform/platform.h"
#include "shell/message_box.h"
#include "shell/panel.h"

namespace gambitry {

std::string ReadPanelName(State& s, int row, int column) {
  std::string text;
  // The field ends at column 80: further keys are ignored, so nothing typed
  // runs onto the next row, the board's.
  const size_t room = column <= kPanelLastColumn ? static_cast<size_t>(kPanelLastColumn - column + 1) : 0;
  s.P.Locate(row, column);
  for (;;) {
    const std::string key = s.P.WaitKey();
    if (key == "\r") break;
    if (key == "\b") {
      if (!text.empty()) {
        // Erased on screen as in the name: what shows is what is used.
        text.pop_back();
        const int at_row = s.P.CursorRow();
        // A full field leaves the cursor on its last character, column 80.
        const int at_column = s.P.screen().WrapPending() ? kPanelLastColumn : s.P.CursorColumn() - 1;
        s.P.PrintAt(at_row, at_column, " ");
        s.P.Locate(at_row, at_column);
      }
      continue;
    }
    const size_t first = key.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::string_view kept = std::string_view(key).substr(first);
    // Extended keys (arrows, function keys) are no text.
    if (key[0] == '\0' || text.size() + kept.size() > room) continue;
    text += kept;
    s.P.Print(kept);
  }
  return text;
}

// Up to column 80, where typed text may have reached; no prompt waits any
// more, so no cursor shows.
void RestorePanel(State& s) {
  ClearPanel(s, 1, 24, true, 0);
  DrawPanel(s);
}

}  // namespace gambitry
