// SPDX-License-Identifier: GPL-3.0-or-later
// Which engine to start: the program GAMBITRY_ENGINE names, else stockfish
// on the PATH, else Debian's /usr/games/stockfish.
#pragma once

#include <string>
#include <vector>

namespace gambitry::engine {

inline constexpr const char* kNoEngineMessage = "No chess engine: install stockfish or set GAMBITRY_ENGINE";

struct EngineSearch {
  std::string Named;  // GAMBITRY_ENGINE: a path, or a name looked up on Path
  std::string Path;   // the PATH value
  std::vector<std::string> Fallbacks{"/usr/games/stockfish"};

  // From this process's environment.
  static EngineSearch FromEnvironment();
};

struct FoundEngine {
  std::string Program;  // the path to start; empty when none was found
  std::string Message;  // why none, in the program's words
};

FoundEngine FindEngine(const EngineSearch& search);

}  // namespace gambitry::engine
