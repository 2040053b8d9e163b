// SPDX-License-Identifier: GPL-3.0-or-later
// A saved game's files on the host, in one directory: NAME.GAM, NAME.HBD
// and the comment directory NAME, found the way the program finds them
// (names match case-insensitively) and never outside that directory.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pgn/game_tags.h"
#include "pgn/pgn_tree.h"
#include "pgn/record_import.h"
#include "state/state.h"

namespace gambitry::pgn {

// The base of a game name as typed (with or without an extension), or ""
// and why it is no game name.
std::string GameBaseName(std::string_view name, std::string& why);

// The entry of dir whose name equals name ignoring case (the exact
// spelling first, else the first in name order, as the program finds it);
// dir / name when there is none.
std::filesystem::path FindEntry(const std::filesystem::path& dir, std::string_view name);

using CommentMap = std::map<std::pair<int, int>, std::string>;

// Reads and checks both game files and the comments of the game base in
// dir; false and why when it cannot. With notice, a set-up game whose
// TAGS.PGN is gone is read from its pair (StartFenOfPair), and notice says
// what could not be known.
bool ReadSavedGame(const std::filesystem::path& dir, const std::string& base, RecordState& rec,
                   CommentMap& comments, std::string& why, std::string* notice = nullptr);

// The tags, result and annotation symbols kept beside the game base in
// dir (its comment directory's TAGS.PGN). False with why "" when the game
// has none; false with why when the file is there but cannot be read.
bool ReadGameTags(const std::filesystem::path& dir, const std::string& base, GameTags& tags,
                  std::string& why);

// The saved game as export writes it: its record and comments, with the
// tags, result and annotation symbols kept beside it. A TAGS.PGN that is
// there but cannot be read is warned of on err and left out.
PgnGame SavedGameAsPgn(const std::filesystem::path& dir, const std::string& base, const RecordState& rec,
                       const CommentMap& comments, bool line_marks, std::ostream& err);

// Writes one whole file; false when it cannot.
using FileWriter = std::function<bool(const std::filesystem::path&, std::string_view)>;

// Writes the game's files, its comment files and its TAGS.PGN. Without
// force nothing is written when a game file or a comment file of that name
// exists; with force they are replaced, and the comment directory holds
// the new game's comments only (other files in it stay). It is the
// program's own safe replacement (files/game_replacement.h): everything new
// is written aside first, then renamed into place, each rename undone
// should a later one fail, so a failure anywhere leaves the old game and
// every old comment file as they were, and nothing of the new game behind.
// write (for tests) replaces the writing of the new files.
bool WriteSavedGame(const std::filesystem::path& dir, const std::string& base, const ImportedGame& game,
                    bool force, std::string& why, const FileWriter& write = {});

// Writes text as the file target (an export's -o FILE): beside it first,
// flushed, then renamed over it, so a failure (a full disk) leaves the old
// file whole and nothing beside it. Through a symbolic link the file it
// names is replaced; an existing file keeps its permissions. false and why
// (naming shown and the cause) when it cannot.
bool WriteFileSafely(std::filesystem::path target, const std::string& shown, const std::string& text,
                     std::string& why);

// The cause of a failed call (an errno) in words: "No such file or
// directory", "Permission denied", "Is a directory".
std::string Cause(int error);

// Finishes or clears every game replacement of dir that was cut short (an
// import or a save killed halfway), as the program does at its start; one
// line for each, to be told.
std::vector<std::string> RecoverCutShortImports(const std::filesystem::path& dir);

}  // namespace gambitry::pgn
