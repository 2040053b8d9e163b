// SPDX-License-Identifier: GPL-3.0-or-later
// What a PGN file holds beyond one game's moves: many games, tags, result,
// annotation symbols, characters beyond ASCII; and an import that fails
// leaving everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "pgn/game_tags.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "pgn/record_import.h"
#include "pgn_test_support.h"
#include "pgn_tool/game_folder.h"
#include "pgn_tool/pgn_tool.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

namespace fs = std::filesystem;
using gambitry::testing::TempDir;

// Tests the whole way of a PGN file through the tool: cutting it into games, listing them,
// importing one into the game folder and exporting it again. The helpers run the tool inside the
// test process with streams of their own, and compare files by their bytes. The later tests start
// from an old game on disk and break an import over it, by a failing write, an obstacle in the
// folder or files laid out as after a killed run. After a failed import the folder must equal the
// snapshot taken before; a run cut short must be finished or cleared by the next command.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Takes the input as a stream, so that a test can pass one that counts its bytes or one already in
// a bad state.
Outcome Tool(const fs::path& dir, const std::vector<std::string>& args, std::istream& in) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunPgnTool(args, dir, in, out, err);
  return Outcome{status, out.str(), err.str()};
}

Outcome Tool(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  return Tool(dir, args, in);
}

// Binary, so that the bytes compare as they are on disk. A file that cannot be opened reads as
// empty, so where existence matters it is checked separately.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Every file under dir (relative name -> contents; directories as "/").
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Sorted by name, so two snapshots compare equal whatever order the directory is walked in.
  // Directories have entries too, so an empty one left behind shows as a difference.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    files[name] = e.is_directory() ? "/" : ReadFile(e.path());
  }
  return files;
}

// The first game is a plain one ending in mate, the second has a comment, symbols and a variation
// inside a variation, and the third starts from a set-up position with Black to move at move 40.
// The text takes up 33 lines, on which a later test relies for the place of an error.
const char* const kThreeGames =
    "[Event \"Club match\"]\n[Site \"Riga\"]\n[Date \"1921.03.01\"]\n[Round \"1\"]\n"
    "[White \"Alpha, Anna\"]\n[Black \"Beta, Boris\"]\n[Result \"1-0\"]\n[ECO \"C20\"]\n\n"
    "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"Club match\"]\n[Site \"Riga\"]\n[Date \"1923.04.03\"]\n[Round \"2\"]\n"
    "[White \"Gamma, Greta\"]\n[Black \"Delta, Dmitri\"]\n[Result \"1/2-1/2\"]\n[Annotator \"Epsilon\"]\n\n"
    "1. d4! {Der L\u00e4ufer kommt sp\u00e4ter} d5 $14 2. c4 ( 2. Nf3 $5 Nf6 ( 2... c5 $6 ) ) 2... e6?! "
    "1/2-1/2\n\n"
    "[Event \"Study\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n"
    "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"8/8/8/4k3/8/8/4P3/4K3 b - - 0 40\"]\n\n40... Kd5 *\n";

