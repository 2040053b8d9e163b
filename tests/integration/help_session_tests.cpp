// SPDX-License-Identifier: GPL-3.0-or-later
// The help screen, the line information screen and the listing as a user
// reaches them from the panel of the running program.
#include <gtest/gtest.h>

#include <string>

#include "integration/session.h"

namespace gambitry {
namespace {

using testing::Frame;
using testing::Session;

// The array parameter accepts only a two-character literal plus its terminator. "e4" becomes rank
// 4, file 5; the characters are not range-checked.
constexpr int Sq(const char (&name)[3]) {
  return SquareAt(name[1] - '0', name[0] - 'a' + 1);
}

TEST(HelpSession, HelpFromThePanelPutsTheBoardBackPixelForPixel) {
  Session s;
  s.Drag(Sq("e2"), Sq("e4"));
  s.Drag(Sq("e7"), Sq("e5"));
  Frame before{};
  // The check after closing captures this frame by reference, so it must stay alive until Run has
  // played the script.
  s.NoteFrame(before);
  s.Key("?");
  s.Then([&] {
    EXPECT_EQ(s.platform.screen().Mode(), ScreenMode::Text);
    EXPECT_NE(s.Row(1, 1, 80).find("G A M B I T R Y"), std::string::npos);
  });
  // Scrolling first means closing has to restore the board from a help page other than the opening
  // one.
  s.Answer(kKeyDown);
  s.Answer("q");
  s.Then([&] {
    EXPECT_EQ(s.platform.screen().Mode(), ScreenMode::Graphics);
    EXPECT_TRUE(s.platform.screen().Bits() == before);
  });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

TEST(HelpSession, LineInfoFromThePanelListsTheOpenedLine) {
  Session s;
  s.Drag(Sq("e2"), Sq("e4"));
  s.Drag(Sq("e7"), Sq("e5"));
  s.Key(kKeyUp);  // opens line 1 after 1... e7-e5
  s.Key("I");
  s.Answer(" ");
  s.Then([&] {
    EXPECT_EQ(s.Row(4), " 0   -1   -1       ");
    EXPECT_EQ(s.Row(5), " 1    0    2       ");
  });
  // With both lines listed, one key brings up the closing prompt and the next leaves it.
  s.Answer(" ");
  s.Answer(" ");
  s.Then([&] { EXPECT_EQ(s.Row(1, 62, 74), "Curr Linenum:"); });
  EXPECT_EQ(s.Run(), 0);
}

TEST(HelpSession, ListingFromThePanelShowsThePlayedMoves) {
  Session s;
  s.Drag(Sq("d2"), Sq("d4"));
  s.Drag(Sq("g8"), Sq("f6"));
  s.Drag(Sq("c2"), Sq("c4"));
  s.Key("D");
  s.backend.Type("0\r");
  s.backend.Type("s\r");
  s.Answer(" ");  // after Black's move
  s.Then([&] {
    // Three half-moves give one full pair and a White move whose Black column stays blank, padded
    // to the panel's 19 columns.
    EXPECT_EQ(s.Row(4), "1.  D2-D4   G8-F6  ");
    EXPECT_EQ(s.Row(5), "2.  C2-C4          ");
    EXPECT_EQ(s.Row(6, 62, 78), "Any key continues");
  });
  s.Answer(" ");
  s.Then([&] { EXPECT_EQ(s.Row(1, 62, 74), "Curr Linenum:"); });
  s.ExpectScreenShowsBoard();
  EXPECT_EQ(s.Run(), 0);
}

}  // namespace
}  // namespace gambitry
