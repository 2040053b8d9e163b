// SPDX-License-Identifier: GPL-3.0-or-later
// The command table as the running program sees it: every key, in upper
// and lower case, reaches its own command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "integration/session.h"

namespace gambitry {
namespace {

using testing::M;
using testing::PanelRow;
using testing::Session;
using testing::Sq;

// Thrown from a check at a dialog's first wait for input: the session stops
// there, the dialog having shown who it is.
struct SeenDialog {};

// One row of the table. The test types key after 1.e4 e5 2.Nf3 and the before keys, then runs
// check against the live session.
struct Case {
  std::string key;
  std::vector<std::string> before;  // keys typed first
  bool waits;                       // the command waits for input: check there, then stop
  std::function<void(Session&)> check;
};

// Looks at the 25 rows one at a time, so a text that runs on from one row into the next is not
// found.
bool ScreenShows(const Session& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (s.Row(row, 1, 80).find(text) != std::string::npos) return true;
  }
  return false;
}

void ExpectCursor(const Session& s, int row, int column) {
  EXPECT_EQ(s.platform.CursorRow(), row);
  EXPECT_EQ(s.platform.CursorColumn(), column);
}

// The table is built on the first call and lives until the program ends, so the reference stays
// good for the caller's loop.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {kKeyUp, {}, false, [](Session& s) { EXPECT_EQ(s.state.Rec.CurrentLine, 1); }},
      {kKeyDown,
       {kKeyUp},
       false,
       [](Session& s) {
         EXPECT_EQ(s.state.Rec.CurrentLine, 0);
         EXPECT_EQ(s.state.Rec.CurrentNode, NoNode);
       }},
      {"S",
       {},
       true,
       [](Session& s) {
         EXPECT_EQ(s.Row(14, 62, 62), "?");
         ExpectCursor(s, 14, 64);
       }},
      {"G",
       {},
       true,
       [](Session& s) {
         EXPECT_EQ(s.Row(16, 62, 62), "?");
         ExpectCursor(s, 16, 65);
       }},
      {"D", {}, true, [](Session& s) { EXPECT_EQ(s.Row(1, 62, 75), "Line number: ?"); }},
      {"X",
       {},
       true,
       [](Session& s) {
         EXPECT_EQ(s.Row(22, 62, 75), "another (Y/N) ");
         // Read while the question still waits, so the flag is already -1 before any answer.
         EXPECT_EQ(s.state.Run.ExitRequested, -1);
       }},
      {"N",
       {},
       true,
       [](Session& s) {
         EXPECT_EQ(s.Row(6, 62, 73), "Line Number:");
         ExpectCursor(s, 6, 74);
       }},
      {"?", {}, true, [](Session& s) { EXPECT_EQ(s.platform.screen().Mode(), ScreenMode::Text); }},
      {"I", {}, true, [](Session& s) { EXPECT_TRUE(ScreenShows(s, "Any key scrolls")); }},
      {"R",
       {},
       false,
       [](Session& s) {
         EXPECT_TRUE(s.state.Pos.DisplayBoard == s.state.Pos.Board);
         EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 3);
       }},
      {"B",
       {},
       false,
       [](Session& s) {
         // Three half-moves were played, so stepping back one leaves 2 and the knight on g1 again.
         EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 2);
         EXPECT_EQ(s.state.Pos.Board[Sq("g1")], Code("WN"));
         EXPECT_NE(FindNode(s.state.Rec, 3, 0), 1001) << "kept in the record";
       }},
      {"F",
       {"B"},
       false,
       [](Session& s) {
         EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 3);
         EXPECT_EQ(s.state.Pos.Board[Sq("f3")], Code("WN"));
       }},
      {"T",
       {},
       false,
       [](Session& s) {
         EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 2);
         EXPECT_EQ(FindNode(s.state.Rec, 3, 0), 1001) << "deleted from the record";
       }},
      {"M", {}, true, [](Session& s) { EXPECT_EQ(s.Row(22, 62, 75), "another (Y/N) "); }},
      {"L", {"B", "B"}, false, [](Session& s) { EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 3); }},
  };
  return cases;
}

TEST(Commands, EveryKeyOfTheTableReachesItsCommand) {
  for (const Case& c : Cases()) {
    std::vector<std::string> keys = {c.key};
    // Only single capital letters get a lower-case twin: "S" is also tried as "s", while "?" and
    // the arrow keys run once.
    if (c.key.size() == 1 && c.key[0] >= 'A' && c.key[0] <= 'Z') {
      keys.push_back(std::string(1, static_cast<char>(c.key[0] - 'A' + 'a')));
    }
    for (const std::string& key : keys) {
      // A key that begins with a zero byte is traced by the number of its second byte, so "\0P"
      // would read "scan 80".
      SCOPED_TRACE(key[0] == '\0' ? "scan " + std::to_string(key[1]) : key);
      Session s;
      s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3")});
      for (const std::string& k : c.before) s.Key(k);
      bool checked = false;
      s.Key(key);
      // Compares c.key, not key, so the lower-case pass gets the extra key too.
      if (c.key == "M") s.backend.Key("x");  // handled by the nested poll
      s.Then([&] {
        c.check(s);
        // Set before the throw, or the final expectation would fail for every command that waits.
        checked = true;
        if (c.waits) throw SeenDialog{};
      });
      if (c.waits) {
        EXPECT_THROW(s.Run(), SeenDialog);
      } else {
        EXPECT_EQ(s.Run(), 0);
      }
      // Catches a run that ended as expected without ever reaching the check.
      EXPECT_TRUE(checked);
    }
  }
}

}  // namespace
}  // namespace gambitry
