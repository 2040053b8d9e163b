// SPDX-License-Identifier: GPL-3.0-or-later
// The command panel: drawing, polling, the command table.
#pragma once

#include <string_view>

#include "platform/pointer.h"
#include "state/state.h"

namespace gambitry {

// The message when a new line would be line 100.
inline constexpr std::string_view kNoMoreLines = "No more lines: 99 is the highest";

void DrawPanel(State& s);
void PollPanel(State& s);
void RedrawPieces(State& s);

// One panel poll on a pointer state already read by the board poll (a
// second read would take the next queued state and lose a click).
void PollPanel(State& s, PointerState pointer);
// Rows 1 and 3: the current line and the buffered node number, as the board
// poll refreshes them in either form of the panel.
void ShowLineAndNodeRows(State& s);
// The command of a left click at (x, y) on the panel's pointer bands: a
// letter, or code 0 and the scan code for the arrow rows; empty for none.
std::string_view PanelBandCommand(int x, int y);
// Points s.Up.DrawPanel at DrawPanel, for the libraries below the shell.
void WirePanel(State& s);

}  // namespace gambitry
