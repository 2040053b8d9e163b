// SPDX-License-Identifier: GPL-3.0-or-later
// The central error handler (its message box, ShowMessageBox, is in
// state/state.h, shared with the file dialogs).
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "state/state.h"

namespace gambitry {

ErrorOutcome HandleError(State& s, int error);
// After a set-up sequence: one message box naming the picture files it
// could not use and the directories they were looked for in, leaving out
// those already told this run; nothing when there are none.
void TellUnusablePictures(State& s);
// Installs HandleError as s.P's handler.
void InstallErrorHandler(State& s);

}  // namespace gambitry
