// SPDX-License-Identifier: GPL-3.0-or-later
// The notation screen in whole headless sessions: the game's text with the
// move shown marked, the mark moved by the keys, Enter landing exactly where
// the board's own keys land, Q and Esc giving the board screen back as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"

namespace gambitry {
namespace {

using testing::Frame;
using testing::RowText;
using testing::Session;
using testing::Sq;

// The length is passed because the first byte is NUL: built from the pointer alone, the string
// would end there and come out empty.
const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);

// 1. e4 e5 2. Nf3 (L1: 2. Nc3 Nf6 (L2: 2... Bc5)) 2... Nc6 3. Bb5, the
// board left on line 2's Bc5.
void PlayNestedGame(Session& u) {
  u.Drag(Sq("e2"), Sq("e4"));
  u.Drag(Sq("e7"), Sq("e5"));
  u.Drag(Sq("g1"), Sq("f3"));
  u.Drag(Sq("b8"), Sq("c6"));
  u.Drag(Sq("f1"), Sq("b5"));
  for (int i = 0; i < 3; ++i) u.Key("B");
  u.Drag(Sq("b1"), Sq("c3"));  // opens line 1
  u.Drag(Sq("g8"), Sq("f6"));
  u.Key("B");
  u.Drag(Sq("f8"), Sq("c5"));  // opens line 2
}

// Where the board stands: the position, the record's place, every pixel
// and the panel's text.
struct Landing {
  BoardCells board;
  int line = 0;
  int node = 0;
  int white_to_move = 0;
  Frame pixels{};
  std::vector<std::string> panel;
  bool operator==(const Landing&) const = default;
};

void NoteLanding(Session& u, Landing& out) {
  // The reading is queued as a step of the script, so out is filled only during Run and has to
  // outlive it.
  u.Then([&u, &out] {
    out = Landing{u.state.Pos.Board,       u.state.Rec.CurrentLine,    u.state.Rec.CurrentNode,
                  u.state.Pos.WhiteToMove, u.platform.screen().Bits(), testing::PanelRows(u.platform)};
  });
}

TEST(NotationScreen, ShowsTheGameWithTheMoveOnTheBoardMarked) {
  Session u;
  PlayNestedGame(u);
  std::vector<std::string> rows;
  std::vector<int> inverse;  // the columns of row 3 whose colours are swapped
  u.Key("W");
  u.Then([&] {
    for (int r = 1; r <= 24; ++r) rows.push_back(RowText(u.platform, r));
    const Screen& screen = u.platform.screen();
    for (int c = 1; c <= 80; ++c) {
      // Column 80 lies beyond the 65 characters of the game's text, so it serves as the sample of
      // the unmarked colours.
      if (screen.AttributeAt(3, c) != screen.AttributeAt(3, 80)) inverse.push_back(c);
    }
  });
  u.Answer("q");
  u.Run();
  // An ASSERT, since the rows are indexed below and would be empty if the step had not run.
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[0].substr(0, 8), "Notation");
  const std::string text = "1. e4 e5 2. Nf3 (L1: 2. Nc3 Nf6 (L2: 2... Bc5)) 2... Nc6 3. Bb5 *";
  EXPECT_EQ(rows[2], text + std::string(80 - text.size(), ' '));
  // find counts from 0 and screen columns from 1: Bc5 is at index 42, so columns 43 to 45 are
  // expected to be marked.
  const int bc5 = static_cast<int>(text.find("Bc5")) + 1;
  EXPECT_EQ(inverse, (std::vector<int>{bc5, bc5 + 1, bc5 + 2}));
  EXPECT_EQ(rows[22].substr(0, 22), "Line 2, move 2... Bc5 ");
}

