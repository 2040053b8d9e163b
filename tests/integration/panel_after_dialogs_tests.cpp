// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog that borrows the panel gives it back exactly as the panel is
// drawn on a clean screen: no prompt, hint or listing row left between the
// labels, no cursor left showing, and the board's pixels untouched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "integration/session.h"

namespace gambitry {
namespace {

using testing::BoardPixels;
using testing::kPanelRest;
using testing::M;
using testing::Session;

// The panel's text cells (rows 1..25, columns 62..80) and the pixels under
// them (x 488..639).
struct PanelPicture {
  std::vector<std::string> rows;
  // One byte per pixel, 1 where lit, in rows from the top. The panel is 152 pixels wide (640 -
  // 488), so pixel (x, y) is at index y * 152 + x - 488.
  std::vector<uint8_t> pixels;
  bool operator==(const PanelPicture&) const = default;
};

// Text columns count from 1 and string indexes from 0, so substr(61) starts at column 62. With
// cells 8 pixels wide, that column begins at x = 61 * 8 = 488, where the pixel loop starts.
PanelPicture PanelOf(const Screen& screen) {
  PanelPicture p;
  for (int r = 1; r <= kTextRows; ++r) p.rows.push_back(screen.RowText(r).substr(61));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 488; x < kScreenWidth; ++x) p.pixels.push_back(screen.Pixel(x, y) ? 1 : 0);
  }
  return p;
}

// What DrawPanel puts on a blank panel for the state as it is; the screen
// is left as it was.
PanelPicture FreshPanel(Session& s) {
  Screen& screen = s.platform.screen();
  // A full copy, taken before the panel is cleared. DrawPanel draws on the live screen, so this
  // copy is what brings the dialog's leftovers back for the caller to compare.
  const Screen kept = screen;
  // Scrolling the panel's window by its full height blanks it, so nothing a dialog left there can
  // get into the reference picture.
  screen.ScrollText(1, 62, kTextRows, kTextColumns, kTextRows, true, 7);
  DrawPanel(s.state);
  PanelPicture fresh = PanelOf(screen);
  screen.RestoreFrom(kept);
  return fresh;
}

// An empty result means the two pictures match. Rows are reported with the screen's numbering,
// from 1. Both arguments must come from PanelOf, because want.rows is indexed by the size of
// got.rows.
std::string Differences(const PanelPicture& got, const PanelPicture& want) {
  std::string out;
  for (size_t r = 0; r < got.rows.size(); ++r) {
    if (got.rows[r] != want.rows[r]) {
      out += "row " + std::to_string(r + 1) + ": '" + got.rows[r] + "' instead of '" + want.rows[r] + "'\n";
    }
  }
  // Pixels are mentioned only when all the text agrees; otherwise the row messages already say
  // where to look.
  if (out.empty() && got.pixels != want.pixels) out = "the pixels differ\n";
  return out;
}

// One dialog to try. A null before is skipped, but dialog is called unchecked and must be set. It
// has to supply each key the dialog waits for, up to the return to the panel.
struct Case {
  std::string name;
  std::function<void(Session&)> before;  // played and settled first
  std::function<void(Session&)> dialog;  // the command and every answer it needs
  bool board_kept = true;                // false: the dialog shows another position
};

void Type(Session& s, const std::string& text) {
  s.backend.Type(text);
}

