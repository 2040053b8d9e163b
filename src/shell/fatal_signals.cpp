// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/fatal_signals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <utility>

#include "engine/engine_process.h"

namespace gambitry {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGQUIT};
// Time the last words get before SIGALRM ends the program anyway.
constexpr unsigned kLastWordsSeconds = 10;
// The handler's own stack, so a stack overflow still reaches it.
constexpr size_t kHandlerStack = 256 * 1024;

std::function<void()>& LastWords() {
  static std::function<void()> words;
  return words;
}

void Say(const char* text) {
  const size_t length = std::strlen(text);
  for (size_t done = 0; done < length;) {
    const ssize_t n = write(STDERR_FILENO, text + done, length - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGSYS: return "SIGSYS";
    case SIGQUIT: return "SIGQUIT";
    default: return "a fatal signal";
  }
}

void RestoreDefaults() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
  sigaction(SIGALRM, &action, nullptr);
}

// A fault of the thread that runs the handler (a bad address, a bad
// instruction): it cannot go on, so it is handled where it happened.
bool IsFault(int signal_number, const siginfo_t& info) {
  const bool synchronous = signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL ||
                           signal_number == SIGFPE || signal_number == SIGSYS;
  return synchronous && info.si_code > 0;
}

extern "C" void OnFatal(int signal_number, siginfo_t* info, void* /*context*/) {
  // Sent from outside (kill, the terminal's Ctrl-\) to a thread of a
  // library (sound, display): the main thread, where the game lives, takes
  // it instead. A fault, or an abort of this process, stays where it is.
  const pid_t process = getpid();
  const bool from_here = info != nullptr && info->si_code <= 0 && info->si_pid == process;
  if (info != nullptr && !IsFault(signal_number, *info) && !from_here && syscall(SYS_gettid) != process) {
    syscall(SYS_tgkill, process, process, signal_number);
    return;
  }
  engine::EndEngineGroups();
  RestoreDefaults();
  alarm(kLastWordsSeconds);
  Say("gambitry: ended by ");
  Say(SignalName(signal_number));
  Say("\n");
  // Not async-signal-safe, and so last: what still works of the program
  // keeps the game.
  if (LastWords()) {
    try {
      LastWords()();
    } catch (...) {
      Say("gambitry: the game could not be kept\n");
    }
  }
  // The default action now: the end (and core) the signal would have given.
  raise(signal_number);
}

}  // namespace

void CatchFatalSignals() {
  static char stack[kHandlerStack];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFatal;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: the raise at the end acts at once.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (const int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
}

void OnFatalSignal(std::function<void()> last_words) {
  LastWords() = std::move(last_words);
}

}  // namespace gambitry
