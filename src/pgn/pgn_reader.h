// Reads PGN in import format (as lenient as the standard asks: any
// spacing, move numbers optional, NAGs and "!?" glyphs skipped, ";" and
// "%" comments) into a tree. Only the first game of a file is read.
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

}  // namespace gambitry::pgn
