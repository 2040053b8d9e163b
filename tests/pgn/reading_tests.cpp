// SPDX-License-Identifier: GPL-3.0-or-later
// PGN files as other programs write them: line ends, encodings, where one
// game ends and the next starts, and the limits import and export share.
// The fixtures are the small files in tests/pgn/reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "pgn/comment_text.h"
#include "pgn/pgn_limits.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_import.h"
#include "pgn/text_encoding.h"
#include "pgn_test_support.h"
#include "pgn_tool/pgn_tool.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

namespace fs = std::filesystem;
using gambitry::testing::TempDir;

const fs::path kFixtures = fs::path(GAMBITRY_SOURCE_DIR) / "tests/pgn/reading";

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The line from node on: moves, {comments} and (variations).
std::string Shape(const PgnNode& node) {
  std::string out;
  const PgnNode* current = &node;
  while (!current->Children.empty()) {
    const PgnNode& main = current->Children.front();
    out += " " + main.San;
    for (const auto& c : main.CommentsAfter) out += " {" + c + "}";
    for (size_t i = 1; i < current->Children.size(); ++i) {
      out += " (" + current->Children[i].San + Shape(current->Children[i]) + ")";
    }
    current = &main;
  }
  return out;
}

// One game in one line: "Event White @line:column {root comments} moves
// result", or "@line:column message" for a game that is not read.
std::string Summary(const std::string& text, SourcePlace start) {
  PgnGame game;
  PgnReadError error;
  if (!ReadGame(text, start, game, error)) {
    return "@" + std::to_string(error.Place.Line) + ":" + std::to_string(error.Place.Column) + " " +
           error.Message;
  }
  std::string out = game.Tag("Event");
  if (!game.Tag("White").empty()) out += " " + game.Tag("White");
  out += " @" + std::to_string(start.Line) + ":" + std::to_string(start.Column);
  for (const auto& c : game.Root.CommentsAfter) out += " {" + c + "}";
  return out + Shape(game.Root) + " " + game.Result;
}

struct Fixture {
  const char* file;
  std::vector<std::string> games;
  bool latin1 = false;
  // pgn-extract numbers its games the same (not so for CR-only lines, which it
  // reads as fewer lines)
  bool as_pgn_extract = true;
};

std::vector<Fixture> Fixtures() {
  return {
      // LF, CRLF and CR alike: a ";" comment (holding "}") and an escape
      // line end where the line does.
      {"line_ends.pgn",
       {"Lf @1:1 e4 { holds } and {} e5 *", "Crlf @6:1 d4 { holds } too} d5 *",
        "Cr @12:1 c4 { and } here} c5 Nf3 *"},
       false,
       false},
      {"cr_only.pgn", {"One @1:1 e4 e5 *", "Two @5:1 d4 { to the end of the line} d5 *"}, false, false},
      {"latin1.pgn", {"M\u00fcller Fran\u00e7ois @1:1 e4 {\u201cSch\u00f6n\u201d \u20ac} *"}, true},
      {"utf8.pgn", {"M\u00fcller Fran\u00e7ois @1:1 e4 {Sch\u00f6n} *"}},
      // A result ends a game only outside every variation.
      {"variation_result.pgn", {"One @1:1 e4 (d4 d5) (c4) e5 Nf3 *", "Two @5:1 d4 0-1"}},
      {"byte_order_marks.pgn", {"One @1:1 e4 *", "Two @5:1 d4 *"}},
      // A comment before the tags is the following game's, before its first move.
      {"comment_before_tags.pgn",
       {"One @1:1 {Before one} e4 *", "Two @6:1 {Before two} {and more} {after the tags} d4 *"}},
      {"comment_after_tags.pgn", {"One @1:1 {no moves} *", "Two @3:1 d4 *"}},
      {"comment_asterisk.pgn", {"Star @1:1 e4 {Only move*} e5 {**} *"}},
      {"stray_quote.pgn",
       {"@2:14 the tag White has more after its value \"Ann \" where ] should close it (a \" inside a value "
        "is "
        "written \\\")"},
       false,
       false},  // pgn-extract reads on after the fault, making more games of its pieces
  };
}

TEST(ReadingFixtures, GamesAsTheFileHoldsThem) {
  for (const Fixture& f : Fixtures()) {
    std::istringstream in(ReadBytes(kFixtures / f.file));
    PgnGameSplitter games(in);
    std::vector<std::string> found;
    std::string text;
    SourcePlace start;
    while (games.Next(text, start)) {
      EXPECT_TRUE(IsUtf8(text)) << f.file;
      found.push_back(Summary(text, start));
    }
    EXPECT_EQ(found, f.games) << f.file;
    EXPECT_EQ(games.ReadAsLatin1(), f.latin1) << f.file;
    // The count scan cuts where the reader does.
    std::istringstream again(ReadBytes(kFixtures / f.file));
    PgnGameSplitter counted(again);
    size_t count = 0;
    while (counted.Skip()) ++count;
    EXPECT_EQ(count, f.games.size()) << f.file;
  }
}

