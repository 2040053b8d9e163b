// SPDX-License-Identifier: GPL-3.0-or-later
// Comments and annotation symbols stay with their moves: T deletes those of
// every move it deletes, so a move recorded later in its place has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "integration/session.h"

namespace gambitry {
namespace {

using testing::M;
using testing::Session;
using testing::Sq;

namespace fs = std::filesystem;

void Put(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Got(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TakeBackComments, TDeletesTheCommentsAndSymbolsOfEveryMoveItDeletes) {
  Session s;
  const fs::path dir = s.dir.path() / "GAME";
  fs::create_directory(dir);
  const std::string row = "a comment*******";
  for (const char* name : {"TXT00002.DAT", "TXT00003.DAT", "TXT01000.DAT", "TXT01004.DAT"})
    Put(dir / name, row);
  Put(dir / "TAGS.PGN", "[Event \"e\"]\n\n{[%nag 0 2 2]} {[%nag 0 3 4]} {[%nag 1 4 1]} *\n");
  s.Then([&] { s.state.GameName = "GAME"; });
  s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3")});
  s.Key(kKeyUp);               // line 1, branching at move 3
  s.Drag(Sq("b8"), Sq("c6"));  // its move 4
  s.Key(kKeyDown);
  for (int i = 0; i < 3; ++i) s.Key("F");
  s.Key("T");  // move 3 goes, and line 1 with it
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.LineTable[1].InUse, kFalse);
    EXPECT_TRUE(fs::exists(dir / "TXT00002.DAT"));
    for (const char* name : {"TXT00003.DAT", "TXT01000.DAT", "TXT01004.DAT"})
      EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_EQ(Got(dir / "TAGS.PGN"), "[Event \"e\"]\n\n{[%nag 0 2 2]} *\n");
    EXPECT_FALSE(fs::exists(dir / "TAGS.NEW"));
  });
  // Another third move and a new line 1: nothing of the old ones shows.
  s.Drag(Sq("b1"), Sq("c3"));
  s.Key(kKeyUp);
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.CurrentLine, 1);
    EXPECT_FALSE(fs::exists(dir / "TXT00003.DAT"));
    EXPECT_FALSE(fs::exists(dir / "TXT01000.DAT"));
  });
  s.Run();
  EXPECT_EQ(Got(dir / "TXT00002.DAT"), row);
}

// A take-back in a game without a comment directory, or without a name,
// touches no file.
TEST(TakeBackComments, WithoutCommentsTDeletesNothing) {
  for (const char* name : {"", "NOTES"}) {
    Session s;
    Put(s.dir.path() / "TXT00002.DAT", "stays***********");
    s.Then([&] { s.state.GameName = name; });
    s.Play({M("e2", "e4"), M("e7", "e5")});
    s.Key("T");
    s.Then([&] { EXPECT_EQ(s.state.Rec.CurrentNode, 0); });
    s.Run();
    EXPECT_TRUE(fs::exists(s.dir.path() / "TXT00002.DAT")) << name;
    EXPECT_FALSE(fs::exists(s.dir.path() / "NOTES")) << name;
  }
}

}  // namespace
}  // namespace gambitry
