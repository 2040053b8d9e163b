// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks and drags made while a prompt, a message box or a timed wait is on
// screen are dropped, not played once it ends; typed keys still wait.
#include <gtest/gtest.h>

#include "session.h"

namespace gambitry {
namespace {

using testing::M;
using testing::PanelRow;
using testing::Session;
using testing::Sq;

// A click on the "?" band while the exit prompt waits: once the prompt is
// answered (neither Y nor N, so play goes on), no help screen opens.
TEST(InputDuringWaits, AClickDuringTheExitPromptIsNotPlayedAfterIt) {
  Session u;
  u.Key("X");
  u.Click(620, 50);  // the "?" band
  u.Answer("a");
  u.Then([&] {
    EXPECT_EQ(u.platform.screen().Mode(), ScreenMode::Graphics) << "the help screen opened";
    EXPECT_EQ(u.Row(21), PanelRow("Exit Program:", 78, "X"));
  });
  u.Play({M("e2", "e4")});  // play goes on as before
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(u.state.Rec.NodeTable[0].ToSquare, Sq("e4"));
}

// A drag made during the three seconds of destination marks is not played
// afterwards; the next drag is.
TEST(InputDuringWaits, ADragDuringTheDestinationMarksIsDropped) {
  Session u;
  u.Play({M("e2", "e4")});
  u.Then([&] {
    u.backend.during_wait = [&] {
      PointerQueue& q = u.platform.pointer();
      const Pixel a = testing::CentreOf(Sq("e7"));
      const Pixel z = testing::CentreOf(Sq("e5"));
      q.Motion(a.x, a.y);
      q.Buttons(1, a.x, a.y);
      q.Motion(z.x, z.y);
      q.Buttons(0, z.x, z.y);
    };
  });
  u.Drag(Sq("b8"), Sq("b6"));  // refused: a6 and c6 are marked
  u.Then([&] {
    EXPECT_FALSE(u.backend.during_wait) << "no timed wait came";
    EXPECT_EQ(u.state.Rec.NodeBuffer.NodeNum, 1);
    EXPECT_EQ(u.state.Pos.Board[Sq("e7")], Code("BP"));
    EXPECT_EQ(u.state.Pos.Board[Sq("e5")], kEmpty);
  });
  u.ExpectScreenShowsBoard();
  u.Play({M("e7", "e5")});
  u.Then([&] { EXPECT_EQ(u.state.Rec.NodeBuffer.NodeNum, 2); });
  u.ExpectScreenShowsBoard();
  EXPECT_EQ(u.Run(), 0);
}

}  // namespace
}  // namespace gambitry