// pgn-extract's count of the games of a file, -1 when it cannot say.
long PgnExtractCount(const fs::path& file) {
  const std::string command = "pgn-extract -o /dev/null '" + file.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string output;
  char chunk[512];
  while (const size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  ::pclose(pipe);
  const size_t at = output.find(" out of ");
  return at == std::string::npos ? -1 : std::stol(output.substr(at + 8));
}

TEST(ReadingFixtures, NumberGamesAsPgnExtractDoes) {
  const std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + ":/usr/games";
  ::setenv("PATH", path.c_str(), 1);
  if (std::system("command -v pgn-extract >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pgn-extract is not installed (scripts/install-deps --test installs it)";
  }
  for (const Fixture& f : Fixtures()) {
    if (!f.as_pgn_extract) continue;
    EXPECT_EQ(PgnExtractCount(kFixtures / f.file), static_cast<long>(f.games.size())) << f.file;
  }
}

using gambitry::pgn::testing::Tool;
using Outcome = gambitry::pgn::testing::ToolRun;

TEST(PgnGameSplitter, SkipsAByteOrderMarkSplitBetweenTwoReads) {
  for (const size_t before : {65533, 65534, 65535, 65536}) {
    std::string file = "1. e4 *";
    file.append(before - file.size(), ' ');
    file += "\xEF\xBB\xBF[Event \"Two\"] 1. d4 *";
    std::istringstream in(file);
    PgnGameSplitter games(in);
    std::string text;
    SourcePlace start;
    ASSERT_TRUE(games.Next(text, start));
    ASSERT_TRUE(games.Next(text, start)) << before;
    EXPECT_EQ(text, "[Event \"Two\"] 1. d4 *") << before;
    EXPECT_FALSE(games.Next(text, start));
  }
}

TEST(ReadingFixtures, ImportCountsTheGamesOfANamedFileByTheSameCuts) {
  TempDir dir;
  fs::copy_file(kFixtures / "comment_before_tags.pgn", dir.path() / "two.pgn");
  for (const char* game : {"1", "2"}) {
    const Outcome r = Tool(dir.path(), {"import", "two.pgn", std::string("g") + game, "--game", game});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find(':')), std::string("game ") + game + " of 2");
  }
  // Standard input is read no further than the game.
  const Outcome piped = Tool(dir.path(), {"import", "-", "g3"}, ReadBytes(dir.path() / "two.pgn"));
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.substr(0, piped.out.find(':')), "game 1 of 2 or more");
}

