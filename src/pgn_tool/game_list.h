// SPDX-License-Identifier: GPL-3.0-or-later
// The PGN file side of the command line: opening it (a file, or standard
// input), naming a game, and the list of the games a file holds.
#pragma once

#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <string>

#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

// Opens the PGN input: "-" is in (false when it is closed), else the file
// name in dir (false when it is missing, unreadable or a directory), held
// in file. false and why in the tool's words.
bool OpenPgn(const std::string& name, const std::filesystem::path& dir, std::istream& in, std::ifstream& file,
             std::istream*& input, std::string& why);

// A game number as typed: 1 or more.
bool GameNumber(const std::string& text, long& number);

// "Gamma, Greta - Delta, Dmitri, 1923.04.03": the players and the date the
// tags know (the event when no player is known); "" when none.
std::string GameLabel(const PgnGame& game);

// The moves of the main line (a move being White's and Black's ply).
int MainLineMoves(const PgnGame& game);

// Whether the game starts from a set-up position (a FEN tag other than the
// opening position).
bool StartsSetUp(const PgnGame& game);

// Writes one row per game of the input to out: number, White, Black, Event,
// Date, Result, moves, and "set-up position" where there is one; a game
// that cannot be read gets its row with the reason. shown names the input
// in messages. Returns false when the input cannot be read (why in err).
bool ListGames(std::istream& input, const std::string& shown, std::ostream& out, std::ostream& err);

}  // namespace gambitry::pgn
