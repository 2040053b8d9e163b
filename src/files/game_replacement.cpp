// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/game_replacement.h"

#include <algorithm>
#include <set>

#include "files/comments.h"
#include "text/text.h"

namespace gambitry {
namespace {

using Kind = GameFileSystem::Kind;

// The extensions of a replacement's entries, the mark's last.
constexpr std::string_view kEntryExtensions[] = {"GA$", "HB$", "CM$", "GA~", "HB~", "CM~", "RN$"};

std::string In(const std::string& folder, std::string_view leaf) {
  return folder + "\\" + std::string(leaf);
}

void RemoveIfThere(GameFileSystem& files, const std::string& name) {
  if (files.KindOf(name) != Kind::None) files.RemoveAll(name);
}

// What else the old folder held moves into the new one (a name the new
// folder has already stays where it is). False when something stayed.
bool MoveKeptEntries(GameFileSystem& files, const GameReplacementNames& n) {
  if (files.KindOf(n.OldFolder) != Kind::Directory || files.KindOf(n.Folder) != Kind::Directory) return true;
  bool all = true;
  for (const std::string& leaf : files.List(n.OldFolder)) {
    if (IsGameFolderFile(leaf)) continue;
    if (files.KindOf(In(n.Folder, leaf)) != Kind::None ||
        !files.Rename(In(n.OldFolder, leaf), In(n.Folder, leaf), false)) {
      all = false;
    }
  }
  return all;
}

// Past the mark: the old entries aside and the new ones in, from wherever
// a run was cut short.
bool FinishWithMark(GameFileSystem& files, const GameReplacementNames& n) {
  bool ok = true;
  const std::string* pairs[][2] = {{&n.NewGam, &n.Gam}, {&n.NewHbd, &n.Hbd}};
  for (const auto& p : pairs) {
    if (files.KindOf(*p[0]) == Kind::File) ok = files.Rename(*p[0], *p[1], false) && ok;
  }
  if (files.KindOf(n.NewFolder) == Kind::Directory) {
    if (files.KindOf(n.Folder) != Kind::None && files.KindOf(n.OldFolder) == Kind::None)
      ok = files.Rename(n.Folder, n.OldFolder, false) && ok;
    if (files.KindOf(n.Folder) == Kind::None) {
      ok = files.Rename(n.NewFolder, n.Folder, false) && ok;
    } else {
      ok = false;
    }
  }
  if (!ok || !MoveKeptEntries(files, n)) return false;
  for (const std::string* old : {&n.OldGam, &n.OldHbd, &n.OldFolder}) RemoveIfThere(files, *old);
  return files.RemoveAll(n.Mark);
}

// Before the mark: what was written aside goes.
void ClearWithoutMark(GameFileSystem& files, const GameReplacementNames& n) {
  // An earlier version kept a copy of the old GAM file as BASE.GA~ and
  // renamed the new one over it: cut short between its two renames, the
  // new GAM file stands beside the old HBD file, and the copy puts the old
  // pair back.
  if (files.KindOf(n.OldGam) == Kind::File && files.KindOf(n.NewGam) == Kind::None &&
      files.KindOf(n.NewHbd) == Kind::File && files.KindOf(n.Gam) == Kind::File) {
    files.Rename(n.OldGam, n.Gam, false);
  }
  for (const std::string* name : {&n.NewGam, &n.NewHbd, &n.NewFolder, &n.OldGam, &n.OldHbd})
    RemoveIfThere(files, *name);
}

}  // namespace

GameReplacementNames::GameReplacementNames(std::string_view base) {
  const std::string b(base);
  Gam = b + ".GAM";
  Hbd = b + ".HBD";
  Folder = b;
  NewGam = b + ".GA$";
  NewHbd = b + ".HB$";
  NewFolder = b + ".CM$";
  OldGam = b + ".GA~";
  OldHbd = b + ".HB~";
  OldFolder = b + ".CM~";
  Mark = b + ".RN$";
}

bool IsGameFolderFile(std::string_view leaf) {
  return UpperCase(leaf) == kTagsFileName || ParseCommentName(leaf).has_value();
}

std::string GameReplacementMarkText(std::string_view base) {
  return "The files " + std::string(base) + ".GA$, " + std::string(base) + ".HB$ and " + std::string(base) +
         ".CM$ are the new game " + std::string(base) +
         ", whole; the next start of gambitry or gambitry-pgn puts them in place.\r\n";
}

bool RecoverGameReplacement(GameFileSystem& files, std::string_view base) {
  const GameReplacementNames n(base);
  bool any = false;
  for (const std::string* name :
       {&n.NewGam, &n.NewHbd, &n.NewFolder, &n.OldGam, &n.OldHbd, &n.OldFolder, &n.Mark})
    any = any || files.KindOf(*name) != Kind::None;
  if (!any) return false;
  if (files.KindOf(n.Mark) == Kind::File) {
    FinishWithMark(files, n);
  } else {
    ClearWithoutMark(files, n);
  }
  return true;
}

std::vector<std::string> GameReplacementsLeft(const std::vector<std::string>& names) {
  std::vector<std::string> bases;
  std::set<std::string> seen;
  for (const std::string& name : names) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;
    const std::string extension = UpperCase(name.substr(dot + 1));
    const bool ours = std::find(std::begin(kEntryExtensions), std::end(kEntryExtensions), extension) !=
                      std::end(kEntryExtensions);
    const std::string base = name.substr(0, dot);
    if (ours && base.find('.') == std::string::npos && seen.insert(UpperCase(base)).second)
      bases.push_back(base);
  }
  return bases;
}

