// SPDX-License-Identifier: GPL-3.0-or-later
// gambitry-pgn: PGN export and import of saved games.
#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "pgn_tool/pgn_tool.h"

#ifndef GAMBITRY_VERSION
#define GAMBITRY_VERSION "unknown"
#endif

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
      return std::cout ? 0 : 1;
    }
  }
  // A closed standard input is no empty PGN: the tool says which it is.
  if (fcntl(0, F_GETFD) == -1 && errno == EBADF) std::cin.setstate(std::ios::badbit);
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "gambitry-pgn: cannot find the current directory: " << ec.message() << "\n";
    return 1;
  }
  try {
    return gambitry::pgn::RunPgnTool(args, dir, std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "gambitry-pgn: " << e.what() << "\n";
    return 1;
  }
}
