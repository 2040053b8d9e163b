// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace gambitry {
namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

// Async-signal-safe: one store, nothing else.
extern "C" void NoteStopSignal(int signal_number) {
  if (g_stop_signal == 0) g_stop_signal = signal_number;
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted waits end early, so the note is acted on soon.
  action.sa_flags = 0;
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

int StopSignal() {
  return static_cast<int>(g_stop_signal);
}

void ClearStopSignal() {
  g_stop_signal = 0;
}

}  // namespace gambitry
