// SPDX-License-Identifier: GPL-3.0-or-later
// The central error handler: every row of its table, the message box and
// its exact restore of the screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/errors.h"
#include "shell/message_box.h"
#include "support/machine.h"
#include "support/recording_backend.h"
#include "support/shell_rig.h"

namespace gambitry {
namespace {

using testing::TextAt;

using Rig = testing::ShellRig;

enum class Shows { Nothing, Box, TextScreen };
enum class Ends { Retry, Continue, Program };

struct Case {
  int error;
  const char* message;
  Shows shows;
  std::string key;  // typed while the message shows ("" for none)
  Ends ends;
  int16_t FileErrorFlags::*flag;
};

const Case kCases[] = {
    {5, "", Shows::Nothing, "", Ends::Continue, nullptr},
    {7, "You are out of memory - exiting program.", Shows::TextScreen, "", Ends::Program, nullptr},
    {14, "You are out of string space - exiting program.", Shows::TextScreen, "", Ends::Program, nullptr},
    {24, "Device Timeout - power up device, put it on line, etc.  Press 'X' to exit program", Shows::Box, "a",
     Ends::Retry, nullptr},
    {24, "Device Timeout - power up device, put it on line, etc.  Press 'X' to exit program", Shows::Box, "x",
     Ends::Program, nullptr},
    {25, "Device Fault...", Shows::Box, "z", Ends::Retry, nullptr},
    {27, "Printer Out Of Paper.", Shows::Box, " ", Ends::Retry, nullptr},
    {52, "Bad File Name", Shows::Box, "", Ends::Continue, nullptr},
    {53, "File not found", Shows::Box, "", Ends::Continue, &FileErrorFlags::FileNotFound},
    {57, "Device I/O error", Shows::Box, "", Ends::Retry, nullptr},
    {61, "DISK FULL...", Shows::Box, "", Ends::Continue, &FileErrorFlags::DiskFull},
    {64, "Bad File Name", Shows::Box, "", Ends::Continue, &FileErrorFlags::BadFileName},
    {68, "Device Unavailable...Press 'X' to exit program", Shows::Box, "q", Ends::Continue,
     &FileErrorFlags::DeviceUnavailable},
    {68, "Device Unavailable...Press 'X' to exit program", Shows::Box, "X", Ends::Program, nullptr},
    {71, "Disk not ready...", Shows::Box, "\r", Ends::Retry, nullptr},
    {72, "DISK MEDIA ERROR - Exiting Program.", Shows::Box, "", Ends::Program, nullptr},
    {75, "", Shows::Nothing, "", Ends::Continue, &FileErrorFlags::FileAccessError},
    {76, "Path Not Found...", Shows::Box, "k", Ends::Continue, &FileErrorFlags::PathNotFound},
    {99, "", Shows::Nothing, "", Ends::Program, nullptr},
};

int16_t FlagCount(const FileErrorFlags& f) {
  return static_cast<int16_t>((f.FileNotFound != 0) + (f.BadFileName != 0) + (f.DeviceUnavailable != 0) +
                              (f.FileAccessError != 0) + (f.PathNotFound != 0) + (f.DiskFull != 0));
}

TEST(ErrorHandler, EveryRowShowsItsMessageAndEndsAsItsTableSays) {
  for (const Case& c : kCases) {
    SCOPED_TRACE("error " + std::to_string(c.error) + " key '" + c.key + "'");
    Rig rig;
    if (!c.key.empty()) rig.backend.Key(c.key);
    std::optional<ErrorOutcome> outcome;
    bool ended = false;
    try {
      outcome = HandleError(rig.state, c.error);
    } catch (const ProgramEnd& end) {
      ended = true;
      EXPECT_EQ(end.Status(), 1);  // an error end
    }
    EXPECT_EQ(ended, c.ends == Ends::Program);
    if (c.ends == Ends::Retry) {
      EXPECT_EQ(outcome, ErrorOutcome::Retry);
    }
    if (c.ends == Ends::Continue) {
      EXPECT_EQ(outcome, ErrorOutcome::Continue);
    }

    const std::string message = c.message;
    const auto& snaps = rig.backend.snapshots;
    bool shown = false;
    for (const auto& snap : snaps) {
      // A long message runs on into the next row.
      const std::string from_row_12 = snap.rows[11].substr(19) + snap.rows[12];
      if (snap.mode == ScreenMode::Text && from_row_12.compare(0, message.size(), message) == 0) {
        shown = true;
        if (c.shows == Shows::Box) {
          EXPECT_EQ(snap.foreground, 1);
          EXPECT_EQ(snap.background, 7);
          EXPECT_EQ(snap.border, 4);
        }
      }
    }
    EXPECT_EQ(shown, c.shows != Shows::Nothing);
    if (c.shows == Shows::Nothing) {
      EXPECT_TRUE(snaps.empty());
    }
    if (c.shows == Shows::TextScreen) {
      EXPECT_EQ(rig.platform.screen().Mode(), ScreenMode::Text);
    }

    if (c.flag != nullptr) {
      EXPECT_EQ(rig.state.Errors.*(c.flag), -1);
      EXPECT_EQ(FlagCount(rig.state.Errors), 1);
    } else {
      EXPECT_EQ(FlagCount(rig.state.Errors), 0);
    }
    EXPECT_EQ(rig.backend.StepsLeft(), 0u) << "the key was not waited for";
  }
}

TEST(ErrorHandler, WaitsOfTheTableLastFiveSecondsEach) {
  struct Wait {
    int error;
    double at_least;  // virtual seconds slept; each five-second wait lasts 4..5 s
  };
  for (const Wait& w : {Wait{53, 4.0}, Wait{64, 8.0}, Wait{57, 8.0}}) {
    Rig rig;
    (void)HandleError(rig.state, w.error);
    EXPECT_GE(rig.backend.slept, w.at_least) << w.error;
    EXPECT_LE(rig.backend.slept, w.at_least + 2.5) << w.error;
  }
}

// A box that waits for a key says which keys go on, and is still up, with
// its message and that hint, when its five seconds are over and the key
// has not come yet: the user never waits on a screen that asks nothing.
TEST(ErrorHandler, ABoxThatWaitsForAKeySaysWhichKeyGoesOn) {
  struct KeyCase {
    int error;
    const char* message;  // its start
    int hint_row;         // the message of 24 runs on into row 13
    const char* hint;
  };
  const KeyCase cases[] = {
      {24, "Device Timeout", 15, "Any other key tries again"},
      {25, "Device Fault...", 14, "Press any key to try again"},
      {27, "Printer Out Of Paper.", 14, "Press any key to try again"},
      {68, "Device Unavailable...Press 'X' to exit program", 14, "Any other key goes on without printing"},
      {71, "Disk not ready...", 14, "Press any key to try again"},
      {76, "Path Not Found...", 14, "Press any key to go on"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.error);
    Rig rig;
    bool looked = false;
    // Scripted input comes only when the program waits for input: here,
    // once the box's five seconds are over.
    rig.backend.Call([&] {
      looked = true;
      EXPECT_GE(rig.backend.slept, 4.0);
      const Screen& screen = rig.platform.screen();
      EXPECT_EQ(screen.Mode(), ScreenMode::Text);
      const std::string message = c.message;
      EXPECT_EQ(screen.RowText(12).substr(19, message.size()), message);
      const std::string hint = c.hint;
      EXPECT_EQ(screen.RowText(c.hint_row).substr(19, hint.size()), hint);
    });
    rig.backend.Key("k");
    const auto board = rig.platform.screen().Bits();
    EXPECT_NE(HandleError(rig.state, c.error), ErrorOutcome::End);
    EXPECT_TRUE(looked);
    EXPECT_EQ(rig.platform.screen().Mode(), ScreenMode::Graphics);
    EXPECT_TRUE(rig.platform.screen().Bits() == board) << "the board is back after the key";
    EXPECT_EQ(rig.backend.StepsLeft(), 0u);
  }
}

TEST(ErrorHandler, RetriedOperationRepeatsItsMessageUntilTheDeviceWorks) {
  Rig rig;
  int calls = 0;
  rig.backend.Key("a");
  rig.backend.Key("b");
  const bool ok = rig.platform.Checked([&] { return ++calls < 3 ? 27 : 0; });
  EXPECT_TRUE(ok);
  EXPECT_EQ(calls, 3);
  int boxes = 0;
  for (const auto& snap : rig.backend.snapshots) {
    if (TextAt(snap, 12, 20, 21) == "Printer Out Of Paper.") ++boxes;
  }
  EXPECT_EQ(boxes, 2);
}

// A device that keeps failing with error 57 (a link loop, any unmapped
// host failure): the third failure in a row shows the message once more and
// gives the operation up; fewer failures still retry until it works.
TEST(ErrorHandler, AnIoErrorThatPersistsIsGivenUpAfterThreeFailures) {
  struct IoCase {
    int failures;  // before the device works again
    bool ok;
    int calls;
    int boxes;
  };
  for (const IoCase& c : {IoCase{2, true, 3, 2}, IoCase{10, false, 3, 3}}) {
    SCOPED_TRACE(c.failures);
    Rig rig;
    int calls = 0;
    const bool ok = rig.platform.Checked([&] { return ++calls <= c.failures ? 57 : 0; });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(calls, c.calls);
    int boxes = 0;
    for (const auto& snap : rig.backend.snapshots) {
      if (TextAt(snap, 12, 20, 16) == "Device I/O error") ++boxes;
    }
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(FlagCount(rig.state.Errors), 0);
  }
  // Another error between two I/O errors starts the count again.
  Rig rig;
  int calls = 0;
  const int errors[] = {57, 57, 27, 57, 57, 0};
  rig.backend.Key("a");
  EXPECT_TRUE(rig.platform.Checked([&] { return errors[calls++]; }));
  EXPECT_EQ(calls, 6);
}

TEST(ErrorHandler, ContinuedOperationHasNoEffectAndReportsFalse) {
  Rig rig;
  EXPECT_FALSE(rig.platform.Checked([] { return 53; }));
  EXPECT_EQ(rig.state.Errors.FileNotFound, -1);
}

TEST(MessageBox, PutsTheGraphicsScreenBackExactly) {
  Rig rig;
  Platform& p = rig.platform;
  for (int x = 0; x < 640; x += 3) p.screen().SetPixel(x, (x * 7) % 200, true);
  p.Locate(5, 62);
  p.Print("Help:");
  const auto bits = p.screen().Bits();
  const std::string row5 = p.screen().RowText(5);
  p.HidePointer();
  p.ShowPointer();
  const bool visible = p.pointer().Visible();

  ShowMessageBox(rig.state, "Game record is full");

  ASSERT_EQ(rig.backend.snapshots.size(), 1u);
  EXPECT_EQ(TextAt(rig.backend.snapshots[0], 12, 20, 19), "Game record is full");
  EXPECT_EQ(p.screen().Mode(), ScreenMode::Graphics);
  EXPECT_TRUE(p.screen().Bits() == bits);
  EXPECT_EQ(p.screen().RowText(5), row5);
  EXPECT_EQ(p.pointer().Visible(), visible);
  // The board view is set again: a put right of it is refused.
  EXPECT_EQ(p.screen().PutXor(481, 0, std::vector<uint8_t>{8, 0, 1, 0, 0xFF}), 5);
}

TEST(MessageBox, LeavesTheTextColoursAsTheyWere) {
  Rig rig;
  Platform& p = rig.platform;
  ShowMessageBox(rig.state, "File not found");
  EXPECT_EQ(p.screen().Foreground(), 7);
  EXPECT_EQ(p.screen().Background(), 0);
  EXPECT_EQ(p.screen().Border(), 0);
  // The help screen opened afterwards is light grey on black, not the box's.
  p.TextScreen();
  EXPECT_EQ(p.screen().AttributeAt(1, 1), 0x07);
  EXPECT_EQ(p.screen().AttributeAt(25, 80), 0x07);
}

TEST(MessageBox, OnTheTextScreenShowsTheMessageAndPlayGoesOn) {
  Rig rig;
  Platform& p = rig.platform;
  p.TextScreen();
  p.Locate(3, 1);
  p.Print("Help text row three");
  const std::string row3 = p.screen().RowText(3);

  const ErrorOutcome outcome = HandleError(rig.state, 53);

  EXPECT_EQ(outcome, ErrorOutcome::Continue);
  ASSERT_FALSE(rig.backend.snapshots.empty());
  EXPECT_EQ(TextAt(rig.backend.snapshots[0], 12, 20, 14), "File not found");
  EXPECT_EQ(p.screen().Mode(), ScreenMode::Text);
  EXPECT_EQ(p.screen().RowText(3), row3);
  EXPECT_EQ(rig.state.Errors.FileNotFound, -1);
}

}  // namespace
}  // namespace gambitry