// The game saved as GAME, so a later dialog finds a current name or a file.
void SaveAsGame(Session& s) {
  s.Key("S");
  Type(s, "GAME");
  s.Answer("\r");
}

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"SaveUnderANewName", nullptr, SaveAsGame},
      {"SaveUnderTheCurrentName", SaveAsGame,
       [](Session& s) {
         s.Key("S");
         s.Answer("\r");
       }},
      {"SaveWithALongNameThenTheCurrentOne", SaveAsGame,
       [](Session& s) {
         s.Key("S");
         Type(s, "ABCDEFGHIJKLMNOPQRSTU");
         // This Enter submits the overlong name, which is refused; the next one, with nothing
         // typed, accepts the current name GAME.
         s.Answer("\r");
         s.Answer("\r");
       }},
      {"SaveWithARefusedNameThenTheCurrentOne", SaveAsGame,
       [](Session& s) {
         s.Key("S");
         Type(s, "NINECHARS");
         s.Answer("\r");
         s.Answer("\r");
       }},
      {"SaveWithAWildcardThenANewName", SaveAsGame,
       [](Session& s) {
         s.Key("S");
         Type(s, "w*");
         s.Answer("\r");
         Type(s, "OTHER");
         s.Answer("\r");
       }},
      {"SaveWithARefusedNameThenCancelled", nullptr,
       [](Session& s) {
         s.Key("S");
         Type(s, "NINECHARS");
         s.Answer("\r");
         // Enter on an empty field cancels here, since no earlier save has given the game a name
         // to fall back on.
         s.Answer("\r");
       }},
      {"SaveFromItsBandUnderTheCurrentName", SaveAsGame,
       [](Session& s) {
         s.Click(620, 98);
         s.Answer("\r");
       }},
      {"SaveFromItsBandCancelled", nullptr,
       [](Session& s) {
         s.Click(620, 98);
         s.Answer("\r");
       }},
      {"SaveCancelledWithoutAName", nullptr,
       [](Session& s) {
         s.Key("S");
         s.Answer("\r");
       }},
      {"Load", SaveAsGame,
       [](Session& s) {
         s.Key("G");
         Type(s, "GAME");
         s.Answer("\r");
       },
       false},
      {"LoadOverAChangedGame",
       [](Session& s) {
         SaveAsGame(s);
         // A move made after the save, so the game in memory no longer matches the file about to
         // be loaded.
         s.Play({M("f1", "c4")});
       },
       [](Session& s) {
         s.Key("G");
         Type(s, "GAME");
         s.Answer("\r");
       },
       false},
      {"LoadAMissingGameThenGiveUp", nullptr,
       [](Session& s) {
         s.Key("G");
         Type(s, "NONE");
         s.Answer("\r");
         s.Answer("\r");
       }},
      {"LoadCancelledWithoutAName", nullptr,
       [](Session& s) {
         s.Key("G");
         s.Answer("\r");
       }},
      {"ListingOnTheScreen", nullptr,
       [](Session& s) {
         s.Key("D");
         Type(s, "0");
         s.Answer("\r");
         Type(s, "s");
         s.Answer("\r");
         s.Answer(" ");  // after 1... e5
         s.Answer(" ");  // after 2... Nc6
         s.Answer(" ");  // the closing
       }},
      {"ListingStoppedWithQ", nullptr,
       [](Session& s) {
         s.Key("D");
         Type(s, "0");
         s.Answer("\r");
         Type(s, "S");
         s.Answer("\r");
         s.Answer("q");
       }},
      {"ListingAskedTwiceForTheDestination", nullptr,
       [](Session& s) {
         s.Key("D");
         Type(s, "0");
         s.Answer("\r");
         Type(s, "screen");
         s.Answer("\r");
         Type(s, "S");
         s.Answer("\r");
         s.Answer("Q");
       }},
      {"LineInformation", nullptr,
       [](Session& s) {
         s.Key("I");
         s.Answer(" ");
         s.Answer(" ");
       }},
      {"LineInformationStoppedWithQ", nullptr,
       [](Session& s) {
         s.Key("I");
         s.Answer("q");
         // Q ends the rows but not the view: the closing still waits for a key. In the listing
         // cases Q needs no further key.
         s.Answer(" ");
       }},
      {"LineNumberAboveTheHighLine", nullptr,
       [](Session& s) {
         s.Key("N");
         s.Answer("5");
       }},
      {"LineNumberNotADigit", nullptr,
       [](Session& s) {
         s.Key("N");
         s.Answer("a");
       }},
      {"LineNumberOfALine", nullptr,
       [](Session& s) {
         s.Key("N");
         s.Answer("0");
       },
       false},
      {"LineNumberOfAFreedLine",
       [](Session& s) {
         // Line 1 after 2... b8-c6, line 2 after 1... e7-e5 (opened by
         // another second move); taking 2. g1-f3 back frees line 1 and keeps
         // line 2.
         s.Key(std::string(kKeyUp));
         s.Key("N");
         s.Answer("0");
         s.Key("F");
         s.Key("F");
         s.Play({M("d2", "d4")});
         s.Key("N");
         s.Answer("0");
         s.Key("L");
         s.Key("B");
         s.Key("T");
         s.Then([&s] {
           EXPECT_EQ(s.state.Rec.HighLine, 2);
           EXPECT_EQ(s.state.Rec.LineTable[1].InUse, kFalse);
         });
       },
       [](Session& s) {
         s.Key("N");
         s.Answer("1");
         s.Then([&s] { EXPECT_EQ(s.WaitsShowing(6, 62, "Line 1 has no moves"), 1); });
       }},
      {"PromotionPiece",
       [](Session& s) {
         // Brings a white pawn to a7 while the rook still holds a8. The knight's return to b8
         // gives the pawn a piece to capture, so it promotes there.
         s.Play({M("a2", "a4"), M("b7", "b5"), M("a4", "b5"), M("a7", "a6"), M("b5", "a6"), M("c8", "b7"),
                 M("a6", "a7"), M("c6", "b8")});
       },
       [](Session& s) {
         s.Drag(testing::Sq("a7"), testing::Sq("b8"), false);
         s.Answer("q");
         s.Then([&s] { EXPECT_EQ(s.state.Pos.Board[testing::Sq("b8")], Code("WQ")); });
       },
       false},
      {"ExitPromptAnsweredWithAnotherKey", nullptr,
       [](Session& s) {
         s.Key("X");
         s.Answer("a");
       }},
      {"HelpScreen", nullptr,
       [](Session& s) {
         s.Key("?");
         s.Answer("q");
       }},
      {"CommentEditorAskingForAName", nullptr,
       [](Session& s) {
         s.backend.Press(kPanelRest.x, kPanelRest.y, 2);
         Type(s, "GAME");
         s.Answer("\r");
         Type(s, "a note");
         // Control-Q, which closes the editor. The mouse button pressed at the start is released
         // only after it.
         s.Answer("\x11");
         s.backend.Release(kPanelRest.x, kPanelRest.y);
       }},
  };
  return cases;
}

