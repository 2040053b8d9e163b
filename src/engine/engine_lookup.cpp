// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engine_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace gambitry::engine {
namespace {

// Directories can carry the execute permission too, hence the test for a regular file. stat
// follows symbolic links, so a link to a program counts.
bool IsProgram(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first directory of path holding an executable name; "" when none.
std::string OnPath(const std::string& name, const std::string& path) {
  size_t start = 0;
  // The <= lets an empty last entry count: for "/bin:" the second pass starts at the end of the
  // string and tries "./name".
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry is the current directory.
    std::string candidate = end > start ? path.substr(start, end - start) : std::string(".");
    candidate += '/';
    candidate += name;
    if (IsProgram(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

EngineSearch EngineSearch::FromEnvironment() {
  EngineSearch search;
  // A variable that is set but empty leaves Named empty, so FindEngine searches as if it were
  // unset.
  if (const char* v = std::getenv("GAMBITRY_ENGINE"); v != nullptr) search.Named = v;
  if (const char* v = std::getenv("PATH"); v != nullptr) search.Path = v;
  return search;
}

FoundEngine FindEngine(const EngineSearch& search) {
  FoundEngine found;
  if (!search.Named.empty()) {
    // Named by the user: that one or none, never a silent stand-in.
    const std::string program =
        search.Named.find('/') != std::string::npos ? search.Named : OnPath(search.Named, search.Path);
    // OnPath has already tested what it returns; a name with a slash is taken as a path and is
    // tested only here.
    if (!program.empty() && IsProgram(program)) {
      found.Program = program;
    } else {
      found.Message = "No chess engine at GAMBITRY_ENGINE=" + search.Named;
    }
    return found;
  }
  found.Program = OnPath("stockfish", search.Path);
  for (const std::string& fallback : search.Fallbacks) {
    // The fallbacks are tried in order, and only when PATH has no stockfish.
    if (!found.Program.empty()) break;
    if (IsProgram(fallback)) found.Program = fallback;
  }
  if (found.Program.empty()) found.Message = kNoEngineMessage;
  return found;
}

}  // namespace gambitry::engine
