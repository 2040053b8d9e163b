// SPDX-License-Identifier: GPL-3.0-or-later
// Files and devices the program did not write, put in its way on purpose:
// pipes, links out of the directory, a mixed pair of game files, a huge
// file, a flood of keys. None may hang the program, lead it out of the
// working directory or load a wrong game without a word.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "files/comments.h"
#include "files/game_files.h"
#include "session.h"

namespace gambitry {
namespace {

namespace fs = std::filesystem;
using testing::kPanelRest;
using testing::Session;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void MakeFifo(const fs::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

void SaveAs(Session& u, const std::string& name) {
  u.Key("S");
  u.backend.Type(name);
  u.Answer("\r");
}

void LoadName(Session& u, const std::string& name) {
  u.Key("G");
  u.backend.Type(name);
  u.Answer("\r");
}

// The right button over the panel opens the comment editor.
void RightClick(Session& u) {
  u.backend.Press(kPanelRest.x, kPanelRest.y, 2);
  u.backend.Release(kPanelRest.x, kPanelRest.y);
}

// Message boxes shown with message: runs of text-screen waits showing it
// (a box is noted at every wait slice; the board comes back between boxes).
int Boxes(const Session& u, const std::string& message) {
  int boxes = 0;
  bool showing = false;
  for (const auto& snap : u.backend.snapshots) {
    const bool now =
        snap.mode == ScreenMode::Text && testing::TextAt(snap, 12, 20, message.size()) == message;
    if (now && !showing) ++boxes;
    showing = now;
  }
  return boxes;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A pipe with a game file's name: the load refuses it as no game file, the
// save refuses to replace it; neither waits for a writer that never comes.
TEST(HostileFiles, APipeIsNoGameFileAndNothingWaitsOnIt) {
  Session u;
  MakeFifo(u.dir.path() / "PIPE.GAM");
  WriteFile(u.dir.path() / "PIPE.HBD", std::string(156, 'M'));
  MakeFifo(u.dir.path() / "HALF.HBD");
  WriteFile(u.dir.path() / "HALF.GAM", std::string(16016, '\0'));
  u.Play({2545, 7555});
  LoadName(u, "PIPE");
  LoadName(u, "HALF");
  u.Then([&] {
    EXPECT_EQ(u.state.Rec.NodeTable[1].ToSquare, 55);
    EXPECT_EQ(u.state.GameName, "");
  });
  SaveAs(u, "PIPE");
  u.Then([&] { EXPECT_EQ(u.state.GameName, ""); });
  EXPECT_EQ(u.Run(), 0);
  EXPECT_GE(u.WaitsShowing(12, 20, std::string(kBadGameFile)), 2);
  EXPECT_GE(u.WaitsShowing(12, 20, std::string(kGameNotSaved)), 1);
  EXPECT_TRUE(fs::is_fifo(u.dir.path() / "PIPE.GAM"));
}

// A pipe named as the help file: said so on the help screen, nothing waits
// on it, and Q still returns.
TEST(HostileFiles, APipeAsTheHelpFileIsSaidToBeNoPlainFile) {
  Session u;
  MakeFifo(u.dir.path() / "GAMB.HLP");
  u.Key("?");
  u.Then([&] { EXPECT_EQ(u.Row(12, 20, 62), "No help text: GAMB.HLP is not a plain file."); });
  u.Answer("q");
  u.ExpectScreenShowsBoard();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(u.WaitsShowing(12, 20, "File not found"), 0);
}

// A game named after a link to a folder elsewhere: its comment is not
// written there; the link is refused as a bad file name.
TEST(HostileFiles, ALinkedCommentFolderIsNotFollowed) {
  Session u;
  const fs::path elsewhere = u.dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, u.dir.path() / "OUTDIR");
  u.Play({2545});
  SaveAs(u, "OUTDIR");
  // The editor cannot use the comment directory: it says so, once.
  RightClick(u);
  u.ExpectScreenShowsBoard();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // Said once, not once per file step.
  EXPECT_EQ(Boxes(u, std::string(kCommentNotWritten)) + Boxes(u, "Bad File Name"), 1);
  EXPECT_TRUE(fs::exists(u.dir.path() / "OUTDIR.GAM"));  // the game itself is saved
}

// A game file name that is a link: the save asks for another name and
// writes nothing through it; the load does not read through it.
TEST(HostileFiles, ALinkedGameFileIsRefusedAsABadName) {
  Session u;
  const fs::path elsewhere = u.dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  WriteFile(elsewhere / "x.gam", "not mine");
  fs::create_symlink(elsewhere / "x.gam", u.dir.path() / "LINKED.GAM");
  u.Play({2545});
  u.Key("S");
  u.backend.Type("LINKED");
  u.Answer("\r");
  u.Then([&] { EXPECT_EQ(u.Row(14, 62, 62), "?"); });  // asked again
  u.Answer("\r");                                      // nothing typed, no game name: nothing saved
  LoadName(u, "LINKED");
  u.Answer("\r");
  u.Then([&] { EXPECT_EQ(u.state.Rec.NodeTable[0].ToSquare, 45); });
  EXPECT_EQ(u.Run(), 0);
  EXPECT_GE(u.WaitsShowing(12, 20, "Bad File Name"), 2);
  EXPECT_EQ(ReadFile(elsewhere / "x.gam"), "not mine");
  EXPECT_TRUE(fs::is_symlink(u.dir.path() / "LINKED.GAM"));
}

// A comment file that is a link to itself used to give error 57 for good.
// (Made after the save: a game saved under a name brings its own comment
// files, and the folder's old ones go.)
TEST(HostileFiles, ALinkLoopAsACommentFileLetsPlayGoOn) {
  Session u;
  u.Play({2545});
  SaveAs(u, "LOOP");
  u.Then([&] {
    fs::create_directory(u.dir.path() / "LOOP");
    fs::create_symlink("TXT00001.DAT", u.dir.path() / "LOOP" / "TXT00001.DAT");
  });
  RightClick(u);
  u.Play({7555});
  u.Then([&] { EXPECT_EQ(u.state.Rec.NodeTable[1].ToSquare, 55); });
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(u.WaitsShowing(12, 20, "Device I/O error"), 0);
}

// Two saves of one name, and the state a kill between the second save's
// two renames leaves: the new GAM file beside the old HBD file, the old GAM
// file aside, the new HBD file under its temporary name.
struct TwoSaves {
  std::string first_gam, first_hbd, second_gam, second_hbd;
};

TwoSaves SaveTwoGames() {
  TwoSaves saves;
  {
    // 1.e4 e5, line 1 after 1.e4: 1...c5.
    Session a;
    a.Play({2545, 7555});
    a.Key("B");
    a.Key(std::string(kKeyUp));
    a.Play({7353});
    SaveAs(a, "MIX");
    EXPECT_EQ(a.Run(), 0);
    saves.first_gam = ReadFile(a.dir.path() / "MIX.GAM");
    saves.first_hbd = ReadFile(a.dir.path() / "MIX.HBD");
  }
  {
    // 1.d4 d5, line 1 after 1.d4: 1...Nf6.
    Session b;
    b.Play({2444, 7454});
    b.Key("B");
    b.Key(std::string(kKeyUp));
    b.Play({8766});
    SaveAs(b, "MIX");
    EXPECT_EQ(b.Run(), 0);
    saves.second_gam = ReadFile(b.dir.path() / "MIX.GAM");
    saves.second_hbd = ReadFile(b.dir.path() / "MIX.HBD");
  }
  return saves;
}

TEST(HostileFiles, AMixedPairIsRefusedAndACutShortSaveIsUndone) {
  const TwoSaves saves = SaveTwoGames();
  ASSERT_EQ(saves.first_hbd.size(), 312u);
  ASSERT_NE(saves.first_hbd, saves.second_hbd);

  // The mixed pair alone: line 1's start board is not where it branches.
  {
    Session u;
    WriteFile(u.dir.path() / "MIX.GAM", saves.second_gam);
    WriteFile(u.dir.path() / "MIX.HBD", saves.first_hbd);
    u.Play({2343});
    LoadName(u, "MIX");
    u.Then([&] { EXPECT_EQ(u.state.Rec.NodeTable[0].ToSquare, 43); });
    EXPECT_EQ(u.Run(), 0);
    EXPECT_GE(u.WaitsShowing(12, 20, std::string(kBadGameFile)), 1);
  }
  // With what the cut-short save left beside it, the load puts the
  // previous pair back and loads it.
  {
    Session u;
    WriteFile(u.dir.path() / "MIX.GAM", saves.second_gam);
    WriteFile(u.dir.path() / "MIX.HBD", saves.first_hbd);
    WriteFile(u.dir.path() / "MIX.GA~", saves.first_gam);
    WriteFile(u.dir.path() / "MIX.HB$", saves.second_hbd);
    LoadName(u, "MIX");
    u.Then([&] {
      EXPECT_EQ(u.state.GameName, "MIX.HBD");
      EXPECT_EQ(u.state.Rec.NodeTable[0].ToSquare, 45);
      EXPECT_EQ(u.state.Rec.HighLine, 1);
    });
    EXPECT_EQ(u.Run(), 0);
    EXPECT_EQ(u.WaitsShowing(12, 20, std::string(kBadGameFile)), 0);
    EXPECT_EQ(ReadFile(u.dir.path() / "MIX.GAM"), saves.first_gam);
    EXPECT_EQ(Names(u.dir.path()), (std::vector<std::string>{"MIX.GAM", "MIX.HBD"}));
  }
  // The next save of that name does the same before it writes.
  {
    Session u;
    WriteFile(u.dir.path() / "MIX.GAM", saves.second_gam);
    WriteFile(u.dir.path() / "MIX.HBD", saves.first_hbd);
    WriteFile(u.dir.path() / "MIX.GA~", saves.first_gam);
    WriteFile(u.dir.path() / "MIX.HB$", saves.second_hbd);
    u.Play({2444});
    SaveAs(u, "MIX");
    EXPECT_EQ(u.Run(), 0);
    EXPECT_EQ(Names(u.dir.path()), (std::vector<std::string>{"MIX.GAM", "MIX.HBD"}));
    EXPECT_EQ(ReadFile(u.dir.path() / "MIX.HBD").size(), 156u);
  }
}

// An import or a save killed after its new game was whole (the mark is
// there) is finished when the program starts, before any command: the
// game is the new one, with its comments, and nothing is left.
TEST(HostileFiles, TheStartFinishesAReplacementCutShort) {
  const TwoSaves saves = SaveTwoGames();
  Session u;
  WriteFile(u.dir.path() / "MIX.GAM", saves.first_gam);
  WriteFile(u.dir.path() / "MIX.HBD", saves.first_hbd);
  WriteFile(u.dir.path() / "MIX.GA$", saves.second_gam);
  WriteFile(u.dir.path() / "MIX.HB$", saves.second_hbd);
  fs::create_directory(u.dir.path() / "MIX.CM$");
  WriteFile(u.dir.path() / "MIX.CM$" / "TXT00001.DAT", "the new comment*");
  WriteFile(u.dir.path() / "MIX.RN$", "");
  // No command at all: the start alone.
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(Names(u.dir.path()), (std::vector<std::string>{"MIX", "MIX.GAM", "MIX.HBD"}));
  EXPECT_EQ(ReadFile(u.dir.path() / "MIX.GAM"), saves.second_gam);
  EXPECT_EQ(ReadFile(u.dir.path() / "MIX.HBD"), saves.second_hbd);
  EXPECT_EQ(ReadFile(u.dir.path() / "MIX" / "TXT00001.DAT"), "the new comment*");
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A sparse GAM file of 1 GB: refused on its size, without reading it.
TEST(HostileFiles, AHugeGameFileIsRefusedWithoutBeingRead) {
  Session u;
  const fs::path big = u.dir.path() / "BIG.GAM";
  WriteFile(big, "");
  ASSERT_EQ(::truncate(big.c_str(), off_t{1} << 30), 0);
  WriteFile(u.dir.path() / "BIG.HBD", std::string(156, 'M'));
  u.Play({2545});
  LoadName(u, "BIG");
  u.Then([&] { EXPECT_EQ(u.state.Rec.NodeTable[0].ToSquare, 45); });
  const long before = PeakKilobytes();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_LT(PeakKilobytes() - before, 64L * 1024);  // far below the file's 1 GB
  EXPECT_GE(u.WaitsShowing(12, 20, std::string(kBadGameFile)), 1);
}

// Keys typed while the pointer is over the board wait in the buffer; only
// fifteen fit, the rest beep and are dropped.
TEST(HostileFiles, AFloodOfKeysKeepsOnlyFifteen) {
  Session u;
  // Twenty moves: the knights out and back, five times.
  for (int i = 0; i < 5; ++i) u.Play({1736, 8766, 3617, 6687});
  const Pixel board = testing::CentreOf(44);
  std::vector<ScriptEvent> flood;
  ScriptEvent move;
  move.kind = ScriptEvent::Kind::Motion;
  move.x = board.x;
  move.y = board.y;
  flood.push_back(move);
  for (int i = 0; i < 40; ++i) {
    ScriptEvent key;
    key.kind = ScriptEvent::Kind::Key;
    key.key = "T";
    flood.push_back(key);
  }
  int beeps_before = 0;
  u.Then([&] { beeps_before = u.backend.beeps; });
  u.backend.AddStep(flood);
  u.Then([&] { EXPECT_EQ(u.platform.keys().Pending(), true); });
  u.backend.Move(kPanelRest.x, kPanelRest.y);
  u.Then([&] {
    // Fifteen moves taken back, five left.
    EXPECT_EQ(u.state.Rec.CurrentNode, 4);
    EXPECT_EQ(u.state.Rec.NodeTable[4].NodeNum, 5);
  });
  EXPECT_EQ(u.Run(), 0);
  EXPECT_GE(u.backend.beeps - beeps_before, 25);
}

}  // namespace
}  // namespace gambitry
