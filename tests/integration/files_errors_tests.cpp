// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialogs with the real error handler: what the user is shown
// when a game file is missing, damaged or cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/game_files.h"
#include "session.h"

namespace gambitry {
namespace {

using testing::Session;
using testing::Sq;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FilesErrors, ANameWithoutAGameFileShowsFileNotFoundAndAsksAgain) {
  Session u;
  u.Play({2545});
  u.Key("G");
  u.backend.Type("NOSUCH");
  u.Answer("\r");
  u.Then([&] {
    EXPECT_EQ(u.state.Errors.FileNotFound, 0);  // seen and cleared by the dialog
    EXPECT_EQ(u.Row(16, 62, 62), "?");          // the prompt is back
  });
  u.Answer("\r");  // nothing typed: the load is given up
  u.Then([&] {
    EXPECT_EQ(u.state.Pos.Board[45], Code("WP"));
    EXPECT_EQ(u.state.Rec.NodeTable[0].ToSquare, 45);
  });
  EXPECT_EQ(u.Run(), 0);
  EXPECT_GE(u.WaitsShowing(12, 20, "File not found"), 1);
  EXPECT_FALSE(std::filesystem::exists(u.dir.path() / "NOSUCH.GAM"));
}

TEST(FilesErrors, ADamagedGameIsRefusedWithAMessageAndChangesNothing) {
  Session u;
  WriteFile(u.dir.path() / "BAD.GAM", std::string(16016, '\x7F'));
  WriteFile(u.dir.path() / "BAD.HBD", std::string(156, 'M'));
  u.Play({2545, 7555});
  u.Key("G");
  u.backend.Type("BAD");
  u.Answer("\r");
  u.Then([&] {
    EXPECT_EQ(u.state.Rec.NodeTable[1].ToSquare, 55);
    EXPECT_EQ(u.state.Pos.WhiteToMove, kTrue);
    EXPECT_EQ(u.state.GameName, "");
  });
  u.ExpectScreenShowsBoard();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_GE(u.WaitsShowing(12, 20, "Bad game file"), 1);
}

// A directory that refuses new files: the handler shows nothing for an
// access error, so the save says itself that the game was not saved.
TEST(FilesErrors, ASaveThatCannotWriteSaysSoAndKeepsTheOldGame) {
  Session u;
  const std::string old_gam(16016, 'o');
  WriteFile(u.dir.path() / "KEEP.GAM", old_gam);
  WriteFile(u.dir.path() / "KEEP.HBD", std::string(156, 'o'));
  u.platform.files().FaultHook = [](std::string_view op, std::string_view) { return op == "open" ? 75 : 0; };
  u.Play({2545});
  u.Key("S");
  u.backend.Type("KEEP");
  u.Answer("\r");
  u.Then([&] {
    EXPECT_EQ(u.state.GameName, "");
    EXPECT_EQ(u.state.Errors.FileAccessError, 0);
  });
  EXPECT_EQ(u.Run(), 0);
  EXPECT_GE(u.WaitsShowing(12, 20, std::string(kGameNotSaved)), 1);
  EXPECT_TRUE(ReadFile(u.dir.path() / "KEEP.GAM") == old_gam);
  EXPECT_EQ(ReadFile(u.dir.path() / "KEEP.HBD"), std::string(156, 'o'));
}

// A full disk fails the save and no more: the handler's box, "Game not
// saved", the old game still there with nothing half-written beside it,
// and play goes on; once there is room, the same game saves.
TEST(FilesErrors, AFullDiskFailsTheSaveAndPlayGoesOn) {
  Session u;
  const std::string old_gam(16016, 'o');
  WriteFile(u.dir.path() / "KEEP.GAM", old_gam);
  WriteFile(u.dir.path() / "KEEP.HBD", std::string(156, 'o'));
  int writes = 0;
  u.platform.files().FaultHook = [&](std::string_view op, std::string_view) {
    return op == "write" && ++writes > 100 ? 61 : 0;
  };
  u.Play({2545});
  u.Key("S");
  u.backend.Type("KEEP");
  u.Answer("\r");
  u.Then([&] {
    EXPECT_TRUE(ReadFile(u.dir.path() / "KEEP.GAM") == old_gam);
    EXPECT_EQ(Names(u.dir.path()), (std::vector<std::string>{"KEEP.GAM", "KEEP.HBD"}));
    EXPECT_EQ(u.state.GameName, "");
    u.platform.files().FaultHook = nullptr;  // room again
  });
  u.Play({7555});
  u.Key("S");
  u.backend.Type("KEEP");
  u.Answer("\r");
  EXPECT_EQ(u.Run(), 0);
  EXPECT_GE(u.WaitsShowing(12, 20, "DISK FULL..."), 1);
  EXPECT_GE(u.WaitsShowing(12, 20, std::string(kGameNotSaved)), 1);
  EXPECT_EQ(u.WaitsShowing(12, 20, "DISK FULL - Exiting Program."), 0);
  EXPECT_EQ(u.state.Rec.NodeTable[1].ToSquare, Sq("e5"));
  EXPECT_TRUE(ReadFile(u.dir.path() / "KEEP.GAM") == EncodeGam(u.state.Rec));
  // Saved: nothing to keep at the end.
  EXPECT_EQ(Names(u.dir.path()), (std::vector<std::string>{"KEEP.GAM", "KEEP.HBD"}));
}

}  // namespace
}  // namespace gambitry
