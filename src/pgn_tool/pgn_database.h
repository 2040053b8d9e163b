// SPDX-License-Identifier: GPL-3.0-or-later
// gambitry-pgn's commands on the reference database: index (PGN files into
// it), explore (the moves played in a position) and games (the games
// through it).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace gambitry::pgn {

inline constexpr const char* kDatabaseSynopsis =
    "gambitry-pgn index FILE.pgn... [--db DB] [--plies N]\n"
    "       gambitry-pgn explore [--db DB] [FEN | MOVES] [FILTER...]\n"
    "                            [--player NAME [--as white|black]]\n"
    "       gambitry-pgn games [--db DB] [FEN | MOVES] [FILTER...]\n"
    "                          [--sort elo|date|white|black] [--reverse]\n"
    "                          [--limit K] [--count]\n"
    "       FILTER: --player NAME, --white NAME, --black NAME, --elo MIN-MAX,\n"
    "               --year FROM-TO, --result 1-0|0-1|1/2-1/2|*, --eco A00-B99,\n"
    "               --event TEXT\n";

// Whether args (without the program's name) are one of these commands.
bool IsDatabaseCommand(const std::vector<std::string>& args);
// Runs it; files are found in dir. progress: whether the index may show its
// progress line on err (a terminal).
int RunDatabaseCommand(const std::vector<std::string>& args, const std::filesystem::path& dir,
                       std::ostream& out, std::ostream& err, bool progress);

// The part of --help that tells of them.
std::string DatabaseUsageText();

}  // namespace gambitry::pgn
