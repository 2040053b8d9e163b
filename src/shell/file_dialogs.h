// SPDX-License-Identifier: GPL-3.0-or-later
// The save and load dialogs in the panel, and what they share.
#pragma once

#include <string>
#include <string_view>

#include "state/state.h"

namespace gambitry {

void SaveGame(State& s);
void LoadGame(State& s);

// Key-by-key name input in the panel; returns the typed text at Enter.
std::string ReadPanelName(State& s, int row, int column);

// The message box of the shell, or the listener tests put in its place.
void ShowFileMessage(State& s, std::string_view message);
// The panel put back after a dialog.
void RestorePanel(State& s);

}  // namespace gambitry
