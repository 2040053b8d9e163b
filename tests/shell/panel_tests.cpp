// SPDX-License-Identifier: GPL-3.0-or-later
// The command panel on its own: both layouts cell by cell, the pointer
// bands, and the commands that live in the panel (the prompts, the nested
// poll, keys without a command).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "platform/platform.h"
#include "shell/commands.h"
#include "shell/errors.h"
#include "shell/panel.h"
#include "shell/usage.h"
#include "support/machine.h"
#include "support/recording_backend.h"
#include "support/shell_rig.h"

namespace gambitry {
namespace {

using testing::RowText;
using testing::TextAt;

// Checks the command panel by writing state, drawing or polling the panel, and reading the screen
// back as text. Tests queue keys in the scripted backend before they call PollPanel, which takes
// them during the call; a callback queued between two keys looks at the screen while a prompt
// waits. The expected side is built from pairs of column and text, so a stray character in a row
// fails as surely as a missing one. Messages that are gone when the poll returns are looked for in
// the backend's snapshots. Loops over cases build a new rig each time, so no state passes from one
// case to the next.
struct Rig : testing::ShellRig {
  Rig() { platform.ShowPointer(); }
  // One panel poll with the pointer resting over the panel, no button.
  void PollWithKeys(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) backend.Key(k);
    // With no button down and x 560, left of the bands (they need x above 610), only the queued
    // keys can give a command.
    PollPanel(state, PointerState{0, 560, 4});
  }
  std::string Row(int row) const { return RowText(platform, row, 62, 80); }
};

// Texts placed at columns of one panel row; the rest of columns 62..80 blank.
struct Row {
  int row;
  // Columns are screen columns counted from 1. A text has to lie within 62 to 80: one that runs
  // past 80 makes the expected line longer than 19 characters, so the comparison fails.
  std::vector<std::pair<int, std::string>> texts;
};

std::string Expected(const Row& r) {
  std::string line(19, ' ');
  // The line starts at column 62, so {77, " 7 "} replaces offsets 15 to 17 (columns 77 to 79) and
  // column 80 stays blank.
  for (const auto& [column, text] : r.texts)
    line.replace(static_cast<size_t>(column - 62), text.size(), text);
  return line;
}

// Compares the whole panel, all 25 rows: a row that is not listed must be blank, which catches
// leftovers of an earlier drawing.
void ExpectRows(const Rig& rig, const std::vector<Row>& rows) {
  for (int row = 1; row <= 25; ++row) {
    Row want{row, {}};
    for (const Row& r : rows) {
      // Entries for the same row are not merged, the last one wins, so all texts of a row belong
      // in one entry.
      if (r.row == row) want = r;
    }
    EXPECT_EQ(rig.Row(row), Expected(want)) << "row " << row;
  }
}

// The rows that both the normal and the inspection form end with.
const std::vector<Row> kCommonRows = {
    {21, {{62, "Exit Program:"}, {78, "X"}}},
    {22, {{62, "KEYBRD FLOW CTRL"}}},
    {23, {{65, "F"}, {70, "B"}, {75, "T"}}},
    {24, {{67, "L"}, {72, "R"}}},
};

std::vector<Row> WithCommon(std::vector<Row> rows) {
  rows.insert(rows.end(), kCommonRows.begin(), kCommonRows.end());
  return rows;
}

TEST(PanelLayout, NormalFormRowByRow) {
  Rig rig;
  // A number prints with a blank for its sign in front and a blank after it: 42 becomes " 42 " and
  // fills columns 77 to 80.
  rig.state.Rec.CurrentLine = 7;
  rig.state.Rec.NodeBuffer.NodeNum = 42;
  DrawPanel(rig.state);
  ExpectRows(rig, WithCommon({
                      {1, {{62, "Curr Linenum:"}, {77, " 7 "}}},
                      {3, {{62, "Curr NodeNum:"}, {77, " 42 "}}},
                      {5, {{62, "New Line num: "}, {78, "N"}}},
                      {7, {{62, "Help:"}, {78, "?"}}},
                      {9, {{62, "Incrmnt Linenum:"}, {78, "\x18"}}},
                      {11, {{62, "Dcrmnt Linenum:"}, {78, "\x19"}}},
                      {13, {{62, "Save Game:"}, {78, "S"}}},
                      {15, {{62, "Load game file:"}, {78, "G"}}},
                      {17, {{62, "Move Tree:"}, {78, "D"}}},
                      {19, {{62, "Line Info:"}, {78, "I"}}},
                  }));
  // Nothing of the panel spills left of column 62.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(rig.platform, row, 1, 61), std::string(61, ' '));
}

TEST(PanelLayout, InspectionFormShowsTheCurrentNode) {
  Rig rig;
  // Flags use -1 for true; this one selects the inspection form.
  rig.state.Run.InspectMode = -1;
  RecordState& rec = rig.state.Rec;
  rec.CurrentLine = 1;          // not shown: the node's own line is
  rec.NodeBuffer.NodeNum = 99;  // not shown: the node's own number is
  rec.CurrentNode = 7;
  rec.NodeTable[7] = NodeRecord{12, 3, 25, 45, Code("BN"), Code("EP"), 9, 4};
  DrawPanel(rig.state);
  ExpectRows(rig, WithCommon({
                      {1, {{62, "Curr Linenum:"}, {77, " 3 "}}},
                      {3, {{62, "Curr NodeNum:"}, {77, " 12 "}}},
                      {5, {{62, "From Square: "}, {75, " 25 "}}},
                      {7, {{62, "Help:"}, {78, "?"}}},
                      {9, {{62, "To Square:"}, {72, " 45 "}}},
                      {11, {{62, "material:"}, {78, "BN"}}},
                      {13, {{62, "Special:"}, {78, "EP"}}},
                      {15, {{62, "Next Index: "}, {74, " 9 "}}},
                      {17, {{62, "Prev Index:"}, {78, " 4 "}}},
                      {19, {{62, "curindex%:"}, {78, " 7 "}}},
                  }));
}

TEST(PanelLayout, NegativeNumbersHaveNoLeadingBlank) {
  Rig rig;
  rig.state.Run.InspectMode = -1;
  rig.state.Rec.CurrentNode = 0;
  rig.state.Rec.NodeTable[0] = NodeRecord{};  // a free record: line -1, previous -1
  DrawPanel(rig.state);
  // The minus sign takes the place of the leading blank, so "-1 " starts in column 77 just as " 7
  // " does.
  EXPECT_EQ(rig.Row(1), Expected({1, {{62, "Curr Linenum:"}, {77, "-1 "}}}));
  EXPECT_EQ(rig.Row(17), Expected({17, {{62, "Prev Index:"}, {78, "-1 "}}}));
}

// Numbers too long for their place end in column 80 instead of wrapping
// onto the board, and leave nothing behind when they shrink again.
TEST(PanelLayout, LongNumbersStayInTheirRow) {
  Rig rig;
  for (int y = 0; y < 200; ++y) {
    // At eight pixels a column, x 0 to 479 covers columns 1 to 60. The pattern lights one pixel in
    // three, so both a character drawn there and a blank that clears the cells would change it.
    for (int x = 0; x < 480; ++x) rig.platform.screen().SetPixel(x, y, (x + y) % 3 == 0);
  }
  const auto board_bits = [&rig] {
    std::vector<bool> bits;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 480; ++x) bits.push_back(rig.platform.screen().Pixel(x, y));
    }
    return bits;
  };
  // Taken after the pattern is set and before the panel is drawn, so a difference can only come
  // from DrawPanel.
  const std::vector<bool> before = board_bits();
  RecordState& rec = rig.state.Rec;
  rig.state.Run.InspectMode = -1;
  rec.CurrentNode = 1000;
  rec.NodeTable[1000] = NodeRecord{1000, 99, 88, 11, Code("MT"), Code("RM"), 1000, 999};
  DrawPanel(rig.state);
  EXPECT_EQ(rig.Row(1), Expected({1, {{62, "Curr Linenum:"}, {77, " 99 "}}}));
  // " 1000 " from the usual column 77 would need columns 77 to 82. The number gives up its
  // trailing blank and moves left to 76, which makes it end in column 80.
  EXPECT_EQ(rig.Row(3), Expected({3, {{62, "Curr NodeNum:"}, {76, " 1000"}}}));
  // This row's number starts at 74, so all six characters fit (74 to 79) and it keeps its trailing
  // blank.
  EXPECT_EQ(rig.Row(15), Expected({15, {{62, "Next Index: "}, {74, " 1000 "}}}));
  // The usual start here is column 78; " 999" moves to 77 to end in column 80.
  EXPECT_EQ(rig.Row(17), Expected({17, {{62, "Prev Index:"}, {77, " 999"}}}));
  EXPECT_EQ(rig.Row(19), Expected({19, {{62, "curindex%:"}, {76, " 1000"}}}));
  EXPECT_TRUE(board_bits() == before) << "a panel character landed on the board";

  rec.NodeTable[1000].NodeNum = 5;
  rec.NodeTable[1000].PrevIndex = 3;
  rec.CurrentNode = 6;
  // The shortened record is copied to slot 6 after its edits, because the panel reads the slot
  // CurrentNode names. Columns 76 and 77, which the long numbers used, must then be blank where
  // the short ones start further right.
  rec.NodeTable[6] = rec.NodeTable[1000];
  DrawPanel(rig.state);
  EXPECT_EQ(rig.Row(3), Expected({3, {{62, "Curr NodeNum:"}, {77, " 5 "}}}));
  EXPECT_EQ(rig.Row(17), Expected({17, {{62, "Prev Index:"}, {78, " 3 "}}}));
  EXPECT_EQ(rig.Row(19), Expected({19, {{62, "curindex%:"}, {78, " 6 "}}}));
}

