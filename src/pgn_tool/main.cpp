// SPDX-License-Identifier: GPL-3.0-or-later
// gambitry-pgn: PGN export and import of saved games.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "pgn_tool/pgn_tool.h"
#include "pgn_tool/tool_exit.h"

#ifndef GAMBITRY_VERSION
#define GAMBITRY_VERSION "unknown"
#endif

namespace {

// What was written to standard output is on its way only once stdio lets
// it go: a full disk or a closed pipe shows here, and is a failure.
int Finish(int status) {
  // The cause of a write that failed already is still in errno: the
  // stream does nothing after its first failure.
  int cause = std::cout ? 0 : errno;
  const auto step = [&cause](auto flush) {
    errno = 0;
    if (!flush() && cause == 0) cause = errno;
  };
  step([] { return static_cast<bool>(std::cout.flush()); });
  step([] { return std::fflush(stdout) == 0; });
  if (std::cout && std::ferror(stdout) == 0) return status;
  std::cerr << "gambitry-pgn: cannot write to standard output"
            << (cause != 0 ? ": " + std::error_code(cause, std::generic_category()).message() : std::string())
            << "\n";
  return gambitry::pgn::kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --version wherever the options are (not after "--", where words start).
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--version") {
      std::cout << "gambitry-pgn " << GAMBITRY_VERSION << "\n"
                << "License GPL-3.0-or-later <https://gnu.org/licenses/gpl.html>.\n"
                << "This is free software: you are free to change and redistribute it.\n"
                << "There is NO WARRANTY, to the extent permitted by law.\n"
                << std::flush;
      return Finish(gambitry::pgn::kDone);
    }
  }
  // A closed standard input is no empty PGN: the tool says which it is.
  if (fcntl(0, F_GETFD) == -1 && errno == EBADF) std::cin.setstate(std::ios::badbit);
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "gambitry-pgn: cannot find the current directory: " << ec.message() << "\n";
    return gambitry::pgn::kFailed;
  }
  try {
    return Finish(gambitry::pgn::RunPgnTool(args, dir, std::cin, std::cout, std::cerr));
  } catch (const std::exception& e) {
    std::cerr << "gambitry-pgn: " << e.what() << "\n";
    return gambitry::pgn::kFailed;
  }
}
