// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files missing from every directory the program looks in: one
// message naming them and the directories, then the board with the pictures
// there are, soon after the title; a game loaded later tells nothing again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "session.h"

namespace gambitry {
namespace {

namespace fs = std::filesystem;
using testing::Session;

fs::path BuildData() {
  if (const char* env = std::getenv("GAMBITRY_DATA_DIR"); env != nullptr && *env != '\0') return env;
  return GAMBITRY_TEST_DATA_DIR;
}

// The screen text of a snapshot from row 12 on, rows joined by blanks.
std::string BoxText(const testing::SleepSnapshot& snap) {
  std::string text;
  for (size_t r = 0; r < snap.rows.size(); ++r) {
    std::string row = snap.rows[r];
    while (!row.empty() && row.back() == ' ') row.pop_back();
    const size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // Appended piece by piece: "x" + std::string&& trips GCC 12's -O3
    // overlap warning.
    if (!text.empty()) text += ' ';
    text.append(row, first, std::string::npos);
  }
  return text;
}

// Runs of text-screen waits whose text holds needle: the boxes shown.
int Boxes(const Session& u, const std::string& needle) {
  int boxes = 0;
  bool showing = false;
  for (const auto& snap : u.backend.snapshots) {
    const bool now = snap.mode == ScreenMode::Text && BoxText(snap).find(needle) != std::string::npos;
    if (now && !showing) ++boxes;
    showing = now;
  }
  return boxes;
}

struct MissingCase {
  const char* name;
  std::vector<std::string> missing;
  std::string told;  // the box's first row, as it starts
};

void PrintTo(const MissingCase& c, std::ostream* os) {
  *os << c.name;
}

class MissingPictures : public ::testing::TestWithParam<MissingCase> {
 protected:
  // A data directory holding every picture but the missing ones.
  void SetUp() override {
    for (const PictureEntry& e : kPictureTable) {
      const std::string file = e.file;
      const auto& gone = GetParam().missing;
      if (std::find(gone.begin(), gone.end(), file) == gone.end())
        fs::copy_file(BuildData() / file, data.path() / file);
    }
    u.platform.files().DataDirectories = {data.path()};
  }
  testing::TempDir data;
  Session u;
};

TEST_P(MissingPictures, AreToldOnceAndTheBoardShowsSoonAfterTheTitle) {
  double at_board = -1;
  testing::Frame board{};
  u.Then([&] {
    at_board = u.backend.slept;
    board = u.platform.screen().Bits();
  });
  EXPECT_EQ(u.Run(), 0);

  const MissingCase& c = GetParam();
  EXPECT_EQ(Boxes(u, c.told), 1) << "one message for all the missing files";
  EXPECT_EQ(Boxes(u, "File not found"), 0) << "no message per put";
  for (const auto& snap : u.backend.snapshots) {
    const std::string text = BoxText(snap);
    if (text.find(c.told) == std::string::npos) continue;
    for (const std::string& file : c.missing) EXPECT_NE(text.find(file), std::string::npos) << file;
    EXPECT_NE(text.find("Looked for in: "), std::string::npos) << text;
    EXPECT_NE(text.find(u.dir.path().filename().string()), std::string::npos) << text;
    EXPECT_NE(text.find(data.path().filename().string()), std::string::npos) << text;
  }
  // The title's 2 seconds, then the board within 6 more.
  EXPECT_GE(at_board, 5.0);
  EXPECT_LE(at_board, 2.0 + 6.0);
  // What there is: a square with its piece drawn differs from an empty
  // square of its colour two ranks up (e1 and e3, a2 and a4).
  const auto drawn = [&](int square) {
    const Pixel a = SquareOrigin(square), b = SquareOrigin(square + 20);
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 60; ++x) {
        if (testing::FramePixel(board, a.x + x, a.y + y) != testing::FramePixel(board, b.x + x, b.y + y))
          return true;
      }
    }
    return false;
  };
  const auto missing = [&](const char* file) {
    return std::find(c.missing.begin(), c.missing.end(), file) != c.missing.end();
  };
  if (!missing("board.grh")) {
    EXPECT_EQ(drawn(15), !missing("wking.grh"));
    EXPECT_EQ(drawn(21), !missing("wpawn.grh"));
  }
}

// A game saved and loaded again sets the board up anew: the files still
// missing were told at the start and are not told again.
TEST_P(MissingPictures, AreNotToldAgainWhenAGameIsLoaded) {
  u.Play({testing::M("e2", "e4")});
  u.Key("S");
  u.backend.Type("KEEP");
  u.Answer("\r");
  u.Key("G");
  u.backend.Type("KEEP");
  u.Answer("\r");
  u.Then([&] { EXPECT_EQ(u.state.GameName, "KEEP.HBD"); });
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(Boxes(u, GetParam().told), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingPictures,
    ::testing::Values(MissingCase{"WhitePawn", {"wpawn.grh"}, "Picture files not found: wpawn.grh"},
                      MissingCase{
                          "BoardAndMark", {"board.grh", "xfig.grh"}, "Picture files not found: board.grh"},
                      MissingCase{"Every",
                                  {"board.grh", "bpawn.grh", "wpawn.grh", "brook.grh", "wrook.grh",
                                   "bknight.grh", "wknight.grh", "bbishop.grh", "wbishop.grh", "bqueen.grh",
                                   "wqueen.grh", "bking.grh", "wking.grh", "xfig.grh"},
                                  "Picture files not found: board.grh, bpawn.grh"}),
    [](const ::testing::TestParamInfo<MissingCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace gambitry
