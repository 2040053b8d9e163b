// SPDX-License-Identifier: GPL-3.0-or-later
// gambitry-pgn analyse: the game as PGN with a chess engine's evaluation of
// every position of every line, as [%eval +0.35] / [%eval #3] comments.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace gambitry::pgn {

// args: "analyse" and what follows it. Returns the exit status as the
// other commands do: 0 done, 1 refused or failed, 2 wrong usage.
int RunAnalyse(const std::vector<std::string>& args, const std::filesystem::path& dir, std::ostream& out,
               std::ostream& err);

// The lines of the --help text about analyse.
std::string AnalyseUsageText();

}  // namespace gambitry::pgn