TEST(PanelLayout, BoardPollRowsShowLineAndBufferedNodeInEitherForm) {
  for (int16_t inspect : {int16_t{0}, int16_t{-1}}) {
    SCOPED_TRACE(inspect);
    Rig rig;
    rig.state.Run.InspectMode = inspect;
    rig.state.Rec.CurrentLine = 4;
    rig.state.Rec.NodeBuffer.NodeNum = 17;
    rig.state.Rec.CurrentNode = 3;
    rig.state.Rec.NodeTable[3] = NodeRecord{2, 0, 25, 45, Code("MT"), Code("RM"), 1000, 0};
    DrawPanel(rig.state);
    // Must follow DrawPanel: in the inspection form it replaces the node's own values that
    // DrawPanel has just put in rows 1 and 3.
    ShowLineAndNodeRows(rig.state);
    EXPECT_EQ(rig.Row(1), Expected({1, {{62, "Curr Linenum:"}, {77, " 4 "}}}));
    EXPECT_EQ(rig.Row(3), Expected({3, {{62, "Curr NodeNum:"}, {77, " 17 "}}}));
  }
}

// --- pointer bands -----------------------------------------------------------

TEST(PanelBands, EveryPixelRowGivesTheCommandOfItsBand) {
  struct Band {
    // Both limits lie outside the band: {25, 43} takes y 26 to 42, and y 43 belongs to neither "N"
    // nor "?".
    int above, below;
    std::string key;
  };
  const std::vector<Band> bands = {
      {25, 43, "N"},   {43, 59, "?"},   {60, 74, kKeyUp}, {74, 90, kKeyDown}, {92, 105, "S"},
      {107, 124, "G"}, {124, 139, "D"}, {139, 150, "I"},  {150, 169, "X"},
  };
  // The x values sit on both sides of 480 and of 610, the last column of pixels that gives no
  // command.
  for (int x : {0, 480, 481, 600, 610, 611, 625, 639}) {
    for (int y = 0; y < 200; ++y) {
      std::string want;
      if (x > 610) {
        for (const Band& b : bands) {
          if (y > b.above && y < b.below) want = b.key;
        }
      }
      EXPECT_EQ(std::string(PanelBandCommand(x, y)), want) << "x " << x << " y " << y;
    }
  }
  // The gaps between the bands, named one by one.
  for (int y : {43, 59, 60, 74, 90, 91, 92, 105, 106, 107, 124, 139, 150, 169, 170, 199, 0, 25}) {
    EXPECT_EQ(PanelBandCommand(620, y), "") << y;
  }
}

