// SPDX-License-Identifier: GPL-3.0-or-later
// Reads PGN in import format (as lenient as the standard asks: any
// spacing, move numbers optional, "!?" glyphs as the NAGs they stand for,
// ";" and "%" comments) into a tree, one game at a time.
#pragma once

#include <string>
#include <string_view>

#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

struct PgnReadError {
  SourcePlace Place;
  std::string Message;  // e.g. "a variation is not closed"
};

// True and the game, or false and where and why the text is no PGN game.
// A file without any game is an error too.
bool ReadFirstGame(std::string_view text, PgnGame& game, PgnReadError& error);

// The same for the text of one game that starts at the place start of its
// file (so that places name the file's lines).
bool ReadGame(std::string_view text, SourcePlace start, PgnGame& game, PgnReadError& error);

// The same with the variations skipped unread (their moves, comments and
// depth): for what keeps only the main line, which so takes a game over
// the limits on variations.
bool ReadMainLine(std::string_view text, SourcePlace start, PgnGame& game, PgnReadError& error);

// At most this many characters of the input are quoted in a message.
inline constexpr size_t kMostQuoted = 40;
// text as a message quotes it: cut after kMostQuoted characters (UTF-8
// characters, not bytes) with "..." added.
std::string Shortened(std::string_view text);

}  // namespace gambitry::pgn
