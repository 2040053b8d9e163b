// SPDX-License-Identifier: GPL-3.0-or-later
// The comment editor on a headless machine.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "shell/comment_editor.h"
#include "support/sample_games.h"

namespace gambitry {
namespace {

const std::string kStars(16, '*');

class CommentTest : public testing::DialogTest {
 protected:
  CommentTest() {
    s.Rec = *testing::SmallGame();
    s.Rec.CurrentLine = 1;
    s.Rec.CurrentNode = 4;  // line 1, move 4
    s.GameName = "GAME.HBD";
    std::filesystem::create_directory(Path("GAME"));
  }
  static std::string Rows(int n, const std::string& row) {
    std::string out;
    for (int i = 0; i < n; ++i) out += row;
    return out;
  }
  void Quit() { m.backend.Key("\x11"); }
  void Check(std::function<void()> fn) { m.backend.Call(std::move(fn)); }
  std::string Shown(int row) const { return Row(row, 62, 77); }
  const std::string file = "GAME/TXT01004.DAT";
};

TEST(CommentName, LineAndNodeArePaddedWithZeros) {
  EXPECT_EQ(CommentFileName("GAME.HBD", 1, 5), "GAME\\TXT01005.DAT");
  EXPECT_EQ(CommentFileName("GAME", 12, 345), "GAME\\TXT12345.DAT");
  EXPECT_EQ(CommentFileName("AB.X", 0, 0), "AB\\TXT00000.DAT");
}

TEST_F(CommentTest, APositionWithoutACommentShowsStarsAndKeepsThreeLetters) {
  Check([this] {
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(Shown(row), kStars) << row;
    EXPECT_EQ(p.CursorRow(), 1);
    EXPECT_EQ(p.CursorColumn(), 62);
  });
  m.backend.Type("abc");
  Quit();
  EditComment(s);
  EXPECT_EQ(Read(file), "abc*************");
  EXPECT_TRUE(PanelDrawn());
  // The editor's rows gave way to the panel's: no star stays behind.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row).find('*'), std::string::npos) << row;
}

TEST_F(CommentTest, TheStartOfALineIsNodeZero) {
  s.Rec.CurrentNode = NoNode;
  m.backend.Type("x");
  Quit();
  EditComment(s);
  EXPECT_EQ(Read("GAME/TXT01000.DAT"), "x" + std::string(15, '*'));
}

TEST_F(CommentTest, ALongCommentScrollsToItsLastRow) {
  std::string body;
  for (int k = 1; k <= 30; ++k)
    body += "row " + std::string(k < 10 ? " " : "") + std::to_string(k) + "          ";
  Write(file, body);
  Check([this] {
    EXPECT_EQ(Shown(1), "row  1          ");
    EXPECT_EQ(Shown(24), "row 24          ");
  });
  for (int i = 0; i < 6; ++i) m.backend.Key("\x04");
  Check([this] {
    EXPECT_EQ(Shown(24), "row 30          ");
    EXPECT_EQ(Shown(1), "row  7          ");
    EXPECT_EQ(p.CursorRow(), 1);  // the cursor stays where it was
  });
  m.backend.Key("\x15");
  Check([this] { EXPECT_EQ(Shown(1), "row  6          "); });
  Quit();
  EditComment(s);
  EXPECT_EQ(Read(file), body);  // scrolling writes nothing
}

// A row cut short by the end of the file was never written whole: it shows
// as the filler, like the rows after it.
TEST_F(CommentTest, ARowCutShortByTheEndOfTheFileShowsAsFiller) {
  Write(file, "first row       second row      partial");
  Check([this] {
    EXPECT_EQ(Shown(1), "first row       ");
    EXPECT_EQ(Shown(2), "second row      ");
    EXPECT_EQ(Shown(3), kStars);
    EXPECT_EQ(Shown(24), kStars);
  });
  Quit();
  EditComment(s);
}

TEST_F(CommentTest, CtrlUAtTheTopDoesNothing) {
  m.backend.Key("\x15");
  Check([this] { EXPECT_EQ(Shown(1), kStars); });
  Quit();
  EditComment(s);
  EXPECT_EQ(Read(file), "");
}

TEST_F(CommentTest, TypingPastTheRowContinuesBelowAndScrollsOnTheLastRow) {
  m.backend.Type(std::string(16, 'a') + "b");  // the 17th letter goes to row 2
  m.backend.Type("c");
  Check([this] {
    EXPECT_EQ(Shown(1), std::string(16, 'a'));
    EXPECT_EQ(Shown(2), "bc**************");
  });
  // Row 24, full: the next letter scrolls the window up one row.
  for (int i = 0; i < 22; ++i) m.backend.Key(kKeyDown);
  m.backend.Type(std::string(16, 'z') + "y");
  Check([this] {
    EXPECT_EQ(p.CursorRow(), 24);
    EXPECT_EQ(Shown(23), std::string(16, 'z'));
    EXPECT_EQ(Shown(24).substr(0, 1), "y");
    EXPECT_EQ(Shown(1), "bc**************");
  });
  m.backend.Type("x");
  Quit();
  EditComment(s);
  const std::string got = Read(file);
  ASSERT_EQ(got.size(), 25u * 16);
  EXPECT_EQ(got.substr(0, 32), std::string(16, 'a') + "bc**************");
  EXPECT_EQ(got.substr(23 * 16, 16), std::string(16, 'z'));
  EXPECT_EQ(got.substr(24 * 16, 16), "yx              ");  // a row beyond the file starts blank
}

TEST_F(CommentTest, BackspaceBlanksTheLetterAndTheRowIsWrittenWithTheNextKey) {
  m.backend.Type("ab");
  m.backend.Key("\b");
  Check([this] { EXPECT_EQ(Shown(1), "a **************"); });
  m.backend.Type("c");
  Quit();
  EditComment(s);
  EXPECT_EQ(Read(file), "ac**************");
}

// The window stops at the last row that can be kept: 24 rows of an empty
// file plus 100.
TEST_F(CommentTest, TheWindowStopsAtTheLastRowThatCanBeKept) {
  for (int i = 0; i < 150; ++i) m.backend.Key("\x04");
  for (int i = 0; i < 23; ++i) m.backend.Key(kKeyDown);
  m.backend.Type("q");
  Quit();
  EditComment(s);
  const std::string got = Read(file);
  ASSERT_EQ(got.size(), 124u * 16);
  EXPECT_EQ(got.substr(123 * 16), "q" + std::string(15, ' '));
}

TEST_F(CommentTest, WithoutAGameNameTheEditorAsksForOne) {
  s.GameName.clear();
  Check([this] {
    EXPECT_EQ(Row(1, 62, 78), "There is no      ");
    EXPECT_EQ(Row(2, 62, 78), "current game name");
    EXPECT_EQ(Row(3, 62, 78), "Please set one   ");
    EXPECT_EQ(Row(4, 62, 68), "now. ? ");
  });
  TypeLine("../OUT");
  TypeLine("   ");
  TypeLine("NOTES");
  m.backend.Type("n");
  Quit();
  EditComment(s);
  EXPECT_EQ(s.GameName, "NOTES");
  EXPECT_GE(m.backend.slept, 5.0);  // "bad name" stood about three seconds, twice
  // "bad name" gave way to the panel's row.
  EXPECT_EQ(Row(5, 62, 79), "New Line num:   N ");
  EXPECT_EQ(Read("NOTES/TXT01004.DAT"), "n" + std::string(15, '*'));
  EXPECT_FALSE(std::filesystem::exists(m.dir.path().parent_path() / "OUT"));
}

TEST_F(CommentTest, AnExistingDirectoryLeavesNoFlagBehind) {
  Quit();
  EditComment(s);
  EXPECT_EQ(errors, std::vector<int>{75});
  EXPECT_EQ(s.Errors.FileAccessError, 0);
  // A new directory is made.
  s.GameName = "OTHER.HBD";
  Quit();
  EditComment(s);
  EXPECT_TRUE(std::filesystem::is_directory(Path("OTHER")));
}

TEST_F(CommentTest, AGameNameThatFailsTheRuleIsAskedForAgain) {
  s.GameName = "..\\UP.HBD";
  TypeLine("SAFE");
  Quit();
  EditComment(s);
  EXPECT_EQ(s.GameName, "SAFE");
  EXPECT_TRUE(std::filesystem::is_directory(Path("SAFE")));
}

// The file holds exactly what the screen shows when the editor closes:
// a backspace is written at once, and so is the first letter wrapped onto
// the next row.
TEST_F(CommentTest, TheFileHoldsWhatTheScreenShows) {
  const struct {
    const char* what;
    std::string keys;
    std::vector<std::string> rows;  // rows 1.. as shown and kept
  } cases[] = {
      {"a backspace last", "xy\b", {"x " + std::string(14, '*')}},
      {"the first letter wrapped",
       std::string(16, 'a') + "b",
       {std::string(16, 'a'), "b" + std::string(15, '*')}},
      {"a backspace after the wrap",
       std::string(16, 'a') + "b\b",
       {std::string(16, 'a'), " " + std::string(15, '*')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path(file));
    m.backend.Type(c.keys);
    std::vector<std::string> shown;
    Check([&] {
      for (size_t row = 1; row <= c.rows.size(); ++row) shown.push_back(Shown(static_cast<int>(row)));
    });
    Quit();
    EditComment(s);
    EXPECT_EQ(shown, c.rows);
    std::string kept;
    for (const std::string& row : c.rows) kept += row;
    EXPECT_EQ(Read(file), kept);
  }
}

// A row typed below the file's end writes the rows before it as the editor
// showed them: the filler within the rows it opened with, blank in the
// extension beyond them; never zero bytes. Zero bytes an older file holds
// show as the filler.
TEST_F(CommentTest, RowsBeforeALaterRowAreWrittenAsShown) {
  const struct {
    const char* what;
    std::string before;  // the file when the editor opens
    std::vector<std::string> keys;
    std::string kept;
    std::string first_shown;  // screen row 1 when the editor opens
  } cases[] = {
      {"row 5 of an empty file",
       "",
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, "a"},
       Rows(4, kStars) + "a" + std::string(15, '*'),
       kStars},
      {"below a row already there",
       "one" + std::string(13, '*'),
       {kKeyDown, kKeyDown, "b"},
       "one" + std::string(13, '*') + kStars + "b" + std::string(15, '*'),
       "one" + std::string(13, '*')},
      {"in the extension", "",
       [] {
         std::vector<std::string> keys(6, "\x04");  // row 30 on screen row 24
         keys.insert(keys.end(), 23, kKeyDown);
         keys.push_back("q");
         return keys;
       }(),
       Rows(24, kStars) + Rows(5, std::string(16, ' ')) + "q" + std::string(15, ' '), kStars},
      {"an older file's zero bytes",
       std::string(16, '\0') + "two" + std::string(13, '*'),
       {kKeyDown, kKeyDown, "c"},
       std::string(16, '\0') + "two" + std::string(13, '*') + "c" + std::string(15, '*'),
       kStars},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path(file));
    if (!c.before.empty()) Write(file, c.before);
    std::string first_shown;
    Check([&] { first_shown = Shown(1); });
    for (const std::string& key : c.keys) m.backend.Key(key);
    Quit();
    EditComment(s);
    EXPECT_EQ(first_shown, c.first_shown);
    EXPECT_EQ(Read(file), c.kept);
  }
}

// A write the disk refuses (full): said once; what is typed stays on
// screen until Ctrl-Q, and the editor goes on taking keys.
TEST_F(CommentTest, ARowTheDiskRefusesIsSaidOnceAndTheTextStaysOnScreen) {
  int writes = 0;
  p.files().FaultHook = [&](std::string_view op, std::string_view) {
    return op == "write" && ++writes > 1 ? 61 : 0;
  };
  m.backend.Type("abc");
  m.backend.Key(kKeyDown);
  m.backend.Type("de");
  Check([this] {
    EXPECT_EQ(Shown(1), "abc" + std::string(13, '*'));
    EXPECT_EQ(Shown(2), "de" + std::string(14, '*'));
    EXPECT_EQ(p.CursorRow(), 2);
    EXPECT_EQ(p.CursorColumn(), 64);
  });
  Quit();
  EditComment(s);
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kCommentNotWritten)});
  EXPECT_EQ(std::count(errors.begin(), errors.end(), 61), 1);
  EXPECT_EQ(Read(file), "a" + std::string(15, '*'));
  EXPECT_TRUE(PanelDrawn());
}

