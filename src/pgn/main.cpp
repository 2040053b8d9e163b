// gambitry-pgn: PGN export and import of saved games.
#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "pgn/pgn_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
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
