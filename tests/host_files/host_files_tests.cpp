// SPDX-License-Identifier: GPL-3.0-or-later
// The host's files: what is read, what is refused, and the writes that are
// whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "host_files/host_files.h"
#include "support/machine.h"

namespace gambitry {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(at("plain"), "0123456789");
    fs::create_symlink("plain", at("link"));
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0644), 0);
  }
  fs::path at(const char* name) const { return dir.path() / name; }
  TempDir dir;
};

// Only a regular file is read, at most the limit; a pipe is refused at once
// (a read that waited on it would never end the test).
TEST_F(HostFilesTest, ReadsRegularFilesOnlyAndTellsALongerOne) {
  const struct {
    const char* name;
    bool no_follow;
    size_t limit;
    int error;
    std::string bytes;
    bool longer;
  } cases[] = {
      {"plain", true, 100, 0, "0123456789", false}, {"plain", true, 10, 0, "0123456789", false},
      {"plain", true, 4, 0, "0123", true},          {"link", false, 100, 0, "0123456789", false},
      {"link", true, 100, ELOOP, "", false},        {"folder", true, 100, EISDIR, "", false},
      {"pipe", true, 100, ENXIO, "", false},        {"pipe", false, 100, ENXIO, "", false},
      {"missing", true, 100, ENOENT, "", false},
  };
  for (const auto& c : cases) {
    std::string bytes;
    bool longer = false;
    EXPECT_EQ(host::ReadRegular(at(c.name), c.no_follow, bytes, c.limit, &longer), c.error) << c.name;
    if (c.error != 0) continue;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(longer, c.longer) << c.name << " " << c.limit;
  }
}

TEST_F(HostFilesTest, WritesWholeFilesNeverThroughALink) {
  EXPECT_EQ(host::WriteNew(at("new"), "fresh"), 0);
  EXPECT_EQ(ReadFile(at("new")), "fresh");
  EXPECT_EQ(host::WriteNew(at("new"), "again"), 0);
  EXPECT_EQ(ReadFile(at("new")), "again");
  EXPECT_EQ(host::WriteNew(at("link"), "through"), ELOOP);
  EXPECT_EQ(host::WriteNew(at("folder"), "x"), EISDIR);
  EXPECT_EQ(host::WriteNew(at("pipe"), "x"), ENXIO);
  EXPECT_EQ(ReadFile(at("plain")), "0123456789");
}

// The replacement keeps the old file's permissions, replaces the file a
// link names (the link stays), leaves nothing beside it, and a directory
// in the way is refused with the old one untouched.
TEST_F(HostFilesTest, ReplacesAFileInOneStep) {
  ASSERT_EQ(::chmod(at("plain").c_str(), 0600), 0);
  EXPECT_EQ(host::ReplaceFile(at("plain"), "new text").Error, 0);
  EXPECT_EQ(ReadFile(at("plain")), "new text");
  EXPECT_EQ(fs::status(at("plain")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(host::ReplaceFile(at("link"), "linked").Error, 0);
  EXPECT_TRUE(fs::is_symlink(at("link")));
  EXPECT_EQ(ReadFile(at("plain")), "linked");
  const host::Replacement refused = host::ReplaceFile(at("folder"), "x");
  EXPECT_EQ(refused.Error, EISDIR);
  EXPECT_FALSE(refused.OldKept);
  const host::Replacement nowhere = host::ReplaceFile(dir.path() / "none" / "file", "x");
  EXPECT_EQ(nowhere.Error, ENOENT);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 4);  // plain, link, folder, pipe: nothing written aside is left
}

TEST_F(HostFilesTest, RenamesOverTheTarget) {
  WriteFile(at("other"), "other");
  EXPECT_EQ(host::RenameDurably(at("other"), at("plain")), 0);
  EXPECT_EQ(ReadFile(at("plain")), "other");
  EXPECT_FALSE(fs::exists(at("other")));
  EXPECT_EQ(host::RenameDurably(at("other"), at("plain")), ENOENT);
}

// A name matches ignoring case: the exact spelling when there, else the
// first in name order, so the same entry is found every time.
TEST_F(HostFilesTest, MatchesNamesIgnoringCase) {
  for (const char* name : {"Game.GAM", "GAME.GAM", "game.gam"}) WriteFile(at(name), name);
  EXPECT_EQ(host::MatchEntry(dir.path(), "game.gam"), "game.gam");
  EXPECT_EQ(host::MatchEntry(dir.path(), "Game.GAM"), "Game.GAM");
  EXPECT_EQ(host::MatchEntry(dir.path(), "gAmE.GaM"), "GAME.GAM");
  EXPECT_EQ(host::MatchEntry(dir.path(), "PLAIN"), "plain");
  EXPECT_EQ(host::MatchEntry(dir.path(), "LINK"), "link");
  EXPECT_EQ(host::MatchEntry(dir.path(), "none"), "");
  EXPECT_TRUE(host::IsLink(at("link")));
  EXPECT_FALSE(host::IsLink(at("plain")));
  EXPECT_TRUE(host::IsPlainFile(at("plain")));
  EXPECT_FALSE(host::IsPlainFile(at("link")));
  EXPECT_FALSE(host::IsPlainFile(at("pipe")));
}

}  // namespace
}  // namespace gambitry
