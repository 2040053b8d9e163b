// SPDX-License-Identifier: GPL-3.0-or-later
// gambitry: the chess study tool in its window.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/stop_signals.h"
#include "shell/fatal_signals.h"
#include "shell/program.h"
#include "shell/usage.h"
#include "state/state.h"

#ifndef GAMBITRY_VERSION
#define GAMBITRY_VERSION "unknown"
#endif

namespace {

constexpr const char* kLicence =
    "License GPL-3.0-or-later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace gambitry;
  // Only these two words as the first argument mean something else than
  // the text the program hands on; a leading number still picks the panel.
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fwrite(ProgramUsage().data(), 1, ProgramUsage().size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("gambitry %s\n%s", GAMBITRY_VERSION, kLicence);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // The command line as one text, as the old PC handed it over.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  CatchStopSignals();
  CatchFatalSignals();
  std::string error;
  std::unique_ptr<Backend> backend = MakeSdlBackend(error);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  try {
    Platform platform(*backend);
    State state(platform);
    // RunProgram keeps a changed game itself before any end (ProgramEnd or
    // a failure it cannot handle) passes on to here.
    return RunProgram(state, command_line);
  } catch (const ProgramEnd& end) {
    return end.Status();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gambitry: %s\n", e.what());
    return 2;
  }
}
