// SPDX-License-Identifier: GPL-3.0-or-later
// The line listing in the panel and on paper: layout, pauses, Q, the
// closing, lines that cannot be found, and a printer that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/comments.h"
#include "listing/list_line.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace gambitry {
namespace {

using testing::Machine;
using testing::RowText;

struct Move {
  int16_t index;
  int16_t num;
  int16_t line;
  int16_t from;
  int16_t to;
  int16_t next;
  int16_t prev;
};

void Put(RecordState& rec, const std::vector<Move>& moves) {
  for (const Move& m : moves) {
    NodeRecord& n = rec.NodeTable[m.index];
    n.NodeNum = m.num;
    n.LineNum = m.line;
    n.FromSquare = m.from;
    n.ToSquare = m.to;
    n.NextIndex = m.next;
    n.PrevIndex = m.prev;
  }
}

void Branch(RecordState& rec, int line, int16_t branch_num, int16_t parent) {
  rec.LineTable[line] = LineRecord{kTrue, branch_num, parent};
}

// An empty game: record 0 holds no move yet, only line 0 exists.
void EmptyGame(RecordState& rec) {
  Put(rec, {{0, 0, 0, 0, 0, NoNode, -1}});
  Branch(rec, 0, -1, -1);
}

// 1. e2-e4 e7-e5 2. g1-f3 b8-c6 3. f1-c4, then two variations that branch
// after 1... e7-e5 (lines 1 and 2, starting with a move of White) and one
// after 1. e2-e4 (line 3, starting with a move of Black).
void StudyGame(RecordState& rec) {
  Put(rec, {
               {0, 1, 0, 25, 45, 1, -1},
               {1, 2, 0, 75, 55, 2, 0},
               {2, 3, 0, 17, 36, 3, 1},
               {3, 4, 0, 82, 63, 4, 2},
               {4, 5, 0, 16, 43, NoNode, 3},
               // line 1: 2. b1-c3 g8-f6 (its second move at a lower index)
               {6, 3, 1, 12, 33, 5, 1},
               {5, 4, 1, 87, 66, NoNode, 6},
               // line 2: 2. f2-f4
               {7, 3, 2, 26, 46, NoNode, 1},
               // line 3: 1... c7-c5 2. g1-f3
               {8, 2, 3, 73, 53, 9, 0},
               {9, 3, 3, 17, 36, NoNode, 8},
           });
  Branch(rec, 0, -1, -1);
  Branch(rec, 1, 2, 0);
  Branch(rec, 2, 2, 0);
  Branch(rec, 3, 1, 0);
}

// The panel (columns 62 to 80) of rows 1 to 24, trailing blanks dropped.
std::vector<std::string> Panel(const Platform& p) {
  return testing::PanelRows(p);
}

// The rows expected, padded with empty rows to 24.
std::vector<std::string> Rows(std::vector<std::string> rows) {
  rows.resize(24);
  return rows;
}

const std::vector<std::string> kBlankPanel = Rows({});

struct Rig {
  Rig() {
    Platform& p = m.platform;
    testing::ShowBoardScreen(p);
    // Something on the board for the listing to leave alone.
    for (int x = 0; x < 480; x += 5) p.screen().SetPixel(x, (x * 3) % 200, true);
    p.InstallErrorHandler([this](int error) {
      errors.push_back(error);
      if (error == kErrDeviceUnavailable) {
        m.state.Errors.DeviceUnavailable = kTrue;
        return ErrorOutcome::Continue;
      }
      return ErrorOutcome::End;
    });
  }
  // Types the two answers the listing asks for.
  void Answer(const std::string& line, const std::string& destination) {
    m.backend.Type(line + "\r");
    m.backend.Type(destination + "\r");
  }
  // Notes the panel at this point of the script.
  void NotePanel() {
    m.backend.Call([this] { noted.push_back(Panel(m.platform)); });
  }
  Machine m;
  std::vector<int> errors;
  std::vector<std::vector<std::string>> noted;
};

bool BoardPixelsEqual(const Screen& a, const Screen& b) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < 480; ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    }
  }
  return true;
}

