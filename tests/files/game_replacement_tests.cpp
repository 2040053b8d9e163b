// SPDX-License-Identifier: GPL-3.0-or-later
// The game replacement on a file system in memory that can be cut short
// after any operation, as a kill would: whatever step it dies at, the
// recovery at the next start leaves exactly one whole game, the old one or
// the new one, and nothing of the replacement behind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/game_replacement.h"

namespace gambitry {
namespace {

struct Killed {};

// Files are names with bytes, folders names with no bytes; a file in a
// folder is "FOLDER\LEAF". After kill_after operations every operation
// fails and nothing changes any more: the process is gone.
class MemoryFiles final : public GameFileSystem {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, bool> folders;
  int kill_after = -1;
  int operations = 0;
  std::string fail_rename_to;  // a rename to this name fails (a disk error)
  void Revive() { dead = false; }

  Kind KindOf(const std::string& name) override {
    if (files.count(name)) return Kind::File;
    if (folders.count(name)) return Kind::Directory;
    return Kind::None;
  }
  bool WriteNew(const std::string& name, std::string_view bytes, int) override {
    if (!Step()) return false;
    files[name] = std::string(bytes);
    return true;
  }
  bool Copy(const std::string& from, const std::string& to, int) override {
    if (!Step() || !files.count(from)) return false;
    files[to] = files[from];
    return true;
  }
  bool MakeFolder(const std::string& name) override {
    if (!Step()) return false;
    folders[name] = true;
    return true;
  }
  bool Rename(const std::string& from, const std::string& to, bool) override {
    if (!Step() || to == fail_rename_to) return false;
    if (files.count(from)) {
      files[to] = files[from];
      files.erase(from);
      return true;
    }
    if (!folders.count(from) || KindOf(to) != Kind::None) return false;
    folders.erase(from);
    folders[to] = true;
    std::map<std::string, std::string> moved;
    for (auto it = files.begin(); it != files.end();) {
      if (it->first.starts_with(from + "\\")) {
        moved[to + it->first.substr(from.size())] = it->second;
        it = files.erase(it);
      } else {
        ++it;
      }
    }
    files.merge(moved);
    return true;
  }
  bool RemoveAll(const std::string& name) override {
    if (!Step()) return false;
    files.erase(name);
    folders.erase(name);
    std::erase_if(files, [&](const auto& f) { return f.first.starts_with(name + "\\"); });
    return true;
  }
  std::vector<std::string> List(const std::string& folder) override {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
      if (folder.empty() && name.find('\\') == std::string::npos) names.push_back(name);
      if (!folder.empty() && name.starts_with(folder + "\\")) names.push_back(name.substr(folder.size() + 1));
    }
    for (const auto& [name, unused] : folders) {
      if (folder.empty()) names.push_back(name);
    }
    return names;
  }

