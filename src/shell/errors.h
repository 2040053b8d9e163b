// The central error handler and the message box.
#pragma once

#include <string_view>

#include "shell/platform/platform.h"
#include "state/state.h"

namespace gambitry {

ErrorOutcome HandleError(State& s, int error);
void ShowMessageBox(State& s, std::string_view message);
// Installs HandleError as s.P's handler.
void InstallErrorHandler(State& s);

}  // namespace gambitry
