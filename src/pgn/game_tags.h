// SPDX-License-Identifier: GPL-3.0-or-later
// What an imported game holds beyond moves and comments: its tag pairs in
// the order read, its result, and the annotation symbols of its moves.
// They are kept in TAGS.PGN in the game's comment directory, a file the
// program itself only reads, for the printed listing's symbols (its comment
// files are TXTllnnn.DAT), so saving or commenting the game in the program
// keeps it. The file is PGN:
// the tag pairs, then one comment "[%nag LINE MOVE N...]" per annotated
// move (line number, the move's node number, its symbols), then the result.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/comments.h"
#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

using gambitry::kTagsFileName;

// (line, node number of the move) -> its annotation symbols.
using NagMap = std::map<std::pair<int, int>, std::vector<int>>;

struct GameTags {
  std::vector<PgnTag> Tags;
  std::string Result = "*";
  NagMap Nags;
};

// Whether there is anything a game made in the program would not have (it
// exports the roster of unknown values and the open result).
bool HasAnything(const GameTags& tags);

// The text of the file.
std::string TagsFileText(const GameTags& tags);

// Reads the file's text; false and why when it is no such file.
bool ReadTagsFile(std::string_view text, GameTags& tags, std::string& why);

// The tags an export writes: the stored ones in their order, Result set to
// result, and each tag of the seven-tag roster that is missing put in at
// its place in the roster ("?", the date "????.??.??").
std::vector<PgnTag> ExportTags(const std::vector<PgnTag>& stored, const std::string& result);

}  // namespace gambitry::pgn
