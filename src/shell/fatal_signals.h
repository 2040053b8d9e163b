// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end the program at once (a crash: SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT, SIGSYS, and SIGQUIT). The handler ends the chess
// engine's process group first, with async-signal-safe calls only; then,
// with every one of these signals back to its default action and an alarm
// set, so a second fault or a hang still ends the program, it runs the last
// words (keeping the game) as far as the damaged program still can; then
// the signal ends the program as it would have without the handler.
#pragma once

#include <functional>

namespace gambitry {

// Installs the handler (once per process, from main).
void CatchFatalSignals();
// What the handler does after ending the engine's group; nullptr: nothing.
void OnFatalSignal(std::function<void()> last_words);

}  // namespace gambitry