namespace {

// Takes back what a replacement did, unless it got through: also when an
// error ends the program in the middle (the stack unwinds through it).
class Rollback {
 public:
  Rollback(GameFileSystem& files, const GameReplacementNames& n) : files_(files), n_(n) {}
  Rollback(const Rollback&) = delete;
  Rollback& operator=(const Rollback&) = delete;
  ~Rollback() {
    if (committed_) return;
    bool undone = true;
    for (size_t i = steps_.size(); i-- > 0;) {
      const Step& step = steps_[i];
      if (step.undo_by_removing) {
        undone = files_.RemoveAll(step.to) && undone;
      } else {
        undone = files_.Rename(step.to, step.from, true) && undone;
      }
    }
    // Should an undo fail, the mark stays, and the next start finishes the
    // replacement: the files are one whole game either way.
    if (!undone) return;
    RemoveIfThere(files_, n_.Mark);
    for (const std::string* name : {&n_.NewGam, &n_.NewHbd, &n_.NewFolder, &n_.OldGam, &n_.OldHbd})
      RemoveIfThere(files_, *name);
  }
  // A new file renamed over target; old, when given, holds the old one.
  bool Replace(const std::string& fresh, const std::string& target, const std::string* old) {
    if (!files_.Rename(fresh, target, false)) return false;
    if (old != nullptr) {
      steps_.push_back({target, *old, false});  // undone by the copy's rename back
    } else {
      steps_.push_back({"", target, true});
    }
    return true;
  }
  bool Move(const std::string& from, const std::string& to) {
    if (!files_.Rename(from, to, false)) return false;
    steps_.push_back({from, to, false});
    return true;
  }
  void Commit() { committed_ = true; }

 private:
  struct Step {
    std::string from, to;
    bool undo_by_removing;
  };
  GameFileSystem& files_;
  const GameReplacementNames& n_;
  std::vector<Step> steps_;
  bool committed_ = false;
};

}  // namespace

ReplaceOutcome ReplaceGame(GameFileSystem& files, std::string_view base, const NewGameFiles& game,
                           std::string* blocker) {
  const GameReplacementNames n(base);
  RecoverGameReplacement(files, base);
  // A folder, a link or a device under a game file's name is not replaced:
  // it may be the user's, and it is no game this program wrote.
  const auto refuse = [&](const std::string& name) {
    if (blocker != nullptr) *blocker = name;
    return ReplaceOutcome::Refused;
  };
  for (const std::string* name : {&n.Gam, &n.Hbd}) {
    const Kind kind = files.KindOf(*name);
    if (kind != Kind::None && kind != Kind::File) return refuse(*name);
  }
  if (game.WithFolder) {
    const Kind kind = files.KindOf(n.Folder);
    if (kind != Kind::None && kind != Kind::Directory) return refuse(n.Folder);
  }
  for (const std::string* name :
       {&n.NewGam, &n.NewHbd, &n.NewFolder, &n.OldGam, &n.OldHbd, &n.OldFolder, &n.Mark}) {
    if (files.KindOf(*name) != Kind::None) return refuse(*name);  // left by a run that could not be cleared
  }

  Rollback rollback(files, n);
  // 1. The new files, whole, beside the old ones; a copy of each old game
  // file, so a failure after the first rename can put it back.
  const bool had_gam = files.KindOf(n.Gam) == Kind::File;
  const bool had_hbd = files.KindOf(n.Hbd) == Kind::File;
  const bool had_folder = game.WithFolder && files.KindOf(n.Folder) == Kind::Directory;
  bool written = files.WriteNew(n.NewGam, game.Gam, 16) && files.WriteNew(n.NewHbd, game.Hbd, 2);
  if (written && game.WithFolder) {
    written = files.MakeFolder(n.NewFolder);
    for (const auto& [leaf, bytes] : game.FolderFiles) {
      if (!written) break;
      written = files.WriteNew(In(n.NewFolder, leaf), bytes,
                               UpperCase(leaf) == kTagsFileName ? 0 : kCommentRowWidth);
    }
  }
  written = written && (!had_gam || files.Copy(n.Gam, n.OldGam, 16)) &&
            (!had_hbd || files.Copy(n.Hbd, n.OldHbd, 2));
  // 2. The mark.
  if (!written || !files.WriteNew(n.Mark, GameReplacementMarkText(base), 0)) return ReplaceOutcome::Failed;
  // 3. The renames: a new game file replaces the old one in one step; the
  // folder, which no rename replaces, goes aside first.
  const bool swapped = rollback.Replace(n.NewGam, n.Gam, had_gam ? &n.OldGam : nullptr) &&
                       rollback.Replace(n.NewHbd, n.Hbd, had_hbd ? &n.OldHbd : nullptr) &&
                       (!had_folder || rollback.Move(n.Folder, n.OldFolder)) &&
                       (!game.WithFolder || rollback.Move(n.NewFolder, n.Folder));
  if (!swapped) return ReplaceOutcome::Failed;
  rollback.Commit();
  // 4. The new game is in place; the rest is tidying, which the next start
  // finishes should it be cut short here.
  if (MoveKeptEntries(files, n)) {
    for (const std::string* old : {&n.OldGam, &n.OldHbd, &n.OldFolder}) RemoveIfThere(files, *old);
    files.RemoveAll(n.Mark);
  }
  return ReplaceOutcome::Done;
}

}  // namespace gambitry