TEST(NotationScreen, KeysMoveTheMarkAlongMovesAndLines) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string status;
  };
  // The mark starts on Bc5 in each case. Left and right follow the order of the text, across
  // lines: e4 e5 Nf3 Nc3 Nf6 Bc5 Nc6 Bb5. Up goes to the first move of the current line, or from
  // there to the line before; at either end of the game the mark stays put.
  const std::vector<Case> cases = {
      {"right", {kRight}, "Line 0, move 2... Nc6"},
      {"left twice", {kLeft, kLeft}, "Line 1, move 2. Nc3"},
      {"down past the last line", {kDown}, "Line 2, move 2... Bc5"},
      {"up to the line before", {kUp}, "Line 1, move 2. Nc3"},
      {"up again to line 0", {kUp, kUp}, "Line 0, move 1. e4"},
      {"up from inside a line to its first move", {kLeft, kUp}, "Line 1, move 2. Nc3"},
      {"up to line 0, left to the start", {kUp, kUp, kUp, kLeft}, "Line 0, the start of the game"},
      {"left stops at the start", {kUp, kUp, kUp, kLeft, kLeft}, "Line 0, the start of the game"},
      {"right stops at the end", {kRight, kRight, kRight, kRight}, "Line 0, move 3. Bb5"},
  };
  for (const Case& c : cases) {
    Session u;
    PlayNestedGame(u);
    std::string status;
    u.Key("W");
    for (const std::string& key : c.keys) u.Answer(key);
    u.Then([&] { status = RowText(u.platform, 23); });
    u.Answer("\x1b");
    u.Run();
    // The extra blank makes sure the status ends with the move, so that a longer text with the
    // same beginning does not pass.
    EXPECT_EQ(status.substr(0, c.status.size() + 1), c.status + " ") << c.name;
  }
}

// The panel's keys of a script: "N1" is N answered with 1.
void PanelKeys(Session& u, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    u.Key(key.substr(0, 1));
    if (key.size() > 1) u.Answer(key.substr(1));
  }
}

TEST(NotationScreen, EnterLandsWhereTheBoardsKeysLand) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // the panel's keys before W
    std::vector<std::string> marks;   // keys on the notation screen
    std::vector<std::string> board;   // the panel's keys to the same move
  };
  const std::vector<Case> cases = {
      {"line 1 from line 2", {}, {kLeft}, {"N1", "F", "F"}},
      {"line 0 from line 2", {}, {kRight}, {"N0", "F", "F", "F", "F"}},
      {"a line's first move", {}, {kLeft, kLeft, kLeft, kDown}, {"N1", "F"}},
      {"back along the line", {"N0", "L"}, {kLeft}, {"N0", "L", "B"}},
      {"further back along it", {"N0", "L"}, {kLeft, kLeft, kLeft, kLeft, kLeft}, {"N0", "L", "B", "B"}},
      {"the start", {}, {kUp, kUp, kUp, kLeft}, {"N0"}},
      {"on the turned board", {"V"}, {kLeft}, {"V", "N1", "F", "F"}},
  };
  for (const Case& c : cases) {
    Landing by_notation;
    Landing by_keys;
    {
      Session u;
      PlayNestedGame(u);
      PanelKeys(u, c.before);
      u.Key("W");
      for (const std::string& key : c.marks) u.Answer(key);
      u.Answer("\r");
      u.Check();
      NoteLanding(u, by_notation);
      u.Run();
    }
    {
      Session u;
      PlayNestedGame(u);
      PanelKeys(u, c.board);
      NoteLanding(u, by_keys);
      u.Run();
    }
    // Compared part by part, so that a failure tells which part of the landing differs.
    EXPECT_TRUE(by_notation.board == by_keys.board) << c.name;
    EXPECT_EQ(by_notation.line, by_keys.line) << c.name;
    EXPECT_EQ(by_notation.node, by_keys.node) << c.name;
    EXPECT_EQ(by_notation.white_to_move, by_keys.white_to_move) << c.name;
    EXPECT_TRUE(by_notation.pixels == by_keys.pixels) << c.name;
    EXPECT_EQ(by_notation.panel, by_keys.panel) << c.name;
  }
}

