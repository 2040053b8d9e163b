// A saved game's files on the host, in one directory: NAME.GAM, NAME.HBD
// and the comment directory NAME, found the way the program finds them
// (names match case-insensitively) and never outside that directory.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "pgn/record_import.h"
#include "state/state.h"

namespace gambitry::pgn {

// The base of a game name as typed (with or without an extension), or ""
// and why it is no game name.
std::string GameBaseName(std::string_view name, std::string& why);

// The entry of dir whose name equals name ignoring case; dir / name when
// there is none.
std::filesystem::path FindEntry(const std::filesystem::path& dir, std::string_view name);

using CommentMap = std::map<std::pair<int, int>, std::string>;

// Reads and checks both game files and the comments of the game base in
// dir; false and why when it cannot.
bool ReadSavedGame(const std::filesystem::path& dir, const std::string& base, RecordState& rec,
                   CommentMap& comments, std::string& why);

// Writes the game's files and comment files. Without force nothing is
// written when a game file or a comment file of that name exists; with
// force they are replaced and the comment files of the old game removed.
// A failure midway removes what this call created.
bool WriteSavedGame(const std::filesystem::path& dir, const std::string& base, const ImportedGame& game,
                    bool force, std::string& why);

}  // namespace gambitry::pgn