TEST(PanelPoll, AClickOnABandRunsItsCommand) {
  Rig rig;
  rig.backend.Key("n");
  // y 160 lies between 150 and 169, so the click gives the exit command. The "n" queued before it
  // is then the answer to the prompt, not a command of its own: exit without a restart.
  PollPanel(rig.state, PointerState{1, 620, 160});  // "Exit Program:" band
  EXPECT_EQ(rig.state.Run.ExitRequested, -1);
  EXPECT_EQ(rig.state.Run.RestartRequested, 0);
}

TEST(PanelPoll, AClickOutsideTheBandsOrKeysWithoutACommandOnlyRedraw) {
  struct Case {
    const char* name;
    PointerState pointer;
    std::vector<std::string> keys;
  };
  // The first click has a y inside the exit band, so x 610 alone keeps it from ending the program.
  const Case cases[] = {
      {"left of the key letters", {1, 610, 160}, {}},
      {"between two bands", {1, 620, 90}, {}},
      {"below the last band", {1, 620, 180}, {}},
      {"a letter without a command", {0, 560, 4}, {"z"}},
      {"an extended key without a command", {0, 560, 4}, {ExtendedKey(75)}},
      {"Tab", {0, 560, 4}, {"\t"}},  // Enter types a move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.state.Rec.CurrentLine = 2;
    for (const std::string& k : c.keys) rig.backend.Key(k);
    // A full copy from before the poll, to show that the node table was not touched.
    const RecordState rec_before = rig.state.Rec;
    PollPanel(rig.state, c.pointer);
    EXPECT_EQ(rig.state.Run.ExitRequested, 0);
    EXPECT_TRUE(rig.state.Rec.NodeTable == rec_before.NodeTable);
    EXPECT_EQ(rig.state.Rec.CurrentLine, 2);
    EXPECT_EQ(rig.Row(1), Expected({1, {{62, "Curr Linenum:"}, {77, " 2 "}}}));
    EXPECT_EQ(rig.Row(22), Expected({22, {{62, "KEYBRD FLOW CTRL"}}}));
    EXPECT_TRUE(rig.platform.pointer().Visible()) << "hidden and shown again";
  }
}