TEST(NotationScreen, QAndEscGiveTheBoardScreenBackAsItWas) {
  for (const std::string close : {"q", "Q", "\x1b"}) {
    Session u;
    PlayNestedGame(u);
    // These copies only give the variables a value; the queued steps replace them during Run.
    Screen before = u.platform.screen();
    Screen after = before;
    u.Then([&] { before = u.platform.screen(); });
    u.Key("W");
    // The mark is moved to Nc3 first, so that closing would show a difference if it took the board
    // to the marked move.
    u.Answer(kLeft);
    u.Answer(kLeft);
    u.Answer(close);
    u.Then([&] { after = u.platform.screen(); });
    u.Run();
    EXPECT_TRUE(before.Bits() == after.Bits()) << close;
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(after.RowText(r), before.RowText(r)) << close << " row " << r;
    EXPECT_EQ(after.Mode(), ScreenMode::Graphics) << close;
  }
}

TEST(NotationScreen, ALongGameScrollsAndAGameWithoutMovesSaysSo) {
  {
    Session u;
    std::string first;
    u.Key("W");
    u.Then([&] { first = RowText(u.platform, 3); });
    u.Answer("q");
    u.Run();
    EXPECT_EQ(first.substr(0, 23), "The game has no moves. ");
  }
  {
    // Knights out and back, pasted: more rows than the screen holds.
    std::string pgn;
    // Each round adds two full moves that bring the knights home again, up to move 160: nearly
    // 2000 characters, or about 25 rows of 80 columns.
    for (int i = 0; i < 80; ++i) {
      const int n = 2 * i + 1;
      pgn += std::to_string(n) + ". Nf3 Nf6 " + std::to_string(n + 1) + ". Ng1 Ng8 ";
    }
    Session u;
    u.platform.SetClipboardText(pgn + "*");
    std::string opened;
    std::string at_end;
    std::string at_home;
    std::string paged;
    // Ctrl+V, which pastes the game set on the clipboard above.
    u.Key("\x16");
    u.Key("W");
    u.Then([&] { opened = RowText(u.platform, 3); });
    u.Answer(std::string("\0O", 2));
    u.Then([&] { at_end = RowText(u.platform, 21); });
    u.Answer(std::string("\0G", 2));
    u.Then([&] { at_home = RowText(u.platform, 3); });
    u.Answer(std::string("\0Q", 2));
    u.Then([&] { paged = RowText(u.platform, 3); });
    u.Answer("q");
    u.Run();
    EXPECT_EQ(opened.substr(0, 15), "1. Nf3 Nf6 2. N");
    // Row 21 is where the last row of the text stands once the view is scrolled to the end.
    EXPECT_NE(at_end.find("Ng8 *"), std::string::npos) << at_end;
    EXPECT_EQ(at_home, opened);
    EXPECT_NE(paged, opened);
    // A row has to begin with a move number or a knight move. One broken inside a word could begin
    // with a letter such as f or g, and a blank row fails as well.
    EXPECT_EQ(paged.substr(0, 1).find_first_of("0123456789N"), 0u) << paged;
  }
}

// The board takes moves without a test for check; standard chess, and so
// the text, stops before such a move.
TEST(NotationScreen, AMoveLeftOutOfTheTextIsSaidSo) {
  Session u;
  // After 2. d3 the square d2 is empty, so the bishop on b4 gives check to the king on e1 through
  // c3 and d2. Nf3 does not answer the check: the board accepts it, the text ends before it.
  u.Play({testing::M("e2", "e4"), testing::M("e7", "e5"), testing::M("d2", "d3"), testing::M("f8", "b4"),
          testing::M("g1", "f3")});
  std::string status;
  std::string text;
  u.Key("W");
  u.Then([&] {
    status = RowText(u.platform, 23);
    text = RowText(u.platform, 3);
  });
  u.Answer("q");
  u.Run();
  EXPECT_EQ(status.substr(0, 36), "The move on the board is left out: s");
  // The last move written is Bb4+; a remark in braces follows it where Nf3 would have stood.
  EXPECT_EQ(text.substr(0, 25), "1. e4 e5 2. d3 Bb4+ {Line");
}

}  // namespace
}  // namespace gambitry