// A working directory that takes no new file: the editor says the comment
// cannot be written; a comment already there is still shown.
TEST_F(CommentTest, AReadOnlyDirectorySaysTheCommentCannotBeWritten) {
  // No directory for the game, and none can be made: no editor.
  s.GameName = "NEWGAME.HBD";
  p.files().FaultHook = [](std::string_view op, std::string_view) { return op == "mkdir" ? 75 : 0; };
  EditComment(s);
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kCommentNotWritten)});
  EXPECT_EQ(s.Errors.FileAccessError, 0);
  EXPECT_TRUE(PanelDrawn());

  // The directory is there but takes no file: without a comment, no editor.
  s.GameName = "GAME.HBD";
  messages.clear();
  p.files().FaultHook = [](std::string_view op, std::string_view) { return op == "open" ? 75 : 0; };
  EditComment(s);
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kCommentNotWritten)});
  EXPECT_FALSE(Exists(file));

  // With a comment: shown, typing taken on screen, the file as it was.
  messages.clear();
  Write(file, std::string(16, 'k'));
  m.backend.Type("z");
  Check([this] {
    EXPECT_EQ(Shown(1), "z" + std::string(15, 'k'));
    EXPECT_EQ(Shown(2), kStars);
  });
  Quit();
  EditComment(s);
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kCommentNotWritten)});
  EXPECT_EQ(Read(file), std::string(16, 'k'));
  EXPECT_EQ(m.backend.StepsLeft(), 0u);
}

}  // namespace
}  // namespace gambitry
