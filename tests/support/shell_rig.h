// SPDX-License-Identifier: GPL-3.0-or-later
// The rig of the shell's tests: a recording machine on the board screen
// with the program's error handler, noting the screen's rows on request.
// For test programs that link the shell.
#pragma once

#include <string>
#include <vector>

#include "shell/errors.h"
#include "support/machine.h"
#include "support/recording_backend.h"

namespace gambitry::testing {

struct ShellRig : RecordingMachine {
  ShellRig() {
    InstallErrorHandler(state);
    ShowBoardScreen(platform);
  }
  // Notes rows 1..24 (columns first..last) at this point of the script.
  void Note(int first = 62, int last = 80) {
    backend.Call([this, first, last] { noted.push_back(PanelRows(platform, first, last)); });
  }
  std::vector<std::vector<std::string>> noted;
};

}  // namespace gambitry::testing