TEST(ReadingFixtures, ALatin1FileIsSaidOnceAndWrittenBackAsUtf8) {
  TempDir dir;
  std::string two = ReadBytes(kFixtures / "latin1.pgn");
  two += "\n" + two;
  std::ofstream(dir.path() / "old.pgn", std::ios::binary) << two;
  const std::string notice = "gambitry-pgn: old.pgn is not UTF-8; read as Latin-1 (Windows-1252)\n";
  const Outcome list = Tool(dir.path(), {"list", "old.pgn"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.err, notice);
  EXPECT_NE(list.out.find("Fran\u00e7ois"), std::string::npos) << list.out;
  const Outcome import = Tool(dir.path(), {"import", "old.pgn", "old", "--game", "2"});
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err, notice);
  EXPECT_TRUE(IsUtf8(ReadBytes(dir.path() / "old" / "TAGS.PGN")));
  const Outcome exported = Tool(dir.path(), {"export", "old"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(IsUtf8(exported.out));
  EXPECT_NE(exported.out.find("[Event \"M\u00fcller\"]"), std::string::npos) << exported.out;
  // The comment as the PC character set holds it ("“" and "€" it has not).
  EXPECT_NE(exported.out.find("{?Sch\u00f6n? ?}"), std::string::npos) << exported.out;
  // A tags file edited by hand in Latin-1 is exported as UTF-8 too.
  std::ofstream(dir.path() / "old" / "TAGS.PGN", std::ios::binary) << "[Event \"Caf\xe9\"]\n\n*\n";
  const Outcome edited = Tool(dir.path(), {"export", "old"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_EQ(edited.out.substr(0, 15), "[Event \"Caf\u00e9\"]");
  // A UTF-8 file says nothing.
  fs::copy_file(kFixtures / "utf8.pgn", dir.path() / "new.pgn");
  EXPECT_EQ(Tool(dir.path(), {"list", "new.pgn"}).err, "");
}

TEST(ReadingFixtures, ACommentEndingInAnAsteriskKeepsIt) {
  TempDir dir;
  fs::copy_file(kFixtures / "comment_asterisk.pgn", dir.path() / "star.pgn");
  ASSERT_EQ(Tool(dir.path(), {"import", "star.pgn", "star"}).status, 0);
  const Outcome r = Tool(dir.path(), {"export", "star"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1. e4 {Only move*} 1... e5 {**} *"), std::string::npos) << r.out;
}

TEST(CommentTextToRows, NoRowEndsInATypedAsterisk) {
  struct Case {
    const char* text;
    const char* rows;
    const char* back;  // as the rows read back
  };
  const Case cases[] = {
      {"Only move*", "Only move*      ", "Only move*"},
      {"Only move", "Only move*******", "Only move"},
      {"**", "**              ", "**"},
      {"fifteen letters*", "fifteen letters *               ", "fifteen letters *"},
      {"row of sixteen**and on", "row of sixteen  **and on********", "row of sixteen **and on"},
      {"****************", "*************** *               ", "*************** *"},
  };
  for (const Case& c : cases) {
    const std::string rows = CommentTextToRows(c.text);
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_EQ(CommentRowsToText(rows), c.back) << c.text;
  }
}

std::string ImportMessage(const std::string& text) {
  PgnGame game;
  PgnReadError read_error;
  if (!ReadFirstGame(text, game, read_error)) return read_error.Message;
  auto out = std::make_unique<ImportedGame>();
  ImportError error;
  if (!PgnToRecord(game, *out, error)) return error.Message;
  return "";
}

TEST(SharedLimits, AGameOverOneIsRefusedWithItsName) {
  const std::string game_text = "1. e4 {" + std::string(kMostGameBytes, 'x') + "} *";
  EXPECT_EQ(ImportMessage(game_text), "the game is too long, over the limit \"game text\" (16777216 bytes)");
  const std::string comment = "1. e4 {" + std::string(kMostCommentChars / 2, 'x') + "} {" +
                              std::string(kMostCommentChars / 2, 'y') + "} *";
  EXPECT_EQ(ImportMessage(comment),
            "the comment of line 0 at move 1 is too long, over the limit \"comment\" (480000 characters)");
  EXPECT_EQ(ImportMessage("1. e4 {" + std::string(kMostCommentChars - 1, 'x') + "} *"), "");
  // The splitter keeps no more of a game than the reader can refuse.
  std::istringstream in(game_text + "\n1. d4 *\n");
  PgnGameSplitter games(in);
  std::string text;
  SourcePlace start;
  ASSERT_TRUE(games.Next(text, start));
  EXPECT_EQ(text.size(), kMostGameBytes + 1);
  ASSERT_TRUE(games.Next(text, start));
  EXPECT_EQ(text, "1. d4 *");
}

TEST(SharedLimits, ExportRefusesAGameItsImportWouldRefuse) {
  TempDir dir;
  std::ofstream(dir.path() / "tags.pgn") << "[Event \"Tags\"]\n\n1. e4 *\n";
  ASSERT_EQ(Tool(dir.path(), {"import", "tags.pgn", "tags"}).status, 0);
  std::ofstream(dir.path() / "tags" / "TAGS.PGN", std::ios::app) << std::string(kMostGameBytes, ' ');
  const Outcome r = Tool(dir.path(), {"export", "tags"});
  EXPECT_NE(r.err.find("tags/TAGS.PGN is too long, over the limit \"game text\" (16777216 bytes)"),
            std::string::npos)
      << r.err;
}

TEST(SharedLimits, ExportRefusesAGameLongerThanImportReads) {
  testing::GameBuilder game;
  std::string moves;
  for (int i = 0; i < 9; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";
  game.Line(0, -1, moves);
  // Each comment as long as a comment file holds: 35 of them are more than a game's text.
  for (int n = 1; n <= 36; ++n) game.Comment(0, n, std::string(kMostCommentChars, 'x'));
  TempDir dir;
  game.Save(dir.path(), "big");
  const Outcome r = Tool(dir.path(), {"export", "big", "-o", "big.pgn"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gambitry-pgn: big: the game as PGN is too long, over the limit \"game text\" (16777216 bytes); "
            "nothing written\n");
  EXPECT_FALSE(fs::exists(dir.path() / "big.pgn"));
}

}  // namespace
}  // namespace gambitry::pgn
