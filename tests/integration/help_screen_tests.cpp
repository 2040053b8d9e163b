// SPDX-License-Identifier: GPL-3.0-or-later
// The help screen: the help file one item per row, paging down and up,
// the end of the text and of the table, a missing file, and the board
// screen put back exactly when it closes. Also checks our own help text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/errors.h"
#include "shell/help_screen.h"
#include "support/machine.h"
#include "support/recording_backend.h"
#include "support/shell_rig.h"

namespace gambitry {
namespace {

using testing::TextAt;

struct Rig : testing::ShellRig {
  Rig() {
    // A board screen to come back to: pixels everywhere, panel text.
    for (int y = 0; y < 200; ++y) {
      for (int x = (y * 7) % 11; x < 640; x += 11) platform.screen().SetPixel(x, y, true);
    }
    platform.Locate(7, 62);
    platform.Print("Help:");
    platform.Locate(7, 78);
    platform.PrintLine("?");
  }
  void WriteHelp(const std::string& text) {
    std::ofstream(dir.path() / "GAMB.HLP", std::ios::binary) << text;
  }
  // Only the file written here counts: the installed help text is not
  // looked for.
  void OnlyOwnFiles() { platform.files().DataDirectories.clear(); }
  // The whole rows: the help screen takes the text screen.
  void Note() { ShellRig::Note(1, 80); }
};

std::string Items(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "item " + std::to_string(i) + "\n";
  return text;
}

// Rows 1..23 showing items first.. (blank past last_item), and row 24.
std::vector<std::string> Showing(int first, int last_item, const std::string& row24) {
  std::vector<std::string> rows;
  for (int r = 0; r < 23; ++r) {
    const int item = first + r;
    rows.push_back(item >= 1 && item <= last_item ? "item " + std::to_string(item) : "");
  }
  rows.push_back(row24);
  return rows;
}

TEST(HelpScreen, ShowsOneItemPerRow) {
  Rig rig;
  rig.OnlyOwnFiles();
  rig.WriteHelp(
      "First row\n"
      "    Leading blanks are not shown\n"
      "left,right\n"
      "\"quoted, keeps its comma\"\n"
      "\n"
      "after an empty line\n");
  rig.Note();
  rig.backend.Key("q");

  ShowHelpScreen(rig.state);

  ASSERT_EQ(rig.noted.size(), 1u);
  std::vector<std::string> expected = {
      "First row", "Leading blanks are not shown", "left", "right", "quoted, keeps its comma",
      "",          "after an empty line"};
  expected.resize(24);
  EXPECT_EQ(rig.noted[0], expected);
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

TEST(HelpScreen, PagesDownAndUpAndPastTheEndOfTheText) {
  Rig rig;
  rig.OnlyOwnFiles();
  rig.WriteHelp(Items(1, 30));
  struct Step {
    std::string key;
    int first;          // item on row 1
    std::string row24;  // what row 24 shows
  };
  const std::vector<Step> steps = {
      {"", 1, ""},             // opened
      {kKeyUp, 1, ""},         // nothing to go back to
      {"w", 1, ""},            // other keys do nothing
      {kKeyDown, 2, ""},       // one row on
      {kKeyUp, 1, "item 24"},  // the first screen again; row 24 keeps item 24
      {kKeyDown, 2, ""},
      {kKeyDown, 3, ""},
      {kKeyDown, 4, ""},
      {kKeyDown, 5, ""},
      {kKeyDown, 6, ""},
      {kKeyDown, 7, ""},
      {kKeyDown, 8, ""},
      {kKeyDown, 9, ""},  // item 30 on row 22, the end of the text
      {kKeyDown, 10, ""},
      {kKeyDown, 11, ""},  // blank rows past the end
      {kKeyUp, 10, ""},
      {kKeyUp, 9, ""},
      {kKeyUp, 8, ""},  // item 31 comes down to row 24: never read, blank
      {kKeyUp, 7, "item 30"},
  };
  for (const Step& step : steps) {
    if (!step.key.empty()) rig.backend.Key(step.key);
    rig.Note();
  }
  rig.backend.Key("Q");

  ShowHelpScreen(rig.state);

  ASSERT_EQ(rig.noted.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("after step " + std::to_string(i));
    EXPECT_EQ(rig.noted[i], Showing(steps[i].first, 30, steps[i].row24));
  }
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

TEST(HelpScreen, AShortFileLeavesTheOtherRowsBlank) {
  Rig rig;
  rig.OnlyOwnFiles();
  rig.WriteHelp(Items(1, 3));
  rig.Note();
  rig.backend.Key(kKeyDown);
  rig.Note();
  rig.backend.Key("q");

  ShowHelpScreen(rig.state);

  ASSERT_EQ(rig.noted.size(), 2u);
  EXPECT_EQ(rig.noted[0], Showing(1, 3, ""));
  EXPECT_EQ(rig.noted[1], Showing(2, 3, ""));
}

TEST(HelpScreen, StopsAtTheThousandthItemAndKeepsWorking) {
  Rig rig;
  rig.OnlyOwnFiles();
  rig.WriteHelp(Items(1, 1010));
  auto keys = [&](const std::string& key, int n) {
    for (int i = 0; i < n; ++i) rig.backend.Key(key);
  };
  keys(kKeyDown, 977);
  rig.Note();  // item 1000 on row 23
  keys(kKeyDown, 1);
  rig.Note();  // item 1001 is not shown
  keys(kKeyDown, 5);
  rig.Note();
  keys(kKeyUp, 6);
  rig.Note();  // back to item 1000 on row 23
  keys(kKeyUp, 977);
  rig.Note();  // the first screen
  rig.backend.Key("q");

  ShowHelpScreen(rig.state);

  ASSERT_EQ(rig.noted.size(), 5u);
  EXPECT_EQ(rig.noted[0], Showing(978, 1000, ""));
  EXPECT_EQ(rig.noted[1], Showing(979, 1000, ""));
  EXPECT_EQ(rig.noted[2], Showing(984, 1000, ""));
  EXPECT_EQ(rig.noted[3], Showing(978, 1000, ""));
  EXPECT_EQ(rig.noted[4], Showing(1, 1000, "item 24"));
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

TEST(HelpScreen, QPutsTheBoardScreenBackExactly) {
  for (const std::string q : {"q", "Q"}) {
    Rig rig;
    rig.OnlyOwnFiles();
    rig.WriteHelp(Items(1, 40));
    const Screen before = rig.platform.screen();
    rig.backend.Key(kKeyDown);
    rig.backend.Key(kKeyDown);
    rig.backend.Key(q);

    ShowHelpScreen(rig.state);

    const Screen& after = rig.platform.screen();
    EXPECT_EQ(after.Mode(), ScreenMode::Graphics);
    EXPECT_TRUE(after.Bits() == before.Bits()) << "pixel for pixel";
    for (int r = 1; r <= kTextRows; ++r) EXPECT_EQ(after.RowText(r), before.RowText(r)) << r;
    EXPECT_EQ(after.CursorRow(), before.CursorRow());
    EXPECT_EQ(after.CursorColumn(), before.CursorColumn());
    // The board view is set again: puts right of it are refused.
    Screen probe = after;
    EXPECT_EQ(probe.PutXor(481, 0, std::vector<uint8_t>{8, 0, 1, 0, 0xFF}), 5);
    EXPECT_EQ(probe.PutXor(472, 0, std::vector<uint8_t>{8, 0, 1, 0, 0xFF}), 0);
    EXPECT_EQ(rig.backend.StepsLeft(), 0u);
  }
}

TEST(HelpScreen, AMissingFileIsReportedAndTheScreenSaysWhereItLookedAndHowToLeave) {
  Rig rig;
  rig.OnlyOwnFiles();
  rig.state.Errors.DeviceUnavailable = kTrue;  // from an earlier printing: kept
  const Screen before = rig.platform.screen();
  rig.Note();
  rig.backend.Key(kKeyDown);
  rig.backend.Key(kKeyUp);
  rig.Note();
  rig.backend.Key("q");

  ShowHelpScreen(rig.state);

  bool told = false;
  for (const auto& snap : rig.backend.snapshots) {
    told = told || (snap.mode == ScreenMode::Text && TextAt(snap, 12, 20, 14) == "File not found");
  }
  EXPECT_TRUE(told);
  ASSERT_EQ(rig.noted.size(), 2u);
  std::vector<std::string> expected(24);
  expected[11] = std::string(19, ' ') + "No help text: GAMB.HLP was not found.";
  expected[12] = std::string(19, ' ') + "Looked for in:";
  expected[13] = std::string(21, ' ') + rig.dir.path().string();
  expected[15] = std::string(19, ' ') + "Press Q to return to the board.";
  EXPECT_EQ(rig.noted[0], expected) << "the message is gone; the help screen says why it is empty";
  EXPECT_EQ(rig.noted[1], expected) << "the arrows move nothing";
  EXPECT_EQ(rig.state.Errors.FileNotFound, kFalse);
  EXPECT_EQ(rig.state.Errors.DeviceUnavailable, kTrue);
  EXPECT_EQ(rig.platform.screen().Mode(), ScreenMode::Graphics);
  EXPECT_TRUE(rig.platform.screen().Bits() == before.Bits());
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

// A help file that is there but is no text file: said on the help screen,
// without the missing file's message and without waiting on a pipe that
// has no writer; Q returns to the board.
TEST(HelpScreen, AHelpFileThatIsNoPlainFileIsSaidSo) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* said;
  };
  const Case cases[] = {
      {"pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "No help text: GAMB.HLP is not a plain file."},
      {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "No help text: GAMB.HLP is a directory."},
      {"directory in lower case",
       [](const std::filesystem::path& p) {
         std::filesystem::create_directory(p.parent_path() / "gamb.hlp");
       },
       "No help text: GAMB.HLP is a directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // The installed help text is there, but the current directory's entry
    // comes first.
    rig.platform.files().DataDirectories = {GAMBITRY_TEST_DATA_DIR};
    c.make(rig.dir.path() / "GAMB.HLP");
    const Screen before = rig.platform.screen();
    rig.Note();
    rig.backend.Key("q");

    ShowHelpScreen(rig.state);

    ASSERT_EQ(rig.noted.size(), 1u);
    EXPECT_EQ(rig.noted[0][11], std::string(19, ' ') + c.said);
    EXPECT_EQ(rig.noted[0][13], std::string(19, ' ') + "Press Q to return to the board.");
    EXPECT_TRUE(rig.backend.snapshots.empty()) << "no message box";
    EXPECT_EQ(rig.state.Errors.FileAccessError, kFalse);
    EXPECT_EQ(rig.state.Errors.FileNotFound, kFalse);
    EXPECT_TRUE(rig.platform.screen().Bits() == before.Bits());
    EXPECT_EQ(rig.backend.StepsLeft(), 0u);
  }
}

// Help text written on a host today: its letters shown as the PC's
// characters (one glyph each, not one per byte), typographic punctuation as
// its plain form, a tab as blanks to the next multiple of eight columns.
TEST(HelpScreen, ShowsUtf8TextInThePcCharacters) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> rows;  // in PC codes
  };
  const Case cases[] = {
      {"letters",
       "M\xC3\xBCller \xC3\xA9t\xC3\xA9 \xC3\x9C\n"
       "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s\xE2\x80\xA6\n"
       "\xCE\xB1\xC3\x9F \xE2\x96\x91 \xE2\x82\xAC \xE4\xB8\xAD\n",
       {"M\x81ller \x82t\x82 \x9A", "\"Quoted\" - it's...", "\xE0\xE1 \xB0 ? ?"}},
      {"byte-order mark", "\xEF\xBB\xBFK\xC3\xB6nig\n", {"K\x94nig"}},
      {"tabs", "a\tb\tc\n12345678\tx\n", {"a       b       c", "12345678        x"}},
      // Not UTF-8: the PC's own codes, shown as they are.
      {"PC codes", "M\x81ller \xC9\xCD\xBB\n", {"M\x81ller \xC9\xCD\xBB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.OnlyOwnFiles();
    rig.WriteHelp(c.file);
    rig.Note();
    rig.backend.Key("q");

    ShowHelpScreen(rig.state);

    ASSERT_EQ(rig.noted.size(), 1u);
    std::vector<std::string> expected = c.rows;
    expected.resize(24);
    EXPECT_EQ(rig.noted[0], expected);
  }
}

TEST(HelpScreen, FindsTheInstalledHelpText) {
  Rig rig;
  rig.platform.files().DataDirectories = {GAMBITRY_TEST_DATA_DIR};
  rig.Note();
  rig.backend.Key("q");

  ShowHelpScreen(rig.state);

  ASSERT_EQ(rig.noted.size(), 1u);
  EXPECT_NE(rig.noted[0][0].find("G A M B I T R Y"), std::string::npos);
  EXPECT_TRUE(rig.backend.snapshots.empty()) << "no message";
}

// Our help text, read as the help screen reads it: each line of the file is
// one row (no stray comma splits a line), no row is wider than the screen,
// and every command key and editor key is explained.
TEST(HelpText, EveryLineIsOneRowAndEveryKeyIsExplained) {
  const std::string path = std::string(GAMBITRY_SOURCE_DIR) + "/assets/GAMB.HLP";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  int lines = 0;
  for (std::string line; std::getline(file, line);) ++lines;

  DosFiles files(std::filesystem::path(GAMBITRY_SOURCE_DIR) / "assets");
  int handle = 0;
  ASSERT_EQ(files.OpenTextInput("GAMB.HLP", handle), 0);
  std::vector<std::string> items;
  while (!files.AtEnd(handle)) {
    std::string item;
    ASSERT_EQ(files.ReadItem(handle, item), 0);
    items.push_back(item);
  }
  EXPECT_EQ(static_cast<int>(items.size()), lines);
  for (const std::string& item : items) EXPECT_LE(item.size(), 80u) << item;

  auto row_starting = [&](const std::string& start) {
    for (const std::string& item : items) {
      if (item.rfind(start, 0) == 0) return true;
    }
    return false;
  };
  for (const char* key :
       {"N ",     "? ", "Up ",     "Down ",   "S ",      "G ",         "D ",        "I ",         "X ",
        "R ",     "B ", "F ",      "T ",      "M ",      "L ",         "E ",        "O ",         "W ",
        "Enter ", "! ", "Ctrl-D ", "Ctrl-U ", "Ctrl-Q ", "Backspace ", "Up arrow ", "Down arrow "}) {
    EXPECT_TRUE(row_starting(key)) << "no row explains " << key;
  }
  for (const char* topic :
       {"MOVING A PIECE", "COMMENTS", "THE COMMAND PANEL", "LINE NUMBER", "LINES", "SAVING A GAME",
        "LOADING A GAME", "COMMENT EDITOR", "LISTING A LINE (D)", "THE PRINTER", "THE INSPECTION PANEL",
        "WHERE FILES GO", "A GAME THAT WAS NOT SAVED", "ENGINE ANALYSIS (E)", "OPENING EXPLORER (O)",
        "THE NOTATION SCREEN (W)", "TYPING A MOVE (Enter)", "SYMBOLS (!)"}) {
    EXPECT_TRUE(row_starting(topic)) << topic;
  }
}

}  // namespace
}  // namespace gambitry
