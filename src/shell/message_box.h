// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "state/state.h"

namespace gambitry {

// The message box: the graphics screen is saved, the message shown alone on
// the text screen for five seconds, and the screen put back exactly (on the
// text screen, the text screen is put back). The error handler, the board
// input and the file dialogs show their messages through it.
void ShowMessageBox(State& s, std::string_view message);

}  // namespace gambitry