TEST(PgnGameSplitter, CutsWhereTheReaderEndsAGame) {
  const std::string text =
      "\xEF\xBB\xBF[Event \"a [b] 1-0\"]\n\n1. e4 {not [the] end 1-0 *} e5 ; 0-1 here\n"
      "% [Event \"escaped\"]\n2. Nf3 1-0 [Event \"two\"] 1. d4 *\n"
      "1. c4 (1. e4 e5 0-1) 1/2-1/2 1. f4 [White \"x\"]\n\n  \n";
  std::istringstream in(text);
  PgnGameSplitter games(in);
  std::vector<std::pair<std::string, SourcePlace>> found;
  std::string game;
  SourcePlace start;
  while (games.Next(game, start)) found.emplace_back(game, start);
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].first,
            "[Event \"a [b] 1-0\"]\n\n1. e4 {not [the] end 1-0 *} e5 ; 0-1 here\n% [Event \"escaped\"]\n2. "
            "Nf3 1-0");
  EXPECT_EQ(found[0].second.Line, 1);
  EXPECT_EQ(found[1].first, "[Event \"two\"] 1. d4 *");
  EXPECT_EQ(found[1].second.Line, 5);
  // "2. Nf3 1-0 " takes eleven columns, so the next game's bracket stands in column 12.
  EXPECT_EQ(found[1].second.Column, 12);
  // A result inside a variation ends no game, as the reader reads it.
  EXPECT_EQ(found[2].first, "1. c4 (1. e4 e5 0-1) 1/2-1/2");
  // This game has no result; the tag that follows ends it, and the blank before that tag stays
  // with it.
  EXPECT_EQ(found[3].first, "1. f4 ");
  EXPECT_EQ(found[4].first, "[White \"x\"]\n\n  \n");
  EXPECT_FALSE(games.MoreFollows());
  EXPECT_FALSE(games.Failed());
  // Every game as the reader reads it alone, places as in the file.
  PgnGame read;
  PgnReadError error;
  ASSERT_TRUE(ReadGame(found[1].first, found[1].second, read, error)) << error.Message;
  EXPECT_EQ(read.Tag("Event"), "two");
  ASSERT_TRUE(ReadGame(found[2].first, found[2].second, read, error)) << error.Message;
  EXPECT_EQ(read.Result, "1/2-1/2");
  ASSERT_EQ(read.Root.Children.size(), 2u);
  EXPECT_EQ(read.Root.Children[1].Children[0].Place.Line, 6);
  EXPECT_EQ(read.Root.Children[1].Children[0].Place.Column, 14);
}

// Standard input that counts what is taken from it.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(std::string text) : text_(std::move(text)) {}
  // Counts bytes when a block is handed over, not when they are read, so it may run ahead of the
  // reader by up to a block.
  size_t taken = 0;

 protected:
  // The stream calls this when its current block is used up, and for the very first read, as no
  // block is set at the start.
  int_type underflow() override {
    if (taken >= text_.size()) return traits_type::eof();
    // A pipe's worth at a time.
    const size_t n = std::min<size_t>(4096, text_.size() - taken);
    char* start = text_.data() + taken;
    // The block points into text_ itself, so the text must not change while the stream reads.
    setg(start, start, start + n);
    taken += n;
    // The conversion keeps a byte of value 255 from being taken for the end of the input.
    return traits_type::to_int_type(*start);
  }

 private:
  std::string text_;
};

TEST(Tool, ImportReadsNoFurtherThanTheGameItTakes) {
  std::string file;
  for (int i = 1; i <= 2000; ++i) {
    // Appended piece by piece ("text" + to_string(i) makes GCC 12 -O3 warn
    // of an overlap inside the string's insert that cannot happen).
    file += "[Event \"Game ";
    file += std::to_string(i);
    file += "\"]\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 {";
    file += std::string(400, 'x');
    file += "} Nc6 *\n\n";
  }
  TempDir dir;
  for (const int k : {1, 100}) {
    // A new buffer for each run, so the count starts at zero and the reading at the first game.
    CountingBuffer buffer(file);
    std::istream in(&buffer);
    std::string name = "g";
    name += std::to_string(k);
    const Outcome r = Tool(dir.path(), {"import", "-", name, "--game", std::to_string(k)}, in);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string summary = "game ";
    summary += std::to_string(k);
    summary += " of ";
    // The import sees that another game follows but does not count the rest, so for game 1 it says
    // "of 2 or more".
    summary += std::to_string(k + 1);
    summary += " or more: A - B";
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), summary);
    // Game k ends near k * 500 bytes; what is read beyond is one buffer at most.
    EXPECT_LT(buffer.taken, static_cast<size_t>(k) * 500 + 70000) << k;
  }
  // A game takes about 470 bytes, so the file has some 940000. That is far above the limits of
  // 70500 and 120000 used in the loop, so reading it all would break them.
  EXPECT_GT(file.size(), 900000u);
}

