// SPDX-License-Identifier: GPL-3.0-or-later
// A PGN game as a game record: the main line as line 0, its variations as
// lines numbered by their [%line N] marks when every variation has one,
// otherwise in the order they appear; the comments as comment texts per
// position.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pgn/pgn_tree.h"
#include "state/state.h"

namespace gambitry::pgn {

struct ImportedGame {
  RecordState Rec;
  // (line, node number) -> comment text in UTF-8, of characters the PC
  // character set holds; node number 0 is a line's start.
  std::map<std::pair<int, int>, std::string> Comments;
  // (line, node number of the move) -> its annotation symbols.
  std::map<std::pair<int, int>, std::vector<int>> Nags;
  // As read, Result set to the game's result, and the roster's missing
  // tags put in at their places.
  std::vector<PgnTag> Tags;
  std::string Result = "*";
  int Replaced = 0;  // characters of the comments that became "?"
};

struct ImportError {
  SourcePlace Place;
  std::string Message;  // e.g. "12... Nf6 is not a legal move here"
};

// Fills out, or returns false with where and why the game does not fit the
// record: a FEN tag naming a position standard chess cannot have (the
// set-up checks; a set-up game starts line 0 there), another variant, an illegal or ambiguous
// move, a null move, more than 1000 moves or more lines than 1..99, marks that do not
// number the lines as the record does (twice, out of range, not above the
// parent's number). A variation of the game's first move becomes a line
// opened at the opening position.
bool PgnToRecord(const PgnGame& game, ImportedGame& out, ImportError& error);

}  // namespace gambitry::pgn