TEST(ListLineOnScreen, ListsEachLineFullMovesPerRowAndPausesAfterBlack) {
  const std::string heading = "line number ";
  struct Case {
    const char* name;
    void (*game)(RecordState&);
    std::string typed;
    int pauses;  // moves of Black, each waiting for a key
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"main line, ending with White",
       StudyGame,
       "0",
       2,
       {"line number 0", "Press 'Q' to quit", "other keys scroll", "1.  E2-E4   E7-E5", "2.  G1-F3   B8-C6",
        "3.  F1-C4", "Any key continues"}},
      {"variation whose second move has the lower index, ending with Black",
       StudyGame,
       "1",
       1,
       {"line number 1", "Press 'Q' to quit", "other keys scroll", "2.  B1-C3   G8-F6", "",
        "Any key continues"}},
      {"variation starting with a move of Black",
       StudyGame,
       "3",
       1,
       {"line number 3", "Press 'Q' to quit", "other keys scroll", "            C7-C5", "2.  G1-F3",
        "Any key continues"}},
      {"line 0 before the first move",
       EmptyGame,
       "0",
       0,
       {"line number 0", "Press 'Q' to quit", "other keys scroll", "", "Any key continues"}},
      {"a line that does not exist",
       StudyGame,
       "7",
       0,
       {"line number 7", "Press 'Q' to quit", "other keys scroll", "", "Any key continues"}},
      {"a number beyond 16 bits",
       StudyGame,
       "1E9",
       0,
       {"line number 1E9", "Press 'Q' to quit", "other keys scroll", "", "Any key continues"}},
      {"text that is not a number lists line 0",
       StudyGame,
       "abc",
       2,
       {"line number abc", "Press 'Q' to quit", "other keys scroll", "1.  E2-E4   E7-E5", "2.  G1-F3   B8-C6",
        "3.  F1-C4", "Any key continues"}},
      {"a half rounds to the even line (1.5)",
       StudyGame,
       "1.5",
       0,
       {"line number 1.5", "Press 'Q' to quit", "other keys scroll", "2.  F2-F4", "Any key continues"}},
      {"a half rounds to the even line (2.5)",
       StudyGame,
       "2.5",
       0,
       {"line number 2.5", "Press 'Q' to quit", "other keys scroll", "2.  F2-F4", "Any key continues"}},
      {"leading blanks before the number",
       StudyGame,
       "  2",
       0,
       {"line number   2", "Press 'Q' to quit", "other keys scroll", "2.  F2-F4", "Any key continues"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.game(rig.m.state.Rec);
    const auto record = rig.m.state.Rec.NodeTable;
    const Screen before = rig.m.platform.screen();
    rig.Answer(c.typed, "s");
    for (int i = 0; i < c.pauses; ++i) rig.m.backend.Key(" ");
    rig.NotePanel();
    rig.m.backend.Key("k");

    ListLine(rig.m.state);

    ASSERT_EQ(rig.noted.size(), 1u);
    EXPECT_EQ(rig.noted[0], Rows(c.shown));
    EXPECT_EQ(Panel(rig.m.platform), kBlankPanel) << "the closing clears the panel";
    EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
    EXPECT_TRUE(rig.m.state.Rec.NodeTable == record);
    EXPECT_TRUE(BoardPixelsEqual(rig.m.platform.screen(), before));
    EXPECT_TRUE(rig.errors.empty());
  }
}

TEST(ListLineOnScreen, PausesOnlyAfterBlackAndAnyKeyButQContinues) {
  // Each pause takes exactly one key, whatever it is; a script with one key
  // too few runs dry, one too many leaves a key behind.
  const std::vector<std::string> continuing = {kKeyDown, ExtendedKey(59), "\r", "a"};
  for (const std::string& key : continuing) {
    Rig rig;
    StudyGame(rig.m.state.Rec);
    rig.Answer("0", "S");
    rig.NotePanel();  // at the first pause: one full move, nothing after it
    rig.m.backend.Key(key);
    rig.NotePanel();  // at the second pause
    rig.m.backend.Key(key);
    rig.NotePanel();  // at the closing
    rig.m.backend.Key(key);

    ListLine(rig.m.state);

    ASSERT_EQ(rig.noted.size(), 3u);
    EXPECT_EQ(rig.noted[0][3], "1.  E2-E4   E7-E5");
    EXPECT_EQ(rig.noted[0][4], "");
    EXPECT_EQ(rig.noted[1][4], "2.  G1-F3   B8-C6");
    EXPECT_EQ(rig.noted[1][5], "");
    EXPECT_EQ(rig.noted[2][5], "3.  F1-C4");
    EXPECT_EQ(rig.noted[2][6], "Any key continues");
    EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
  }
}

// Q ends the listing at once, and nothing of it stays between the labels
// the command panel draws next.
TEST(ListLineOnScreen, QEndsTheListingAndClearsThePanel) {
  for (const std::string q : {"q", "Q"}) {
    Rig rig;
    StudyGame(rig.m.state.Rec);
    rig.Answer("0", "s");
    rig.m.backend.Key(" ");
    rig.NotePanel();  // waiting after 2... b8-c6
    rig.m.backend.Key(q);
    rig.m.backend.Key("z");  // never read: nothing waits after the Q

    ListLine(rig.m.state);

    ASSERT_EQ(rig.noted.size(), 1u);
    EXPECT_EQ(rig.noted[0], Rows({"line number 0", "Press 'Q' to quit", "other keys scroll",
                                  "1.  E2-E4   E7-E5", "2.  G1-F3   B8-C6"}));
    EXPECT_EQ(Panel(rig.m.platform), kBlankPanel);
    EXPECT_EQ(RowText(rig.m.platform, 7, 62, 80), std::string(19, ' '));  // no "Any key continues"
    EXPECT_EQ(rig.m.backend.StepsLeft(), 1u);
  }
}

TEST(ListLineAsking, PromptsInThePanelAndAsksAgainUntilSOrP) {
  Rig rig;
  EmptyGame(rig.m.state.Rec);
  rig.NotePanel();  // the first prompt
  rig.m.backend.Type("0\r");
  rig.NotePanel();  // the destination question
  rig.m.backend.Type("x\r");
  rig.NotePanel();  // asked again
  rig.m.backend.Type("\r");
  rig.NotePanel();  // and again for an empty answer
  rig.m.backend.Type("screen\r");
  rig.m.backend.Type("s\r");
  rig.m.backend.Key(" ");

  ListLine(rig.m.state);

  ASSERT_EQ(rig.noted.size(), 4u);
  EXPECT_EQ(rig.noted[0][0], "Line number: ?");
  for (size_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rig.noted[i][0], "Line number: ? 0");
    EXPECT_EQ(rig.noted[i][1], "Screen or Printer");
    EXPECT_EQ(rig.noted[i][2], "(S/P): ?");
  }
  EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
}

