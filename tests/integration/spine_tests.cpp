// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the title screen, the main loop, the exit prompt and restarts,
// driven as a user would on the headless machine.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "rules/board.h"
#include "shell/program.h"
#include "support/machine.h"
#include "support/recording_backend.h"

namespace gambitry {
namespace {

using testing::ScriptDrag;
using testing::ScriptPanelKey;
using testing::TempDir;
using testing::TextAt;

// The leading blanks count: the text is compared from column 20 over the whole length of this
// string.
const std::string kTitle = "    G A M B I T R Y   Chess Study Tool";
const std::string kAuthor = "By Halvecorn";

struct SpineRun : testing::RecordingMachine {
  // Runs the whole program on the steps queued beforehand, so a test must finish its script before
  // calling this.
  int Start(const std::string& command_line = "") { return RunProgram(state, command_line); }
  // Counts snapshots, and one counts only when both texts stand at their places in text mode.
  int TitleScreens() const {
    int n = 0;
    for (const auto& snap : backend.snapshots) {
      if (snap.mode == ScreenMode::Text && TextAt(snap, 12, 20, kTitle.size()) == kTitle &&
          TextAt(snap, 14, 31, kAuthor.size()) == kAuthor) {
        ++n;
      }
    }
    return n;
  }
};

TEST(Spine, TitleThenBoardThenExitWithN) {
  SpineRun run;
  bool checked_board = false;
  // This runs inside Start, once the script reaches it; the flag proves that it was reached, since
  // a skipped step would check nothing.
  run.backend.Call([&] {
    EXPECT_EQ(run.platform.screen().Mode(), ScreenMode::Graphics);
    EXPECT_TRUE(run.state.Pos.Board == OpeningPosition());
    EXPECT_TRUE(run.state.Pos.DisplayBoard == OpeningPosition());
    EXPECT_EQ(run.state.Pos.WhiteToMove, -1);
    checked_board = true;
  });
  ScriptPanelKey(run.backend, "X");
  run.backend.Key("N");

  EXPECT_EQ(run.Start(), 0);
  EXPECT_TRUE(checked_board);
  EXPECT_EQ(run.TitleScreens(), 1);
  EXPECT_EQ(run.platform.screen().Mode(), ScreenMode::Text);
  // The title stays for two seconds, as read on the rounded clock.
  EXPECT_GE(run.backend.slept, 1.0);
  EXPECT_LE(run.backend.slept, 2.5);
}

TEST(Spine, AnyOtherKeyAtTheExitPromptGoesOn) {
  SpineRun run;
  ScriptPanelKey(run.backend, "x");
  // Not N and not Y, so the game goes on; the second X with n below is what ends the run.
  run.backend.Key("q");
  run.backend.Call([&] {
    EXPECT_EQ(run.state.Run.ExitRequested, 0);
    // The prompt is blanked, and the panel is drawn again over it.
    EXPECT_EQ(testing::RowText(run.platform, 22, 62, 78), "KEYBRD FLOW CTRL ");
  });
  ScriptPanelKey(run.backend, "x");
  run.backend.Key("n");
  EXPECT_EQ(run.Start(), 0);
  EXPECT_EQ(run.TitleScreens(), 1);
}

TEST(Spine, YesRestartsAtTheTitleWithAnEmptyRecord) {
  SpineRun run;
  // Squares are rank times ten plus file: e2 is 25, e4 is 45.
  ScriptDrag(run.backend, 25, 45);  // e2-e4
  run.backend.Call([&] {
    EXPECT_EQ(run.state.Rec.NodeBuffer.NodeNum, 1);
    // Gives the restart a name to clear, as the move gives it a record.
    run.state.GameName = "STUDY.HBD";
  });
  ScriptPanelKey(run.backend, "X");
  run.backend.Key("y");
  run.backend.Call([&] {
    const RecordState& rec = run.state.Rec;
    EXPECT_EQ(rec.CurrentLine, 0);
    EXPECT_EQ(rec.HighLine, 0);
    EXPECT_EQ(rec.CurrentNode, 0);
    EXPECT_EQ(rec.NodeBuffer.NodeNum, 0);
    EXPECT_EQ(rec.NodeTable[0].NodeNum, 0);
    EXPECT_EQ(run.state.Pos.WhiteToMove, -1);
    EXPECT_EQ(run.state.GameName, "");
    EXPECT_TRUE(run.state.Pos.Board == OpeningPosition());
  });
  ScriptPanelKey(run.backend, "X");
  run.backend.Key("N");
  EXPECT_EQ(run.Start(), 0);
  EXPECT_EQ(run.TitleScreens(), 2);
  // A run that ended too early would leave steps of the script unread.
  EXPECT_EQ(run.backend.StepsLeft(), 0u);
}

TEST(Spine, CommandLineChoosesTheInspectionFormForTheWholeRun) {
  struct Case {
    const char* command_line;
    int16_t inspect;
  };
  // The number at the start decides, after any blanks: "7abc" gives 7 and so -1, "abc" gives 0.
  // Every nonzero number is stored as -1, not as itself.
  const Case cases[] = {{"", 0},   {"0", 0},   {"abc", 0},         {"  0 more", 0},
                        {"1", -1}, {"-1", -1}, {"2 and more", -1}, {"7abc", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    SpineRun run;
    // The restart comes before the first check, which shows that the choice outlives it.
    ScriptPanelKey(run.backend, "X");
    run.backend.Key("Y");
    run.backend.Call([&] { EXPECT_EQ(run.state.Run.InspectMode, c.inspect); });
    ScriptPanelKey(run.backend, "X");
    run.backend.Key("N");
    EXPECT_EQ(run.Start(c.command_line), 0);
    EXPECT_EQ(run.state.Run.InspectMode, c.inspect);
    // The text is kept as given, leading blanks included.
    EXPECT_EQ(run.state.Run.CommandLineText, c.command_line);
  }
}

TEST(Spine, ErrorsBeforeTheHandlerEndTheProgramWithAMessage) {
  TempDir dir;
  HeadlessBackend backend;
  Platform platform(backend, dir.path());
  ::testing::internal::CaptureStderr();
  try {
    // No handler has been installed on this platform, so the error leaves Raise as a ProgramEnd.
    platform.Raise(53);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_NE(end.Status(), 0);
  }
  // Reading the captured text also ends the capture, so it is done once, after the error.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("53"), std::string::npos);
}

}  // namespace
}  // namespace gambitry
