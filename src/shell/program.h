// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the main loop, NewGame.
#pragma once

#include <cstdint>
#include <string>

#include "state/state.h"

namespace gambitry {

// Runs the program from the title screen until the user leaves; returns
// the exit status. The error handler is installed on s.P here.
int RunProgram(State& s, const std::string& command_line);
void NewGame(State& s);

}  // namespace gambitry
