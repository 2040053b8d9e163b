// SPDX-License-Identifier: GPL-3.0-or-later
// The gambitry-pgn command line: usage, names, files kept or replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pgn_test_support.h"
#include "pgn_tool/pgn_tool.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

using gambitry::testing::TempDir;

using gambitry::pgn::testing::Tool;
using Result = gambitry::pgn::testing::ToolRun;

// Runs the command line in-process and checks the exit status, both output streams and the files
// left on disk. Each test works in its own temporary directory, where it lays out games, PGN files
// or obstacles before calling Tool. Status 0 means success, 2 wrong usage and 1 a well-formed
// command that could not be carried out. Many checks compare file contents before and after,
// because a refused command must leave the user's files as they were. ReadFile gives an empty
// string for a file that cannot be opened, so tests that expect a missing file ask the file system
// instead.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

testing::GameBuilder SmallGame() {
  testing::GameBuilder g;
  g.Line(0, -1, "e2e4 e7e5 g1f3");
  g.Line(1, g.Node(0, 1), "c7c5");
  g.Comment(0, 2, "a comment");
  return g;
}

TEST(Tool, HelpExplainsTheCommands) {
  TempDir dir;
  for (const char* flag : {"--help", "-h"}) {
    const Result r = Tool(dir.path(), {flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, UsageText());
    EXPECT_TRUE(r.err.empty());
  }
  EXPECT_NE(UsageText().find("gambitry-pgn export NAME [-o FILE] [--no-line-marks] [--force]"),
            std::string::npos);
  EXPECT_NE(UsageText().find("gambitry-pgn import FILE.pgn NAME [--game K] [--force]"), std::string::npos);
  EXPECT_NE(UsageText().find("gambitry-pgn list FILE.pgn"), std::string::npos);
  // No game x exists in the directory, so status 0 shows that --help is answered before any file
  // is looked for.
  EXPECT_EQ(Tool(dir.path(), {"export", "x", "--help"}).status, 0);
}

TEST(Tool, WrongUsageExitsWithTwoAndSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The number after --game must be the whole word and at least 1, so "2x" and "0" both fail.
  // Overlong words are cut to 40 characters before the dots: for the option that is "--" and 38
  // letters.
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"export"}, "export takes one game name"},
      {{"export", "a", "b"}, "export takes one game name"},
      {{"import", "x.pgn"}, "import takes a PGN file and a game name"},
      {{"export", "g", "-o"}, "-o needs a file name"},
      {{"export", "g", "--bogus"}, "unknown option --bogus"},
      {{"import", "a.pgn", "g", "-o", "x"}, "-o belongs to export"},
      {{"import", "a.pgn", "g", "--no-line-marks"}, "--no-line-marks belongs to export"},
      {{"import", "a.pgn", "g", "--game", "0"}, "--game needs the number of a game, from 1 (not \"0\")"},
      {{"import", "a.pgn", "g", "--game", "2x"}, "--game needs the number of a game, from 1 (not \"2x\")"},
      {{"import", "a.pgn", "g", "--game"}, "--game needs the number of a game"},
      {{"export", "g", "--game", "2"}, "--game belongs to import"},
      {{"list"}, "list takes a PGN file"},
      {{"list", "a.pgn", "--game", "2"}, "list takes no -o or --game"},
      {{"export", "g", std::string(5000, 'x')}, "export takes one game name"},
      {{"export", "g", "--" + std::string(5000, 'x')}, "unknown option --" + std::string(38, 'x') + "..."},
      {{std::string(5000, 'y')}, "unknown command " + std::string(40, 'y') + "..."},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const Result r = Tool(dir.path(), c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    // The prefix and the line end belong to the search, so a longer message that merely starts the
    // same way does not pass.
    EXPECT_NE(r.err.find("gambitry-pgn: " + c.message + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos);
    // Usage errors go to the error stream alone, so nothing lands in a PGN that is being piped on.
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(Tool, RefusesNamesThatAreNoGameNames) {
  TempDir dir;
  // Path separators and a colon, a name that is too long, and names with nothing or only blanks
  // before the extension are all refused.
  for (const char* name : {"../up", "a/b", "a\\b", "toolongname", ".hidden", "", "  ", ".GAM", "c:x"}) {
    const Result e = Tool(dir.path(), {"export", name});
    EXPECT_EQ(e.status, 1) << name;
    EXPECT_NE(e.err.find("is no game name"), std::string::npos) << name << ": " << e.err;
    // The PGN file is valid, so a failing import can only be due to the name.
    std::ofstream(dir.path() / "g.pgn") << "1. e4 *";
    const Result i = Tool(dir.path(), {"import", "g.pgn", name});
    EXPECT_EQ(i.status, 1) << name;
  }
  // Anything a refused import left in the directory would raise the count above one.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);  // g.pgn alone
}

TEST(Tool, ExportReadsTheGameWithOrWithoutExtensionInAnyCase) {
  TempDir dir;
  SmallGame().Save(dir.path(), "game");
  const Result plain = Tool(dir.path(), {"export", "game"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("1. e4 e5 {a comment} (1... c5 {[%line 1]}) 2. Nf3 *"), std::string::npos)
      << plain.out;
  // Whatever follows the dot is dropped, even an unknown or empty extension, and the rest is
  // matched without regard to case. The output must equal that of the plain name.
  for (const char* name : {"game.HBD", "GAME", "Game.gam", "game.x", "game."}) {
    const Result r = Tool(dir.path(), {"export", name});
    EXPECT_EQ(r.status, 0) << name << r.err;
    EXPECT_EQ(r.out, plain.out) << name;
  }
}

TEST(Tool, ExportFailsOnMissingOrDamagedFiles) {
  TempDir dir;
  Result r = Tool(dir.path(), {"export", "game"});
  EXPECT_EQ(r.status, 1);
  // With both files missing the message names the GAM file; the HBD file is named only once the
  // GAM file is there.
  EXPECT_EQ(r.err, "gambitry-pgn: there is no saved game game: game.GAM is missing\n");
  SmallGame().Save(dir.path(), "game");
  std::filesystem::remove(dir.path() / "game.HBD");
  r = Tool(dir.path(), {"export", "game"});
  EXPECT_EQ(r.err, "gambitry-pgn: there is no saved game game: game.HBD is missing\n");
  // Saving again brings back the HBD file, so the damage below is the only thing wrong.
  SmallGame().Save(dir.path(), "game");
  // A whole GAM file has 16016 bytes, as the import test shows, so 100 bytes cannot hold one.
  std::filesystem::resize_file(dir.path() / "game.GAM", 100);
  r = Tool(dir.path(), {"export", "game"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gambitry-pgn: the files of the game game are damaged: the node file is 100 bytes long\n");
  // A damaged game yields no output at all, not even the part that could be read.
  EXPECT_TRUE(r.out.empty());
}

TEST(Tool, ExportToAFileKeepsAnExistingOneUnlessForced) {
  TempDir dir;
  SmallGame().Save(dir.path(), "game");
  ASSERT_EQ(Tool(dir.path(), {"export", "game", "-o", "out.pgn"}).status, 0);
  const std::string written = ReadFile(dir.path() / "out.pgn");
  EXPECT_EQ(written, Tool(dir.path(), {"export", "game"}).out);
  // Different contents make it visible whether a later export replaced the file.
  std::ofstream(dir.path() / "out.pgn") << "mine";
  const Result kept = Tool(dir.path(), {"export", "game", "--output", "out.pgn"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "gambitry-pgn: out.pgn exists already (--force replaces it)\n");
  EXPECT_EQ(ReadFile(dir.path() / "out.pgn"), "mine");
  // Options may stand before the command, and the file name may follow an equals sign.
  EXPECT_EQ(Tool(dir.path(), {"--force", "export", "game", "--output=out.pgn"}).status, 0);
  EXPECT_EQ(ReadFile(dir.path() / "out.pgn"), written);
}

TEST(Tool, ImportWritesTheGameFilesAndComments) {
  TempDir dir;
  std::ofstream(dir.path() / "in.pgn") << "[Event \"x\"]\n\n{start} 1. e4 e5 (1... c5 {Sicilian}) 2. Nf3 *\n";
  const Result r = Tool(dir.path(), {"import", "in.pgn", "new.HBD"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "game 1 of 1: x\nnew: 4 moves in 2 lines, 2 comments, 0 annotation symbols, 1 tag\n");
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "new.GAM"), 16016u);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "new.HBD"), 2u * 156u);
  EXPECT_EQ(ReadFile(dir.path() / "new" / "TXT00000.DAT"), "start***********");
  EXPECT_EQ(ReadFile(dir.path() / "new" / "TXT01002.DAT"), "Sicilian********");
  // Standard input as the PGN file.
  const Result piped = Tool(dir.path(), {"import", "-", "piped"}, "1. d4 d5 *");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "game 1 of 1\npiped: 2 moves in 1 line, 0 comments, 0 annotation symbols, 0 tags\n");
  // A game without comments and tags needs no directory, so none is made.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "piped"));
  const Result missing = Tool(dir.path(), {"import", "nowhere.pgn", "x"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "gambitry-pgn: cannot read nowhere.pgn: No such file or directory\n");
}

// A failure names its cause in words and the file in the way.
TEST(Tool, MessagesNameTheCauseAndTheFileInTheWay) {
  TempDir dir;
  SmallGame().Save(dir.path(), "game");
  std::filesystem::create_directory(dir.path() / "adir");
  std::ofstream(dir.path() / "in.pgn") << "1. e4 e5 *\n";
  // This file has the name that the comment directory of a game "taken" would need.
  std::ofstream(dir.path() / "taken") << "a file of the user's";
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"list", "nowhere.pgn"}, "gambitry-pgn: cannot read nowhere.pgn: No such file or directory\n"},
      {{"export", "game", "-o", "adir", "--force"}, "gambitry-pgn: cannot write adir: Is a directory\n"},
      {{"export", "game", "-o", "nodir/out.pgn"},
       "gambitry-pgn: cannot write nodir/out.pgn: No such file or directory\n"},
      {{"import", "in.pgn", "taken"},
       "gambitry-pgn: taken exists and is no directory, so the comments have no place; nothing written\n"},
      {{"export", "nogame"}, "gambitry-pgn: there is no saved game nogame: nogame.GAM is missing\n"},
  };
  for (const auto& c : cases) {
    const Result r = Tool(dir.path(), c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Tool, ImportKeepsExistingFilesUnlessForced) {
  TempDir dir;
  SmallGame().Save(dir.path(), "game");
  std::ofstream(dir.path() / "game" / "TXT09009.DAT") << "old comment*****";
  const std::string gam = ReadFile(dir.path() / "game.GAM");
  std::ofstream(dir.path() / "in.pgn") << "1. d4 {new} d5 *";

  // The second spelling must find the same files, even where file names are case-sensitive; the
  // message gives the name as it is on disk.
  for (const char* name : {"game", "GAME"}) {
    const Result r = Tool(dir.path(), {"import", "in.pgn", name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "gambitry-pgn: game.GAM exists already (--force replaces it); nothing written\n");
    EXPECT_EQ(ReadFile(dir.path() / "game.GAM"), gam);
  }
  // Comments alone are kept too: they would land on the new game's positions.
  std::filesystem::remove(dir.path() / "game.GAM");
  // With both game files gone, only the comment directory is left to stop the import.
  std::filesystem::remove(dir.path() / "game.HBD");
  Result r = Tool(dir.path(), {"import", "in.pgn", "game"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gambitry-pgn: the comment directory game holds comments already (--force replaces them); "
            "nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "game.GAM"));

  SmallGame().Save(dir.path(), "game");
  r = Tool(dir.path(), {"import", "--force", "in.pgn", "game"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(dir.path() / "game.GAM"), gam);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "game" / "TXT09009.DAT"));
  // SmallGame's comment at position 2 would otherwise turn up after 1... d5 of the new game.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "game" / "TXT00002.DAT"));
  EXPECT_EQ(ReadFile(dir.path() / "game" / "TXT00001.DAT"), "new*************");
  // The comment after White's move makes the export repeat the move number before Black's reply.
  EXPECT_EQ(Tool(dir.path(), {"export", "game"}).out.find("1. d4 {new} 1... d5 *") != std::string::npos,
            true);
  // No temporary file stays behind.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    // Files with .new in their names may exist only while an import is writing.
    EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
  }
}

TEST(Tool, ImportNeedsADirectoryForComments) {
  TempDir dir;
  std::ofstream(dir.path() / "game") << "a file where the directory goes";
  std::ofstream(dir.path() / "in.pgn") << "1. d4 {new} d5 *";
  // --force replaces a game's own files and comments, but not a plain file that stands where the
  // directory goes.
  const Result r = Tool(dir.path(), {"import", "in.pgn", "game", "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("game exists and is no directory"), std::string::npos) << r.err;
  // The obstacle has to be noticed before the first game file is written, or half a game would
  // stay behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "game.GAM"));
}

// The game's files never lead out of the directory: a link in the name of
// the comment directory or a game file is refused, and nothing it points
// at is written, read or deleted.
TEST(Tool, LinkedNamesAreRefusedAndNothingOutsideIsTouched) {
  TempDir dir;
  namespace fs = std::filesystem;
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  // The import would store its {new} comment under this very name, so following the link would
  // overwrite the file or, with --force, clear it away.
  std::ofstream(elsewhere / "TXT00001.DAT") << "keep this*******";
  std::ofstream(elsewhere / "x.GAM") << "not a game";
  std::ofstream(dir.path() / "in.pgn") << "1. d4 {new} d5 *";
  fs::create_directory_symlink(elsewhere, dir.path() / "OUTDIR");
  Result r = Tool(dir.path(), {"import", "in.pgn", "OUTDIR", "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("OUTDIR is a symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(elsewhere / "TXT00001.DAT"), "keep this*******");
  EXPECT_FALSE(fs::exists(dir.path() / "OUTDIR.GAM"));

  // Here the link is one of the game files itself, while no comment directory of that name exists.
  fs::create_symlink(elsewhere / "x.GAM", dir.path() / "LINKED.GAM");
  r = Tool(dir.path(), {"import", "in.pgn", "LINKED", "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("LINKED.GAM is a symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(elsewhere / "x.GAM"), "not a game");
  // Renaming a new file over the link would leave its target intact and pass the check above, so
  // the link itself must still be there.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "LINKED.GAM"));

  // Export reads no game through a link either.
  SmallGame().Save(elsewhere, "real");
  fs::create_symlink(elsewhere / "real.GAM", dir.path() / "real.GAM");
  fs::create_symlink(elsewhere / "real.HBD", dir.path() / "real.HBD");
  r = Tool(dir.path(), {"export", "real"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is a symbolic link"), std::string::npos) << r.err;
}

// A pipe under a game file's name would block a reader for good.
TEST(Tool, APipeIsNoGameFile) {
  TempDir dir;
  SmallGame().Save(dir.path(), "game");
  std::filesystem::remove(dir.path() / "game.HBD");
  // The GAM file stays an ordinary one, so the export gets as far as the pipe. A tool that opened
  // it would hang this test rather than fail it, as nobody writes to the other end.
  ASSERT_EQ(::mkfifo((dir.path() / "game.HBD").c_str(), 0644), 0);
  const Result r = Tool(dir.path(), {"export", "game"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no regular file"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace gambitry::pgn
