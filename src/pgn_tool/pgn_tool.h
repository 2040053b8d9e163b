// SPDX-License-Identifier: GPL-3.0-or-later
// The gambitry-pgn command line: export a saved game as PGN, import a PGN
// game as a saved game.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace gambitry::pgn {

// Runs one command (args without the program's name) on the saved games in
// dir; "-" as the PGN file of import reads in. Messages go to err. Returns
// the exit status: 0 done, 1 refused or failed, 2 wrong usage.
int RunPgnTool(const std::vector<std::string>& args, const std::filesystem::path& dir, std::istream& in,
               std::ostream& out, std::ostream& err);

// The --help text.
std::string UsageText();

}  // namespace gambitry::pgn