TEST(PanelPoll, NoKeyAndNoButtonLeavesThePanelDrawn) {
  Rig rig;
  rig.backend.idle_limit = 1;
  try {
    // With nothing queued the poll may end by running out of script. Either way the panel has to
    // be on the screen by then.
    PollPanel(rig.state, PointerState{0, 560, 4});
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(rig.Row(21), Expected({21, {{62, "Exit Program:"}, {78, "X"}}}));
}

TEST(PanelPoll, TheExitPromptTakesYesNoOrGoesOn) {
  struct Case {
    std::string command, answer;
    int16_t exit, restart;
  };
  // "Y" ends this run and asks for another, "N" only ends it, and any other key leaves both flags
  // at 0. Letter case does not matter.
  const Case cases[] = {
      {"X", "Y", -1, -1}, {"x", "y", -1, -1}, {"X", "N", -1, 0},
      {"x", "n", -1, 0},  {"X", "q", 0, 0},   {"x", ExtendedKey(72), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " then " + c.answer);
    Rig rig;
    bool prompted = false;
    rig.backend.Key(c.command);
    // Queued between the command and its answer, so it runs while the prompt is waiting.
    rig.backend.Call([&] {
      // The prompt waits on row 22 with the cursor after it.
      EXPECT_EQ(rig.Row(22), Expected({22, {{62, "another (Y/N) "}}}));
      EXPECT_EQ(rig.platform.CursorRow(), 22);
      // The closing bracket of "(Y/N)" is in column 74, so the cursor stands on the blank right
      // after it.
      EXPECT_EQ(rig.platform.CursorColumn(), 75);
      EXPECT_TRUE(rig.platform.screen().CursorVisible());
      prompted = true;
    });
    rig.backend.Key(c.answer);
    PollPanel(rig.state, PointerState{0, 560, 4});
    // Without this, a callback that never ran would let its checks pass unnoticed.
    EXPECT_TRUE(prompted);
    EXPECT_EQ(rig.state.Run.ExitRequested, c.exit);
    EXPECT_EQ(rig.state.Run.RestartRequested, c.restart);
    // The panel is drawn again after the command, prompt row included.
    EXPECT_EQ(rig.Row(22), Expected({22, {{62, "KEYBRD FLOW CTRL"}}}));
    EXPECT_FALSE(rig.platform.screen().CursorVisible());
  }
}

TEST(PanelPoll, TheLineNumberPromptRefusesWhatItCannotTake) {
  struct Case {
    std::string key;
    bool shows_high_line;
  };
  // With the high line at 3, 4 is the first number too high and 7 is well past it; both bring up
  // the message. Keys that are no digit end the prompt without one.
  const Case cases[] = {{"a", false}, {"7", true}, {"4", true}, {ExtendedKey(72), false}, {" ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key '" + c.key + "'");
    Rig rig;
    rig.state.Rec.HighLine = 3;
    rig.state.Rec.CurrentLine = 2;
    rig.state.Rec.CurrentNode = 5;
    rig.backend.Key("n");
    rig.backend.Call([&] {
      EXPECT_EQ(rig.Row(6), Expected({6, {{62, "Line Number:"}}}));
      EXPECT_EQ(rig.platform.CursorRow(), 6);
      EXPECT_EQ(rig.platform.CursorColumn(), 74);
      EXPECT_TRUE(rig.platform.screen().CursorVisible());
    });
    rig.backend.Key(c.key);
    const double slept_before = rig.backend.slept;
    PollPanel(rig.state, PointerState{0, 560, 4});
    int shown = 0;
    // Row 6 is blank again when the poll returns, so the message can only be found in the
    // snapshots taken on the way. Its two blanks are the text's own and the number's sign place.
    for (const auto& snap : rig.backend.snapshots) {
      if (TextAt(snap, 6, 62, 19) == Expected({6, {{62, "High line is  3 "}}})) ++shown;
    }
    EXPECT_EQ(shown > 0, c.shows_high_line);
    if (c.shows_high_line) {
      // The message has to stay long enough to be read, while a key that is no number must not
      // hold the player up.
      EXPECT_GE(rig.backend.slept - slept_before, 4.0);
    } else {
      EXPECT_LT(rig.backend.slept - slept_before, 1.0);
    }
    EXPECT_EQ(rig.Row(6), std::string(19, ' '));
    EXPECT_EQ(rig.state.Rec.CurrentLine, 2);
    EXPECT_EQ(rig.state.Rec.CurrentNode, 5);
    EXPECT_FALSE(rig.platform.screen().CursorVisible());
  }
}

// A number below the high line whose line was freed says why nothing
// happens, where and as long as "High line is" would.
TEST(PanelPoll, TheLineNumberPromptSaysAFreedLineHasNoMoves) {
  Rig rig;
  RecordState& rec = rig.state.Rec;
  rec.HighLine = 3;
  rec.CurrentLine = 2;
  rec.CurrentNode = 5;
  rec.LineTable[1] = LineRecord{kFalse, 2, 0};  // its moves were taken back
  rec.LineTable[2] = LineRecord{kTrue, 2, 0};
  rec.LineTable[3] = LineRecord{kTrue, 4, 2};
  const double slept_before = rig.backend.slept;
  rig.PollWithKeys({"n", "1"});
  int shown = 0;
  for (const auto& snap : rig.backend.snapshots) {
    // The text is exactly 19 characters, the full width of columns 62 to 80, so it needs no
    // padding.
    if (TextAt(snap, 6, 62, 19) == "Line 1 has no moves") ++shown;
  }
  EXPECT_GT(shown, 0);
  EXPECT_GE(rig.backend.slept - slept_before, 4.0);
  EXPECT_EQ(rig.Row(6), std::string(19, ' '));
  EXPECT_EQ(rec.CurrentLine, 2);
  EXPECT_EQ(rec.CurrentNode, 5);
  EXPECT_FALSE(rig.platform.screen().CursorVisible());
}

TEST(PanelPoll, MPollsAgainAtOnceAndTakesTheNextKeyThere) {
  Rig rig;
  rig.backend.Key("M");
  rig.backend.Key("m");
  rig.backend.Key("X");
  rig.backend.Key("N");
  // One call uses up all four keys: each "m" polls again inside the poll, "X" is taken there and
  // "N" answers its prompt. Had "M" simply returned, "X" would still be queued and no exit
  // requested.
  PollPanel(rig.state, PointerState{0, 560, 4});  // one outer poll
  EXPECT_EQ(rig.state.Run.ExitRequested, -1);
  EXPECT_EQ(rig.state.Run.RestartRequested, 0);
}

TEST(PanelPoll, AnotherLineBeyondTheLastIsRefusedWithAMessage) {
  Rig rig;
  RecordState& rec = rig.state.Rec;
  rec.HighLine = 99;
  rec.CurrentLine = 99;
  rec.CurrentNode = 1000;
  // The refusal must come before anything is changed, so the record and the side to move are kept
  // here for comparison.
  const RecordState before = rec;
  const PositionState pos_before = rig.state.Pos;
  rig.backend.Key(kKeyUp);
  PollPanel(rig.state, PointerState{0, 560, 4});
  int shown = 0;
  for (const auto& snap : rig.backend.snapshots) {
    // The message is 32 characters long and is read from column 20 to 51 of row 12.
    if (TextAt(snap, 12, 20, 32) == "No more lines: 99 is the highest") ++shown;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(rec.LineTable == before.LineTable);
  EXPECT_EQ(rec.HighLine, 99);
  EXPECT_EQ(rec.CurrentLine, 99);
  EXPECT_EQ(rec.CurrentNode, 1000);
  EXPECT_EQ(rig.state.Pos.WhiteToMove, pos_before.WhiteToMove);
  // The message must leave the screen in the graphics mode the board is drawn in.
  EXPECT_EQ(rig.platform.screen().Mode(), ScreenMode::Graphics);
}

// gambitry --help lists every key of the command table, and no other: the
// rows of its keys' table, each naming its keys before two blanks.
TEST(Panel, TheHelpTextNamesTheKeysOfTheCommandTable) {
  // These two arrow keys begin with a zero byte, so their length is given: a view made from the
  // plain literal would end at that byte and be empty.
  const std::pair<std::string_view, std::string_view> named[] = {
      {"Up", std::string_view("\0H", 2)},
      {"Down", std::string_view("\0P", 2)},
      {"Ctrl-V", "\x16"},
      {"Ctrl-C", "\x03"},
      {"Ctrl-Shift-C", kKeyCtrlShiftC},
      {"Enter", "\r"},
  };
  const auto key_of = [&](const std::string& name) {
    for (const auto& [n, key] : named) {
      if (n == name) return std::string(key);
    }
    // A name not in the list, such as a single letter, is its own key.
    return name;
  };
  const std::string text(ProgramUsage());
  const size_t from = text.find("\nKeys");
  ASSERT_NE(from, std::string::npos);
  std::vector<std::string> in_help;
  // Finds the first row after the heading that is indented by two blanks; the added 1 steps over
  // the newline to the start of that row.
  size_t at = text.find("\n  ", from + 1) + 1;
  // Rows of the table up to the first that is none; a row indented further
  // goes on the one above.
  while (at < text.size() && text.compare(at, 2, "  ") == 0) {
    const size_t end = text.find('\n', at);
    const std::string row = text.substr(at + 2, end - at - 2);
    at = end + 1;
    if (row.empty() || row[0] == ' ') continue;
    std::string keys = row.substr(0, row.find("  "));
    // Splits the names at ", ": from "A, B" it stores the key of "A", erases three characters, and
    // leaves "B" to be stored after the loop.
    for (size_t comma; (comma = keys.find(", ")) != std::string::npos; keys.erase(0, comma + 2))
      in_help.push_back(key_of(keys.substr(0, comma)));
    in_help.push_back(key_of(keys));
  }
  std::vector<std::string> in_table;
  for (const std::string_view key : PanelCommandKeys()) in_table.emplace_back(key);
  // Order does not matter, but sorting keeps duplicates, so a key listed twice on one side only
  // also fails.
  std::sort(in_help.begin(), in_help.end());
  std::sort(in_table.begin(), in_table.end());
  EXPECT_EQ(in_help, in_table);
}

}  // namespace
}  // namespace gambitry