TEST(Tool, ListsEveryGameOfAFile) {
  TempDir dir;
  WriteFile(dir.path() / "three.pgn", std::string(kThreeGames) + "\n1. e4 (e5\n");
  const Outcome r = Tool(dir.path(), {"list", "three.pgn"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Moves are counted in full moves of the main line: seven single moves in the first game make 4,
  // and the variations of the second add nothing. A game that cannot be read gets a line of its
  // own, and the status stays 0.
  EXPECT_EQ(r.out,
            "     #  White                 Black                 Event                 Date        Result   "
            "Moves\n"
            "     1  Alpha, Anna           Beta, Boris           Club match            1921.03.01  1-0      "
            "    4\n"
            "     2  Gamma, Greta          Delta, Dmitri         Club match            1923.04.03  1/2-1/2  "
            "    2\n"
            "     3  ?                     ?                     Study                 ????.??.??  *        "
            "    1  set-up: Black to move at move 40\n"
            "     4  cannot be read: three.pgn:35:7: a variation is not closed\n");
  // Standard input, and what is no PGN file.
  EXPECT_EQ(Tool(dir.path(), {"list", "-"}, "1. e4 1-0").out.substr(0, 6), "     #");
  fs::create_directory(dir.path() / "folder.pgn");
  const Outcome folder = Tool(dir.path(), {"list", "folder.pgn"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "gambitry-pgn: folder.pgn is a directory, not a PGN file\n");
  const Outcome empty = Tool(dir.path(), {"list", "-"}, " \n");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "gambitry-pgn: standard input: there is no game in the file\n");
}

// A FEN's move number 0, as puzzle collections write it, is move 1 to the
// import, and so to the list.
TEST(Tool, ListsAFenMoveNumberZeroAsMoveOne) {
  TempDir dir;
  const Outcome r = Tool(dir.path(), {"list", "-"},
                         "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 0\"]\n\n1... Kd7 *\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  set-up: Black to move at move 1\n"), std::string::npos) << r.out;
}

TEST(Tool, ImportTakesTheGameAskedForAndSaysWhichOfHowMany) {
  TempDir dir;
  WriteFile(dir.path() / "three.pgn", kThreeGames);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_or_err;
  };
  // A row that succeeds is compared with the start of the output, one that fails with the whole
  // error text. Each row imports under a name of its own, so none meets a game already there.
  const Case cases[] = {
      {{"import", "three.pgn", "first"}, 0, "game 1 of 3: Alpha, Anna - Beta, Boris, 1921.03.01\n"},
      {{"import", "three.pgn", "second", "--game", "2"},
       0,
       "game 2 of 3: Gamma, Greta - Delta, Dmitri, 1923.04.03\n"},
      {{"import", "three.pgn", "third", "--game=3"}, 0, "game 3 of 3"},
      {{"import", "three.pgn", "fourth", "--game", "4"},
       1,
       "gambitry-pgn: three.pgn holds 3 games; there is no game 4; nothing written\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = Tool(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out.substr(0, c.out_or_err.size()), c.out_or_err);
    } else {
      EXPECT_EQ(r.err, c.out_or_err);
    }
  }
  EXPECT_NE(ReadFile(dir.path() / "first.GAM"), ReadFile(dir.path() / "second.GAM"));
  EXPECT_TRUE(fs::exists(dir.path() / "third.GAM"));
  // The last game of a file: its count is known.
  const Outcome last = Tool(dir.path(), {"import", "-", "last", "--game", "2"}, "1. e4 *\n1. d4 *\n\n");
  EXPECT_EQ(last.out.substr(0, 12), "game 2 of 2\n");
}