TEST(PanelAfterDialogs, EveryDialogLeavesThePanelAsDrawPanelDrawsIt) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so no saved name or opened line carries over to the next.
    Session s;
    s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3"), M("b8", "c6")});
    if (c.before) c.before(s);
    std::vector<uint8_t> board;
    // Steps given to Then run in script order during Run. This one falls after the preparation and
    // before the dialog's first key, so the preparation's own moves don't count as changes.
    s.Then([&] { board = BoardPixels(s.platform.screen()); });
    c.dialog(s);
    bool checked = false;
    s.Then([&] {
      checked = true;
      // FreshPanel puts the screen back before returning, so the checks below still see what the
      // dialog left.
      const PanelPicture fresh = FreshPanel(s);
      EXPECT_EQ(Differences(PanelOf(s.platform.screen()), fresh), "");
      EXPECT_FALSE(s.platform.screen().CursorVisible()) << "a cursor left showing";
      if (c.board_kept) {
        EXPECT_TRUE(BoardPixels(s.platform.screen()) == board) << "the board's pixels changed";
      }
    });
    EXPECT_EQ(s.Run(), 0);
    // Guards against a script that ends before the step above, which would otherwise pass without
    // comparing anything.
    EXPECT_TRUE(checked);
  }
}

}  // namespace
}  // namespace gambitry