 private:
  bool Step() {
    if (dead) return false;  // what the unwinding still tries reaches no disk
    if (kill_after >= 0 && operations >= kill_after) {
      dead = true;
      throw Killed{};
    }
    ++operations;
    return true;
  }
  bool dead = false;
};

// The old game GAME with two comments, TAGS.PGN and a file of the user's.
MemoryFiles OldGame() {
  MemoryFiles m;
  m.files["GAME.GAM"] = "old gam";
  m.files["GAME.HBD"] = "old hbd";
  m.folders["GAME"] = true;
  m.files["GAME\\TXT00001.DAT"] = "old comment 1";
  m.files["GAME\\TXT00002.DAT"] = "old comment 2";
  m.files["GAME\\TAGS.PGN"] = "old tags";
  m.files["GAME\\NOTES.TXT"] = "the user's";
  return m;
}

NewGameFiles NewGame() {
  return NewGameFiles{
      "new gam", "new hbd", true, {{"TXT00001.DAT", "new comment 1"}, {"TAGS.PGN", "new tags"}}};
}

std::map<std::string, std::string> OldFiles() {
  return OldGame().files;
}

std::map<std::string, std::string> NewFiles() {
  return {{"GAME.GAM", "new gam"},
          {"GAME.HBD", "new hbd"},
          {"GAME\\TXT00001.DAT", "new comment 1"},
          {"GAME\\TAGS.PGN", "new tags"},
          {"GAME\\NOTES.TXT", "the user's"}};
}

TEST(GameReplacement, ReplacesTheGameItsCommentsAndKeepsTheUsersFiles) {
  MemoryFiles m = OldGame();
  EXPECT_EQ(ReplaceGame(m, "GAME", NewGame()), ReplaceOutcome::Done);
  EXPECT_EQ(m.files, NewFiles());
  EXPECT_EQ(m.folders, (std::map<std::string, bool>{{"GAME", true}}));
}

TEST(GameReplacement, AKillAtAnyStepIsMadeWholeAtTheNextStart) {
  MemoryFiles whole = OldGame();
  ASSERT_EQ(ReplaceGame(whole, "GAME", NewGame()), ReplaceOutcome::Done);
  const int steps = whole.operations;
  ASSERT_GT(steps, 10);
  bool saw_old = false;
  bool saw_new = false;
  for (int k = 0; k < steps; ++k) {
    SCOPED_TRACE("killed after operation " + std::to_string(k));
    MemoryFiles m = OldGame();
    m.kill_after = k;
    EXPECT_THROW(ReplaceGame(m, "GAME", NewGame()), Killed);
    // The next start of either program.
    m.kill_after = -1;
    m.Revive();
    std::vector<std::string> names;
    for (const std::string& name : m.List("")) names.push_back(name);
    for (const std::string& base : GameReplacementsLeft(names)) RecoverGameReplacement(m, base);
    const bool is_old = m.files == OldFiles();
    const bool is_new = m.files == NewFiles();
    EXPECT_TRUE(is_old || is_new);
    EXPECT_EQ(m.folders, (std::map<std::string, bool>{{"GAME", true}}));
    saw_old = saw_old || is_old;
    saw_new = saw_new || is_new;
  }
  // Both ends are reached: early kills clear, late ones finish.
  EXPECT_TRUE(saw_old);
  EXPECT_TRUE(saw_new);
}

TEST(GameReplacement, AFailedRenameIsUndoneAndTheOldGameStays) {
  for (const char* failing : {"GAME.GAM", "GAME.HBD", "GAME.CM~", "GAME"}) {
    SCOPED_TRACE(failing);
    MemoryFiles m = OldGame();
    m.fail_rename_to = failing;
    // The undo of GAME's own rename is no rename to GAME.
    if (std::string(failing) == "GAME") {
      m.folders.erase("GAME");
      std::erase_if(m.files, [](const auto& f) { return f.first.starts_with("GAME\\"); });
    }
    const auto before = m.files;
    EXPECT_EQ(ReplaceGame(m, "GAME", NewGame()), ReplaceOutcome::Failed);
    EXPECT_EQ(m.files, before);
  }
}

TEST(GameReplacement, WhatTakesAGameNameIsRefusedBeforeAnythingIsWritten) {
  MemoryFiles m = OldGame();
  m.files.erase("GAME.HBD");
  m.folders["GAME.HBD"] = true;
  std::string blocker;
  EXPECT_EQ(ReplaceGame(m, "GAME", NewGame(), &blocker), ReplaceOutcome::Refused);
  EXPECT_EQ(blocker, "GAME.HBD");
  EXPECT_EQ(m.operations, 0);
}

TEST(GameReplacement, ItsEntriesAreFoundAmongTheNamesOfTheDirectory) {
  EXPECT_EQ(GameReplacementsLeft({"A.GAM", "a.hb$", "A.GA$", "B.RN$", "C.CM~", "D.HBD", "E", "x.y.GA$"}),
            (std::vector<std::string>{"a", "B", "C"}));
}

TEST(GameReplacement, TheGameFilesOfAFolderAreItsCommentFilesAndTags) {
  const struct {
    const char* leaf;
    bool ours;
  } cases[] = {{"TXT00001.DAT", true}, {"txt99999.dat", true},  {"TAGS.PGN", true},  {"tags.pgn", true},
               {"TXT0001.DAT", false}, {"TXT0000A.DAT", false}, {"NOTES.TXT", false}};
  for (const auto& c : cases) EXPECT_EQ(IsGameFolderFile(c.leaf), c.ours) << c.leaf;
}

}  // namespace
}  // namespace gambitry
