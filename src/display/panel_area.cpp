// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/panel_area.h"

#include "platform/platform.h"
#include "text/text.h"

namespace gambitry {

// Prints blanks over each row, 18 columns wide or 19 with to_edge; when first is above last
// nothing is printed.
void ClearPanel(State& s, int first, int last, bool to_edge, int cursor) {
  const int width = to_edge ? kPanelFullWidth : kPanelWidth;
  for (int r = first; r <= last; ++r) {
    s.P.Locate(r, kPanelColumn, cursor);
    s.P.Print(Blanks(width));
  }
}

}  // namespace gambitry