TEST(Tool, ImportThenExportKeepsTagsResultAndAnnotationSymbols) {
  TempDir dir;
  WriteFile(dir.path() / "three.pgn", kThreeGames);
  const Outcome in = Tool(dir.path(), {"import", "three.pgn", "second", "--game", "2"});
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out,
            "game 2 of 3: Gamma, Greta - Delta, Dmitri, 1923.04.03\n"
            "second: 7 moves in 3 lines, 1 comment, 5 annotation symbols, 8 tags\n");
  // The comment in the PC character set, as the program's editor shows it.
  EXPECT_EQ(ReadFile(dir.path() / "second" / "TXT00001.DAT"), "Der L\x84ufer kommt sp\x84ter*********");
  EXPECT_TRUE(fs::exists(dir.path() / "second" / "TAGS.PGN"));
  const Outcome out = Tool(dir.path(), {"export", "second"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(
      out.out,
      "[Event \"Club match\"]\n[Site \"Riga\"]\n[Date \"1923.04.03\"]\n[Round \"2\"]\n"
      "[White \"Gamma, Greta\"]\n[Black \"Delta, Dmitri\"]\n[Result \"1/2-1/2\"]\n[Annotator \"Epsilon\"]\n\n"
      "1. d4 $1 {Der L\u00e4ufer kommt sp\u00e4ter} 1... d5 $14 2. c4 (2. Nf3 $5 {[%line 1]}\n"
      "2... Nf6 (2... c5 $6 {[%line 2]})) 2... e6 $6 1/2-1/2\n\n");
  // Without line marks, for readers that show unknown commands as text.
  const Outcome plain = Tool(dir.path(), {"export", "second", "--no-line-marks"});
  std::string flat = plain.out;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  EXPECT_EQ(flat.find("[%"), std::string::npos) << plain.out;
  EXPECT_NE(flat.find("(2. Nf3 $5 Nf6 (2... c5 $6)) 2... e6 $6 1/2-1/2"), std::string::npos) << plain.out;

  // The tags only: the roster's missing tags at their places, the result
  // from the movetext.
  const Outcome some =
      Tool(dir.path(), {"import", "-", "some"}, "[White \"W\"]\n[ECO \"A00\"]\n\n1. e4 0-1\n");
  ASSERT_EQ(some.status, 0) << some.err;
  EXPECT_EQ(
      Tool(dir.path(), {"export", "some"}).out,
      "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"W\"]\n[Black \"?\"]\n"
      "[Result \"0-1\"]\n[ECO \"A00\"]\n\n1. e4 0-1\n\n");
  // Tags out of the standard's order: the roster first, in its order, then
  // SetUp and FEN, then the others in the order read.
  const Outcome mixed = Tool(dir.path(), {"import", "-", "mixed"},
                             "[ECO \"B00\"]\n[White \"W\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n"
                             "[Annotator \"A\"]\n[SetUp \"1\"]\n[Event \"E\"]\n\n1. Kd2 *\n");
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_EQ(
      Tool(dir.path(), {"export", "mixed"}).out,
      "[Event \"E\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"W\"]\n[Black \"?\"]\n"
      "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n[ECO \"B00\"]\n"
      "[Annotator \"A\"]\n\n1. Kd2 *\n\n");
  // A comment holding "}" goes out after ";" and comes back the same.
  const char* brace =
      "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
      "[Black \"?\"]\n[Result \"*\"]\n\n;set {x} up\n1. e4 ;a } b\n1... e5 {plain} *\n\n";
  ASSERT_EQ(Tool(dir.path(), {"import", "-", "brace"}, brace).status, 0);
  EXPECT_EQ(Tool(dir.path(), {"export", "brace"}).out, brace);
  // A damaged tags file: a warning, and the export of what is left.
  WriteFile(dir.path() / "some" / "TAGS.PGN", "[White \"unclosed\n");
  const Outcome damaged = Tool(dir.path(), {"export", "some"});
  EXPECT_EQ(damaged.status, 0);
  EXPECT_NE(damaged.err.find("warning: some/TAGS.PGN is damaged"), std::string::npos) << damaged.err;
  EXPECT_NE(damaged.out.find("[White \"?\"]"), std::string::npos);
}

TEST(Tool, CommentCharactersOutsideThePcSetBecomeQuestionMarksAndAreCounted) {
  TempDir dir;
  const Outcome r =
      Tool(dir.path(), {"import", "-", "g"}, "1. e4 {\u00bd \u20ac \u0141\u00f3d\u017a \u263a} *");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n3 characters of the comments not in the PC character set became \"?\"\n"),
            std::string::npos)
      << r.out;
  // Ten characters and six asterisks make one row. The euro sign and two Polish letters are lost
  // for good: the export below shows "?" in their places too.
  EXPECT_EQ(ReadFile(dir.path() / "g" / "TXT00001.DAT"),
            "\xab ? ?\xa2"
            "d? \x01******");
  EXPECT_NE(Tool(dir.path(), {"export", "g"}).out.find("{\u00bd ? ?\u00f3d? \u263a}"), std::string::npos);
}

