// SPDX-License-Identifier: GPL-3.0-or-later
// The line information screen: in the panel columns, each line in use with
// the line it branches from and the node number of its branch move, one row
// per key.
#include "shell/line_info.h"

#include "display/panel_area.h"
#include "platform/platform.h"
#include "shell/panel.h"
#include "text/text.h"

namespace gambitry {
namespace {

// The closing's two rows at the foot of the panel.
constexpr int kClosingRow = 23;

}  // namespace

void ShowLineInfo(State& s) {
  Platform& p = s.P;
  ClearPanel(s, 1, 24, true);  // up to column 80, so nothing another text left stays
  p.PrintAt(1, kPanelColumn, "Any key scrolls");
  p.PrintAt(2, kPanelColumn, "Except 'Q' quits");
  p.PrintAt(3, kPanelColumn, "      line node");
  p.Locate(4, kPanelColumn);

  // A take-back frees line numbers below lines still in use: those are
  // skipped, never an end of the list.
  for (int line = 0; line < kLineCount; ++line) {
    const LineRecord& record = s.Rec.LineTable[line];
    if (record.InUse != kTrue) continue;
    p.Locate(p.CursorRow(), kPanelColumn);
    p.PrintNumber(line);
    p.Print("  ");
    p.PrintNumber(record.ParentLine);
    p.Print("  ");
    p.PrintNumber(record.BranchNodeNum);
    // Past the bottom row only the panel scrolls: the board stays put.
    p.PrintLineWithin(kPanelColumn, kPanelLastColumn);
    if (UpperCase(p.WaitKey()) == "Q") break;
  }
  // The closing must not cover the last lines listed: they move up clear
  // of its rows first.
  const int last_listed = p.CursorRow() - 1;
  if (last_listed >= kClosingRow) {
    p.ScrollText(1, kPanelColumn, 24, kPanelLastColumn, last_listed - kClosingRow + 1, true, 7);
  }

  p.PrintAt(23, kPanelColumn, "Press Any Key To");
  p.PrintAt(24, kPanelColumn, "Exit This Screen");
  p.WaitKey();

  ClearPanel(s, 1, 24, true);  // up to column 80, so nothing another text left stays
  DrawPanel(s);
}

}  // namespace gambitry
