// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/panel_area.h"

#include "platform/platform.h"
#include "platform/text.h"

namespace gambitry {

void ClearPanel(State& s, int first, int last) {
  for (int r = first; r <= last; ++r) {
    s.P.Locate(r, kPanelColumn);
    s.P.Print(Blanks(kPanelWidth));
  }
}

}  // namespace gambitry
