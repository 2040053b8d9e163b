// SPDX-License-Identifier: GPL-3.0-or-later
// The command table on top of the shell: the main loop's poll, the panel's
// pointer bands and keys, each command dispatched to its screen or dialog.
// Nothing else of the shell includes it.
#pragma once

#include <string_view>
#include <vector>

#include "platform/pointer.h"
#include "state/state.h"

namespace gambitry {

// One poll of the main loop: the comment editor on a right click, the panel
// under the pointer right of the board, else the board (PollBoard).
void PollInput(State& s);

void PollPanel(State& s);
// One panel poll on a pointer state already read by the board poll (a
// second read would take the next queued state and lose a click).
void PollPanel(State& s, PointerState pointer);
// The command of a left click at (x, y) on the panel's pointer bands: a
// letter, or code 0 and the scan code for the arrow rows; empty for none.
std::string_view PanelBandCommand(int x, int y);
// Runs the panel command of key (upper case; the arrows as PollKey gives
// them) as the panel does, with the move table marked for rebuilding after a
// walk that keeps the side to move. False when key is no command.
bool RunPanelCommand(State& s, std::string_view key);

// The keys of the panel's command table.
std::vector<std::string_view> PanelCommandKeys();

}  // namespace gambitry
