// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/comments.h"
#include "state/state.h"

namespace gambitry {

// The comment editor of the position on the board: the panel columns 62 to
// 80 become a scrolling window over the rows of its comment file.
void EditComment(State& s);

// T: the comments of positions the record no longer has, and their
// annotation symbols, are no longer the game's, so a move recorded later
// under the same numbers starts with none. Only the game in memory changes:
// the disk keeps them for the saved game until the game is saved.
void ForgetComments(State& s, const std::vector<CommentPosition>& gone);

// The bytes of a file of the game's folder (leaf: "TXT01005.DAT",
// "TAGS.PGN") as the game holds it; "" when it has none.
std::string GameFolderFile(State& s, const std::string& leaf);

// The game's folder files as a save or a keep writes them: every comment
// file of a position rec holds, and TAGS.PGN, leaf names in upper case.
// False when one on disk cannot be read whole.
bool GameFolderFiles(State& s, std::vector<std::pair<std::string, std::string>>& files);

// A game that no folder on disk holds (new, pasted, set up, opened from the
// explorer): files are all it has.
void StartGameFolder(State& s, std::map<std::string, std::string> files);

// A game loaded from its pair, named already: the pair's folder holds its
// files, but for comment files of positions rec does not hold (left there
// for moves the saved game never kept), which are none of its.
void AdoptGameFolder(State& s, const RecordState& rec);

// After a save of the game: the folder of its name holds all it has.
void FolderSaved(State& s);

}  // namespace gambitry