TEST(Tool, NamesWhatIsNoPgnInput) {
  TempDir dir;
  fs::create_directory(dir.path() / "games");
  Outcome r = Tool(dir.path(), {"import", "games", "g"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gambitry-pgn: games is a directory, not a PGN file\n");
  std::istringstream closed;
  closed.setstate(std::ios::badbit);  // as main finds a closed standard input
  // A closed input gets a message of its own, apart from the one for an input that is open but
  // holds no game.
  r = Tool(dir.path(), {"import", "-", "g"}, closed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gambitry-pgn: standard input is closed: there is no PGN to read\n");
  r = Tool(dir.path(), {"import", "-", "g"}, "");
  EXPECT_EQ(r.err, "gambitry-pgn: standard input: there is no game in the file; nothing written\n");
  EXPECT_TRUE(fs::is_empty(dir.path() / "games"));
}

// An old game with comments and tags, and a new one to force over it.
struct Folder {
  TempDir dir;
  Folder() {
    testing::GameBuilder old;
    old.Line(0, -1, "e2e4 e7e5 g1f3");
    old.Line(1, old.Node(0, 1), "c7c5");
    old.Comment(0, 2, "old comment");
    old.Comment(1, 2, "old sicilian");
    old.Save(dir.path(), "game");
    WriteFile(dir.path() / "game" / "TAGS.PGN", "[White \"Old\"]\n\n*\n");
    // No part of the game, so it has to outlive a replacement of the game as well as a failed one.
    WriteFile(dir.path() / "game" / "NOTES.TXT", "the user's own file");
    WriteFile(dir.path() / "in.pgn",
              "[White \"New\"]\n\n1. d4 {new} d5 $1 (1... Nf6 {other}) 2. c4 {more} *");
  }
};

TEST(Import, AFailureAnywhereLeavesTheOldGameAsItWas) {
  // Each write of the new game failing in turn.
  for (int failing = 1;; ++failing) {
    // Built anew for each pass, so that what one failure did cannot hide or cause another.
    Folder f;
    const auto before = Snapshot(f.dir.path());
    auto imported = std::make_unique<ImportedGame>();
    ImportError error;
    PgnGame game;
    PgnReadError read_error;
    ASSERT_TRUE(ReadFirstGame(ReadFile(f.dir.path() / "in.pgn"), game, read_error));
    ASSERT_TRUE(PgnToRecord(game, *imported, error));
    int writes = 0;
    std::string why;
    const bool ok = WriteSavedGame(f.dir.path(), "game", *imported, true, why,
                                   [&](const fs::path& p, std::string_view bytes) {
                                     // The write whose turn it is fails without touching the disk;
                                     // the others go through. Once failing is greater than the
                                     // number of writes, nothing fails, the import succeeds and
                                     // the loop ends.
                                     if (++writes == failing) return false;
                                     std::ofstream out(p, std::ios::binary);
                                     out << bytes;
                                     return static_cast<bool>(out);
                                   });
    if (ok) {
      // Past the last write: the new game is in, the user's file kept.
      EXPECT_GT(failing, 5);
      EXPECT_EQ(ReadFile(f.dir.path() / "game" / "NOTES.TXT"), "the user's own file");
      EXPECT_EQ(ReadFile(f.dir.path() / "game" / "TXT00001.DAT"), "new*************");
      EXPECT_EQ(ReadFile(f.dir.path() / "game" / "TXT01002.DAT"), "other***********");
      EXPECT_FALSE(fs::exists(f.dir.path() / "game" / "TXT00002.DAT"));
      EXPECT_EQ(Snapshot(f.dir.path()).size(), before.size() + 1);  // 3 comments for 2
      break;
    }
    EXPECT_NE(why, "") << failing;
    // The snapshot covers the whole folder, so a temporary file left behind fails the test just
    // like a changed one.
    EXPECT_EQ(Snapshot(f.dir.path()), before) << "write " << failing << ": " << why;
  }
}

// A game whose files would not load as the program reads them is not
// imported: nothing is written, and the reason is given.
TEST(Import, AGameThatWouldNotLoadIsNotWritten) {
  Folder f;
  const auto before = Snapshot(f.dir.path());
  PgnGame game;
  PgnReadError read_error;
  ASSERT_TRUE(ReadFirstGame(ReadFile(f.dir.path() / "in.pgn"), game, read_error));
  auto imported = std::make_unique<ImportedGame>();
  ImportError error;
  ASSERT_TRUE(PgnToRecord(game, *imported, error));
  imported->Rec.NodeTable[0].FromSquare = 34;  // d2-d4 made a move from an empty square
  std::string why;
  EXPECT_FALSE(WriteSavedGame(f.dir.path(), "game", *imported, true, why));
  EXPECT_NE(why.find("would not load"), std::string::npos) << why;
  EXPECT_EQ(Snapshot(f.dir.path()), before);
}

TEST(Tool, AFailedImportWithForceKeepsEveryOldFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      // The HBD file cannot be replaced: once the new GAM file stood over the old one.
      {"HBD is a directory",
       [](const fs::path& d) {
         fs::remove(d / "game.HBD");
         fs::create_directory(d / "game.HBD");
         // With a file in it the directory cannot be taken away by a plain remove, as an empty one
         // could.
         WriteFile(d / "game.HBD" / "x", "x");
       }},
      // A comment file cannot be written: once the old comments were gone already.
      {"a directory where a new comment file goes",
       [](const fs::path& d) {
         fs::create_directory(d / "game" / "TXT00003.DAT");
         WriteFile(d / "game" / "TXT00003.DAT" / "x", "x");
       }},
  };
  for (const Case& c : cases) {
    Folder f;
    // Done before the snapshot, so the obstacle itself counts as part of what must stay unchanged.
    c.spoil(f.dir.path());
    const auto before = Snapshot(f.dir.path());
    const Outcome r = Tool(f.dir.path(), {"import", "--force", "in.pgn", "game"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find("; nothing written\n"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(Snapshot(f.dir.path()), before) << c.name;
  }
}

// What an import killed halfway leaves: the new files aside, with or
// without the mark that says they are whole. The next command finishes it
// (with the mark) or clears it (without), and says so.
TEST(Tool, AnImportCutShortIsFinishedOrClearedAtTheNextStart) {
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "with the mark" : "without the mark");
    Folder f;
    const fs::path d = f.dir.path();
    const std::string old_gam = ReadFile(d / "game.GAM");
    // The new game as the import writes it aside, cut short after the GAM
    // file was renamed over the old one.
    ASSERT_EQ(Tool(d, {"import", "in.pgn", "new"}).status, 0);
    const std::string new_gam = ReadFile(d / "new.GAM");
    fs::create_directory(d / "game.CM$");
    fs::rename(d / "new" / "TXT00001.DAT", d / "game.CM$" / "TXT00001.DAT");
    fs::rename(d / "new" / "TAGS.PGN", d / "game.CM$" / "TAGS.PGN");
    fs::rename(d / "new.HBD", d / "game.HB$");
    // The old GAM file is copied before the branch below can put the new one over it.
    fs::copy_file(d / "game.GAM", d / "game.GA~");
    if (marked) {
      fs::rename(d / "new.GAM", d / "game.GAM");
      // An empty file is enough: that it exists is the mark.
      WriteFile(d / "game.RN$", "");
    } else {
      // Without the mark the new GAM file is still aside, and the old one stands in its place.
      fs::rename(d / "new.GAM", d / "game.GA$");
    }
    // Clears what is left of the helper import, or it would show up in the list of names below.
    fs::remove_all(d / "new");

    // A command that has nothing to do with this game must also put the folder in order first. It
    // then does its own work, hence status 0.
    const Outcome r = Tool(d, {"list", "in.pgn"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(marked ? "the replacement of the game game was cut short; it is finished now"
                                : "the replacement of the game game was cut short before its new files "
                                  "were whole"),
              std::string::npos)
        << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The exact list shows that none of the files set aside, nor the mark or the copy of the old
    // GAM file, is left.
    EXPECT_EQ(names, (std::vector<std::string>{"game", "game.GAM", "game.HBD", "in.pgn"}));
    EXPECT_EQ(ReadFile(d / "game.GAM"), marked ? new_gam : old_gam);
    EXPECT_EQ(ReadFile(d / "game" / "NOTES.TXT"), "the user's own file");
    // With the mark the new comment is in and the old one gone, without it the other way round; a
    // mixture of both games fails one of the two checks.
    EXPECT_EQ(fs::exists(d / "game" / "TXT00001.DAT"), marked);
    EXPECT_EQ(fs::exists(d / "game" / "TXT00002.DAT"), !marked);
    EXPECT_EQ(Tool(d, {"export", "game"}).status, 0);
  }
}

}  // namespace
}  // namespace gambitry::pgn
