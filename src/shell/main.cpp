// gambitry: the chess study tool in its window.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "shell/platform/platform.h"
#include "shell/platform/sdl/sdl_backend.h"
#include "shell/platform/stop_signals.h"
#include "shell/program.h"
#include "state/state.h"

int main(int argc, char** argv) {
  using namespace gambitry;
  // The command line as one text, as the old PC handed it over.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  CatchStopSignals();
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
