// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that ask the program to stop (SIGTERM, SIGINT, SIGHUP). Their
// handler only notes the signal; the platform acts on it at its next pump,
// where the program can still keep its game.
#pragma once

namespace gambitry {

// Installs the handler for the three signals (once per process).
void CatchStopSignals();
// The signal that arrived first, 0 when none has.
int StopSignal();
// Forgets an arrived signal (tests).
void ClearStopSignal();

}  // namespace gambitry
