// SPDX-License-Identifier: GPL-3.0-or-later
// Views and prompts in the panel stay in its columns: a line information
// screen longer than the panel, a listing longer than the panel and typed
// text longer than its field leave every pixel of the board where it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/session.h"
#include "text/text.h"

namespace gambitry {
namespace {

using testing::BoardPixels;
using testing::kPanelRest;
using testing::M;
using testing::Session;

// Checks, at a point of the script, that the board's pixels are those noted
// at its start.
struct BoardWatch {
  explicit BoardWatch(Session& session) : s(session) {
    s.Then([this] { board = BoardPixels(s.platform.screen()); });
  }
  void Expect(const std::string& where) {
    s.Then([this, where] {
      ++checks;
      EXPECT_TRUE(BoardPixels(s.platform.screen()) == board) << "board pixels moved: " << where;
    });
  }
  Session& s;
  std::vector<uint8_t> board;
  int checks = 0;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A row of the line information screen: line, parent line, branch node
// (trailing blanks dropped).
std::string InfoRow(int line, int parent, int node) {
  return Trimmed(NumberFormat(line) + "  " + NumberFormat(parent) + "  " + NumberFormat(node));
}

// After a move, the board shows exactly Board once more (a move drawn onto
// a shifted picture would not).
void ExpectAMoveDrawnRight(Session& s) {
  s.Play({M("g1", "f3")});
  s.ExpectScreenShowsBoard();
  s.Then([&s] { EXPECT_EQ(s.state.Pos.Board[testing::Sq("f3")], Code("WN")); });
}

TEST(PanelViews, TwentyFiveLinesOfLineInformationScrollOnlyThePanel) {
  Session s;
  s.Play({M("e2", "e4"), M("e7", "e5")});
  for (int i = 0; i < 24; ++i) s.Key(std::string(kKeyUp));  // lines 1..24, each after e7-e5
  s.Then([&s] { EXPECT_EQ(s.state.Rec.HighLine, 24); });
  BoardWatch watch(s);
  s.Key("I");
  for (int line = 0; line <= 24; ++line) {
    // The row just listed is on the screen while the key is awaited.
    s.Then([&s, line] {
      const int row = std::min(4 + line, 23);
      EXPECT_EQ(Trimmed(s.Row(row)), InfoRow(line, line == 0 ? -1 : 0, line == 0 ? -1 : 2)) << line;
    });
    watch.Expect("line " + std::to_string(line));
    s.Answer(" ");
  }
  // The closing: every line seen, the last ones still above its two rows.
  s.Then([&s] {
    for (int row = 1; row <= 22; ++row) {
      const int line = row + 2;
      EXPECT_EQ(Trimmed(s.Row(row)), InfoRow(line, 0, 2)) << row;
    }
    EXPECT_EQ(s.Row(23), "Press Any Key To   ");
    EXPECT_EQ(s.Row(24), "Exit This Screen   ");
  });
  watch.Expect("closing");
  s.Answer(" ");
  watch.Expect("after");
  s.Then([&s] { EXPECT_EQ(s.Row(1, 62, 74), "Curr Linenum:"); });
  ExpectAMoveDrawnRight(s);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(watch.checks, 27);
}

TEST(PanelViews, TwentyLinesLeaveTheLastOneAboveTheClosing) {
  Session s;
  s.Play({M("e2", "e4"), M("e7", "e5")});
  for (int i = 0; i < 19; ++i) s.Key(std::string(kKeyUp));  // lines 0..19: the last on row 23
  s.Key("I");
  for (int line = 0; line <= 19; ++line) s.Answer(" ");
  s.Then([&s] {
    EXPECT_EQ(Trimmed(s.Row(22)), InfoRow(19, 0, 2));
    EXPECT_EQ(Trimmed(s.Row(21)), InfoRow(18, 0, 2));
    EXPECT_EQ(Trimmed(s.Row(1)), "Except 'Q' quits");  // one row up
    EXPECT_EQ(s.Row(23), "Press Any Key To   ");
  });
  s.Answer(" ");
  EXPECT_EQ(s.Run(), 0);
}

TEST(PanelViews, ALongListingScrollsOnlyThePanel) {
  Session s;
  // 24 full moves of knights going out and back.
  for (int i = 0; i < 12; ++i) s.Play({M("g1", "f3"), M("g8", "f6"), M("f3", "g1"), M("f6", "g8")});
  BoardWatch watch(s);
  s.Key("D");
  s.backend.Type("0");
  s.Answer("\r");
  s.backend.Type("S");
  s.Answer("\r");
  for (int move = 1; move <= 24; ++move) {
    s.Then([&s, move] {
      // The full move just listed, on row 3 + move until the panel scrolls.
      const int row = std::min(3 + move, 23);
      const bool out = move % 2 == 1;
      const std::string text = std::to_string(move) + "." + std::string(move < 10 ? 2 : 1, ' ') +
                               (out ? "G1-F3   G8-F6" : "F3-G1   F6-G8");
      EXPECT_EQ(Trimmed(s.Row(row)), text) << move;
    });
    watch.Expect("move " + std::to_string(move));
    s.Answer(" ");
  }
  s.Then([&s] {
    EXPECT_EQ(Trimmed(s.Row(21)), "24. F3-G1   F6-G8");
    EXPECT_EQ(Trimmed(s.Row(23)), "Any key continues");
  });
  watch.Expect("closing");
  s.Answer(" ");
  watch.Expect("after");
  ExpectAMoveDrawnRight(s);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(watch.checks, 26);
}

// Typed text longer than its field: the field takes what fits up to column
// 80 and ignores the rest; nothing reaches the board.
TEST(PanelViews, EveryPromptTakesOnlyWhatFitsItsField) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;  // the command and the answers before the field
    std::string typed;
    int row;
    int column;  // where the field starts
    std::string shown;
    std::vector<std::string> then;  // after Enter: answers that end the command
  };
  const std::string name = "ABCDEFGHIJKLMNOPQRSTU";  // 21 characters
  const std::vector<Case> cases = {
      // Refused as too long and asked again; Enter then leaves.
      {"SaveName", {"S"}, name, 14, 64, "ABCDEFGHIJKLMNOPQ", {"\r"}},
      {"LoadName", {"G"}, name, 16, 65, "ABCDEFGHIJKLMNOP", {"\r"}},
      // Line 9999 has no moves: the heading, then the closing.
      {"ListingLineNumber", {"D"}, "99999", 1, 77, "9999", {"S", "\r", " "}},
      // Neither S nor P: asked again; the screen listing of line 0 then
      // pauses after 1... e7-e5 and closes.
      {"ListingDestination", {"D", "0", "\r"}, name, 3, 71, "ABCDEFGHIJ", {"S", "\r", " ", " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Play({M("e2", "e4"), M("e7", "e5")});
    BoardWatch watch(s);
    s.Key(c.keys[0]);
    for (size_t i = 1; i < c.keys.size(); ++i) s.Answer(c.keys[i]);
    s.backend.Type(c.typed);
    s.Then([&s, &c] {
      EXPECT_EQ(s.Row(c.row, c.column, 80), c.shown);
      EXPECT_EQ(s.platform.CursorRow(), c.row);
    });
    watch.Expect("typed");
    s.Answer("\r");
    for (const std::string& key : c.then) s.Answer(key);
    watch.Expect("after");
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(watch.checks, 2);
  }
}

// Backspace on a full field erases its last character, at column 80, on
// the screen as in the name.
TEST(PanelViews, BackspaceOnAFullNameFieldErasesColumn80) {
  Session s;
  s.Play({M("e2", "e4")});
  s.Key("S");
  s.backend.Type("ABCDEFGHIJKLMNOPQ");  // columns 64..80
  s.Answer("\b");
  s.Then([&s] { EXPECT_EQ(s.Row(14, 62, 80), "? ABCDEFGHIJKLMNOP "); });
  s.Answer("\b");
  s.backend.Type("XY");
  s.Then([&s] { EXPECT_EQ(s.Row(14, 62, 80), "? ABCDEFGHIJKLMNOXY"); });
  s.Answer("\r");  // too long: refused, asked again
  s.Answer("\r");
  EXPECT_EQ(s.Run(), 0);
}

TEST(PanelViews, TheCommentEditorsNameFieldEndsAtColumn80) {
  Session s;
  s.Play({M("e2", "e4")});
  BoardWatch watch(s);
  s.backend.Press(kPanelRest.x, kPanelRest.y, 2);
  s.backend.Type("ABCDEFGHIJKLMNOPQRSTU");
  s.Then([&s] { EXPECT_EQ(s.Row(4, 67, 80), "? ABCDEFGHIJKL"); });
  watch.Expect("typed");
  s.Answer("\r");  // refused ("bad name" for three seconds), asked again
  s.backend.Type("GAME");
  s.Answer("\r");
  s.Answer("\x11");
  s.backend.Release(kPanelRest.x, kPanelRest.y);
  watch.Expect("after");
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(watch.checks, 2);
  EXPECT_EQ(s.state.GameName, "GAME");
}

}  // namespace
}  // namespace gambitry