TEST(ListLineAsking, NegativeLineListsNothingEvenWhenFreeRecordsLookLikeOne) {
  Rig rig;
  StudyGame(rig.m.state.Rec);
  // A free record whose stale link points into line 0, as a taken-back move
  // leaves it.
  Put(rig.m.state.Rec, {{20, 7, -1, 52, 63, 3, 2}});
  rig.Answer("-1", "s");
  rig.NotePanel();
  rig.m.backend.Key(" ");

  ListLine(rig.m.state);

  ASSERT_EQ(rig.noted.size(), 1u);
  EXPECT_EQ(rig.noted[0],
            Rows({"line number -1", "Press 'Q' to quit", "other keys scroll", "", "Any key continues"}));
}

TEST(ListLineDamagedRecord, BadLinksEndTheWalk) {
  struct Case {
    const char* name;
    int16_t next_of_last;
  };
  for (const Case& c : {Case{"link beyond the table", 4000}, Case{"negative link", -7},
                        Case{"link to the first move again", 0}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Put(rig.m.state.Rec, {{0, 1, 0, 25, 45, 1, -1}, {1, 2, 0, 75, 55, c.next_of_last, 0}});
    Branch(rig.m.state.Rec, 0, -1, -1);
    rig.Answer("0", "s");
    // Enough keys for any walk that ends; a walk that never ended would run
    // the script dry and fail.
    for (int i = 0; i < 1200; ++i) rig.m.backend.Key(" ");

    ListLine(rig.m.state);

    EXPECT_EQ(Panel(rig.m.platform), kBlankPanel);
  }
}

TEST(ListLineOnPaper, PrintsOneFullMovePerLineAndPausesAfterBlack) {
  Rig rig;
  StudyGame(rig.m.state.Rec);
  rig.Answer("0", "p");
  rig.NotePanel();  // first pause: nothing on the screen
  rig.m.backend.Key(" ");
  rig.NotePanel();
  rig.m.backend.Key(kKeyUp);
  rig.NotePanel();  // closing
  rig.m.backend.Key(" ");

  ListLine(rig.m.state);

  const MemoryPrinter& paper = rig.m.backend.printer;
  const std::vector<std::string> expected = {
      "Printing line number 0",
      "E2-E4              E7 - E5",
      "G1-F3              B8 - C6",
      "F1-C4",
  };
  EXPECT_EQ(paper.lines, expected);
  EXPECT_EQ(paper.current, "");
  EXPECT_EQ(paper.jobs, 1);
  ASSERT_EQ(rig.noted.size(), 3u);
  EXPECT_EQ(rig.noted[0], kBlankPanel);
  EXPECT_EQ(rig.noted[1], kBlankPanel);
  int closing_rows = 0;
  for (const std::string& row : rig.noted[2]) closing_rows += row == "Any key continues";
  EXPECT_EQ(closing_rows, 1);
  EXPECT_EQ(Panel(rig.m.platform), kBlankPanel);
  EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
}

TEST(ListLineOnPaper, VariationStartingWithBlackIsIndentedOnPaper) {
  Rig rig;
  StudyGame(rig.m.state.Rec);
  rig.Answer("3", "P");
  rig.m.backend.Key(" ");
  rig.m.backend.Key(" ");

  ListLine(rig.m.state);

  const std::vector<std::string> expected = {"Printing line number 3", "                   C7 - C5", "G1-F3"};
  EXPECT_EQ(rig.m.backend.printer.lines, expected);
  EXPECT_EQ(rig.m.backend.printer.jobs, 1);
}

// The glyphs gambitry-pgn keeps for an imported game go beside their moves
// on paper; symbols without a glyph ($14) are not printed.
TEST(ListLineOnPaper, PrintsTheGlyphsOfAnImportedGame) {
  Rig rig;
  StudyGame(rig.m.state.Rec);
  rig.m.state.GameName = "GAME.HBD";
  std::filesystem::create_directory(rig.m.dir.path() / "GAME");
  std::ofstream(rig.m.dir.path() / "GAME" / "TAGS.PGN")
      << "[White \"x\"]\n\n{[%nag 0 1 14 1]} {[%nag 0 2 6]} {[%nag 1 3 5]} {[%nag 0 3 14]} *\n";
  rig.Answer("0", "p");
  rig.m.backend.Key(" ");
  rig.m.backend.Key(" ");
  rig.m.backend.Key(" ");

  ListLine(rig.m.state);

  const std::vector<std::string> expected = {
      "Printing line number 0",
      "E2-E4!             E7 - E5?!",
      "G1-F3              B8 - C6",
      "F1-C4",
  };
  EXPECT_EQ(rig.m.backend.printer.lines, expected);
  EXPECT_EQ(MoveGlyphs("{[%nag 2 7 $2]} {[%nag 3 9 19 3]} {[%nag 1 1 14]} {[%nag 4"),
            (std::map<std::pair<int, int>, std::string>{{{2, 7}, "?"}, {{3, 9}, "!!"}}));
}

// A symbol kept for another move under the same numbers (its key differs),
// or for a move the record no longer holds, is no glyph of the move there.
TEST(ListLineOnPaper, GlyphsBelongToTheMovesTheyWereKeptFor) {
  auto rec = std::make_unique<RecordState>();
  StudyGame(*rec);
  const uint32_t e4 = MoveKey(*rec, 0, 1).value();
  const uint32_t e5 = MoveKey(*rec, 0, 2).value();
  const std::string text = "{[%nag 0 1 1]} " + MoveKeyCommand(0, 1, e4) + " {[%nag 0 2 6]} " +
                           MoveKeyCommand(0, 2, e5 + 1) + " {[%nag 0 3 2]} {[%nag 0 40 3]} *";
  EXPECT_EQ(MoveGlyphs(text, rec.get()),
            (std::map<std::pair<int, int>, std::string>{{{0, 1}, "!"}, {{0, 3}, "?"}}));
  EXPECT_EQ(MoveGlyphs(text).size(), 4u);  // without a record: every command
}

TEST(ListLineOnPaper, QEndsThePrintingAndTheJob) {
  Rig rig;
  StudyGame(rig.m.state.Rec);
  rig.Answer("0", "p");
  rig.m.backend.Key("q");

  ListLine(rig.m.state);

  const std::vector<std::string> expected = {"Printing line number 0", "E2-E4              E7 - E5"};
  EXPECT_EQ(rig.m.backend.printer.lines, expected);
  EXPECT_EQ(rig.m.backend.printer.jobs, 1);
  EXPECT_EQ(Panel(rig.m.platform), kBlankPanel);
  EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
}

TEST(ListLineOnPaper, APrinterThatIsNotThereGivesUpTheListing) {
  Rig rig;
  StudyGame(rig.m.state.Rec);
  rig.m.backend.printer.fail_with = kErrDeviceUnavailable;
  rig.m.backend.printer.fail_count = -1;
  rig.Answer("0", "p");

  ListLine(rig.m.state);

  EXPECT_EQ(rig.errors, std::vector<int>{kErrDeviceUnavailable});
  EXPECT_TRUE(rig.m.backend.printer.lines.empty());
  EXPECT_EQ(rig.m.backend.printer.jobs, 0);
  EXPECT_EQ(Panel(rig.m.platform), kBlankPanel);
  EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
}

TEST(ListLineOnPaper, APrinterLostHalfWayGivesUpAtThatMove) {
  Rig rig;
  StudyGame(rig.m.state.Rec);
  rig.Answer("0", "p");
  rig.m.backend.Call([&] {  // at the first pause
    rig.m.backend.printer.fail_with = kErrDeviceUnavailable;
    rig.m.backend.printer.fail_count = -1;
  });
  rig.m.backend.Key(" ");

  ListLine(rig.m.state);

  const std::vector<std::string> expected = {"Printing line number 0", "E2-E4              E7 - E5"};
  EXPECT_EQ(rig.m.backend.printer.lines, expected);
  EXPECT_EQ(rig.errors, std::vector<int>{kErrDeviceUnavailable});
  EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
}

}  // namespace
}  // namespace gambitry
