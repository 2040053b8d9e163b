// SPDX-License-Identifier: GPL-3.0-or-later
// The one safe replacement of a saved game: its two files and, when asked,
// its comment folder (the TXT files and TAGS.PGN). Both programs use it,
// the save and gambitry-pgn's import alike. This layer decides the names,
// the bytes and the order of the steps; the file operations are done
// through GameFileSystem by whoever has file access.
//
// The steps, for the game BASE:
//   1. the new files are written whole and flushed beside the old ones:
//      BASE.GA$, BASE.HB$ and the folder BASE.CM$ with its files, and
//      with them copies of the old game files, BASE.GA~ and BASE.HB~;
//   2. the mark BASE.RN$ says from then on that the new game is whole;
//   3. each new game file is renamed over the old one (one step each);
//      the old folder BASE goes aside as BASE.CM~ and the new one into its
//      place; what else the old folder held goes into the new one;
//   4. what was set aside is removed, then the mark.
// A failure in 1 or 2 removes the new files; in 3 undoes the renames in
// reverse (the copies put the old game files back). A run cut short
// (killed, the power gone) leaves the mark or not: RecoverGameReplacement,
// which both programs run at their start, then finishes the replacement
// (with the mark) or clears what was written aside (without it), so the
// game's files are always one whole game.
// Every name holds a "." and an extension no game file has, and a comment
// folder's name has no ".": none can be taken for a game's own files.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gambitry {

// Names are relative to the directory of the games; "\" separates a folder
// from a file in it.
class GameFileSystem {
 public:
  enum class Kind { None, File, Directory, Other };
  virtual ~GameFileSystem() = default;
  // What a name is, links not followed (a link is Other).
  virtual Kind KindOf(const std::string& name) = 0;
  // A new file of those bytes (record_length: the records it is written
  // in, 0 for one), wholly on the disk when it returns true.
  virtual bool WriteNew(const std::string& name, std::string_view bytes, int record_length) = 0;
  // A whole copy of the file from as the new file to, as WriteNew writes.
  virtual bool Copy(const std::string& from, const std::string& to, int record_length) = 0;
  virtual bool MakeFolder(const std::string& name) = 0;
  // Replaces a file "to". undoing: the rename takes back one of a
  // replacement that failed, whose failure has been told already.
  virtual bool Rename(const std::string& from, const std::string& to, bool undoing) = 0;
  // A file, or a folder with all it holds.
  virtual bool RemoveAll(const std::string& name) = 0;
  // The names in a folder ("" the directory of the games).
  virtual std::vector<std::string> List(const std::string& folder) = 0;
};

struct GameReplacementNames {
  explicit GameReplacementNames(std::string_view base);  // base without "."
  std::string Gam, Hbd, Folder;
  std::string NewGam, NewHbd, NewFolder;
  std::string OldGam, OldHbd, OldFolder;
  std::string Mark;
};

struct NewGameFiles {
  std::string Gam, Hbd;
  // Whether the comment folder is replaced too (the program's saves do so
  // whenever the game has a folder, or the name has one).
  bool WithFolder = false;
  // The new folder's files: leaf name ("TXT01005.DAT", "TAGS.PGN") and
  // bytes. Anything else the old folder holds stays in it.
  std::vector<std::pair<std::string, std::string>> FolderFiles;
};

// A file of the game in its comment folder: a comment file TXTllnnn.DAT or
// TAGS.PGN, in any case.
bool IsGameFolderFile(std::string_view leaf);

enum class ReplaceOutcome { Done, Refused, Failed };

// Replaces the game base (without ".") by game: Done, or nothing changed.
// Refused when a name of the game is taken by something else (a folder or
// a device under a game file's name, a file under the folder's name with
// WithFolder); blocker then names it. Failed when an operation failed.
ReplaceOutcome ReplaceGame(GameFileSystem& files, std::string_view base, const NewGameFiles& game,
                           std::string* blocker = nullptr);

// Finishes or clears a replacement of base cut short. True when there was
// something to do.
bool RecoverGameReplacement(GameFileSystem& files, std::string_view base);

// The bases that have a replacement's entries among the names of the
// directory of the games, each once (in the case found).
std::vector<std::string> GameReplacementsLeft(const std::vector<std::string>& names);

// The mark's bytes: a line for whoever finds it.
std::string GameReplacementMarkText(std::string_view base);

}  // namespace gambitry
