// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <vector>

#include "platform/platform.h"
#include "support/machine.h"

namespace gambitry {
namespace {

using testing::Machine;

class PlatformTest : public ::testing::Test {
 protected:
  Machine m;
  Platform& p = m.platform;
  HeadlessBackend& b = m.backend;
};

TEST_F(PlatformTest, CheckedFollowsTheHandler) {
  struct Case {
    const char* name;
    std::vector<int> results;  // what op returns, call by call (0 ends)
    std::vector<ErrorOutcome> outcomes;
    bool succeeded;
    bool ends;
    int calls;
  };
  using O = ErrorOutcome;
  const Case cases[] = {
      {"works at once", {0}, {}, true, false, 1},
      {"retry until it works", {53, 53, 0}, {O::Retry, O::Retry}, true, false, 3},
      {"continue skips it", {61, 0}, {O::Continue}, false, false, 1},
      {"retry then continue", {57, 57, 0}, {O::Retry, O::Continue}, false, false, 2},
      {"end", {68, 0}, {O::End}, false, true, 1},
  };
  for (const Case& c : cases) {
    std::vector<int> seen;
    size_t next_outcome = 0;
    p.InstallErrorHandler([&](int error) {
      seen.push_back(error);
      return next_outcome < c.outcomes.size() ? c.outcomes[next_outcome++] : O::Continue;
    });
    int calls = 0;
    auto op = [&] { return c.results[static_cast<size_t>(calls++)]; };
    if (c.ends) {
      try {
        p.Checked(op);
        ADD_FAILURE() << c.name << ": no ProgramEnd";
      } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.Status(), 1) << c.name;  // an error end
      }
    } else {
      EXPECT_EQ(p.Checked(op), c.succeeded) << c.name;
    }
    EXPECT_EQ(calls, c.calls) << c.name;
    EXPECT_EQ(seen.size(), c.outcomes.size()) << c.name;
    for (int e : seen) EXPECT_EQ(e, c.results[0]) << c.name;
  }
}

TEST_F(PlatformTest, WithoutAHandlerAFailureEndsTheProgram) {
  ::testing::internal::CaptureStderr();
  try {
    p.Checked([] { return 57; });
    ADD_FAILURE() << "no ProgramEnd";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Status(), 1);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "gambitry: error 57\n");
}

TEST_F(PlatformTest, RaiseAsksTheHandlerOnce) {
  for (ErrorOutcome outcome : {ErrorOutcome::Retry, ErrorOutcome::Continue}) {
    int asked = 0;
    p.InstallErrorHandler([&](int error) {
      EXPECT_EQ(error, 76);
      ++asked;
      return outcome;
    });
    p.Raise(76);
    EXPECT_EQ(asked, 1);
  }
  p.InstallErrorHandler([](int) { return ErrorOutcome::End; });
  EXPECT_THROW(p.Raise(5), ProgramEnd);
}

TEST_F(PlatformTest, ARefusedPutReachesTheHandlerAsError5) {
  std::vector<int> seen;
  p.InstallErrorHandler([&](int error) {
    seen.push_back(error);
    return ErrorOutcome::Continue;
  });
  p.GraphicsScreen();
  p.SetView(0, 0, 480, 199);
  const std::vector<uint8_t> block = {8, 0, 1, 0, 0xFF};
  p.PutImage(480, 0, block);
  EXPECT_EQ(seen, std::vector<int>{5});
  p.PutImage(472, 0, block);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(p.screen().Pixel(479, 0));
}

TEST_F(PlatformTest, WaitSecondsCountsRoundedClockReadings) {
  struct Case {
    const char* name;
    double start;  // clock at the call
    int32_t n;
    double least, most;  // virtual seconds waited
  };
  const Case cases[] = {
      {"zero returns at once", 36000.2, 0, 0, 0},
      {"negative returns at once", 36000.2, -5, 0, 0},
      {"just before a half second", 36000.49, 2, 1.0, 1.06},
      {"on a whole second", 36000.0, 2, 1.5, 1.56},
      {"just after a half second", 36000.51, 2, 1.99, 2.05},
      {"five seconds", 40000.3, 5, 4.2, 4.26},
      {"across midnight", 86399.8, 3, 2.7, 2.76},
  };
  for (const Case& c : cases) {
    HeadlessBackend backend;
    Platform platform(backend, m.dir.path());
    backend.now = c.start;
    platform.WaitSeconds(c.n);
    EXPECT_GE(backend.slept, c.least) << c.name;
    EXPECT_LE(backend.slept, c.most) << c.name;
  }
}

TEST_F(PlatformTest, KeysTypedDuringAWaitStayWaiting) {
  b.Key("q");  // would be delivered only by a waiting poll
  p.keys().Push("x");
  p.WaitSeconds(3);
  EXPECT_EQ(b.StepsLeft(), 1u);
  EXPECT_EQ(p.PollKey(), "x");
  EXPECT_EQ(p.PollKey(), "q");
  EXPECT_DOUBLE_EQ(p.Timer(), b.now);
}

// A timed wait and a key prompt read no pointer: the clicks made meanwhile
// are dropped when they end, the keys stay waiting, and the pointer is
// where it was last moved.
TEST_F(PlatformTest, ClicksDuringAWaitOrAPromptAreDroppedKeysStay) {
  for (const bool prompt : {false, true}) {
    SCOPED_TRACE(prompt ? "key prompt" : "timed wait");
    p.pointer().Buttons(1, 100, 50);
    p.pointer().Buttons(0, 120, 60);
    if (prompt) {
      b.Key("k");  // the prompt waits for it
      EXPECT_EQ(p.WaitKey(), "k");
    } else {
      p.keys().Push("k");
      p.WaitSeconds(3);
      EXPECT_EQ(p.PollKey(), "k");
    }
    EXPECT_FALSE(p.pointer().Pending());
    EXPECT_EQ(p.pointer().Live(), (PointerState{0, 120, 60}));
    p.keys().Clear();
    b.Key("z");  // the script goes on
    EXPECT_EQ(p.WaitKey(), "z");
  }
}

TEST_F(PlatformTest, ReadPointerTakesEveryScriptedState) {
  b.Press(30, 160);
  b.Move(30, 110);
  b.Release(30, 110);
  std::vector<PointerState> reads;
  for (int i = 0; i < 3; ++i) reads.push_back(p.ReadPointer());
  const std::vector<PointerState> want = {{1, 30, 160}, {1, 30, 110}, {0, 30, 110}};
  EXPECT_EQ(reads, want);
  EXPECT_EQ(p.ReadLastPress(), (PointerState{1, 30, 160}));
  // Nothing more: the live state, and once the script is used up the idle
  // polls end the run instead of hanging.
  b.idle_limit = 5;
  EXPECT_EQ(p.ReadPointer(), (PointerState{0, 30, 110}));
  EXPECT_THROW(
      {
        for (int i = 0; i < 10; ++i) p.ReadPointer();
      },
      ScriptExhausted);
}

TEST_F(PlatformTest, ADragDeliveredAtOnceStillGivesThreeReads) {
  b.AddStep({{ScriptEvent::Kind::Buttons, 1, 30, 160, {}, {}},
             {ScriptEvent::Kind::Motion, 0, 90, 110, {}, {}},
             {ScriptEvent::Kind::Buttons, 0, 90, 110, {}, {}}});
  EXPECT_EQ(p.ReadPointer(), (PointerState{1, 30, 160}));
  EXPECT_EQ(p.ReadPointer(), (PointerState{1, 90, 110}));
  EXPECT_EQ(p.ReadPointer(), (PointerState{0, 90, 110}));
}

TEST_F(PlatformTest, ScriptHelpersDragAndPanelKeys) {
  testing::ScriptDrag(b, 25, 45);
  testing::ScriptPanelKey(b, "s");
  const Pixel e2 = testing::CentreOf(25), e4 = testing::CentreOf(45);
  EXPECT_EQ(e2, (Pixel{270, 162}));
  EXPECT_EQ(e4, (Pixel{270, 112}));
  EXPECT_EQ(SquareUnder(e2.x, e2.y), 25);
  EXPECT_EQ(p.ReadPointer(), (PointerState{0, 270, 162}));  // comes to rest on the piece
  EXPECT_EQ(p.ReadPointer(), (PointerState{1, 270, 162}));
  EXPECT_EQ(p.ReadPointer(), (PointerState{1, 270, 112}));
  EXPECT_EQ(p.ReadPointer(), (PointerState{0, 270, 112}));
  EXPECT_EQ(p.ReadPointer(), (PointerState{0, 560, 190}));
  EXPECT_EQ(p.WaitKey(), "s");
}

TEST_F(PlatformTest, ReadTypedLineEchoesAndErases) {
  p.GraphicsScreen();
  p.Locate(4, 60);
  b.Type("ab");
  b.Key("\b");
  b.Key(kKeyUp);  // extended keys are not text
  b.Key("\x1b");
  b.Type("cd");
  b.Key("\r");
  EXPECT_EQ(p.ReadTypedLine("Name"), "acd");
  EXPECT_EQ(testing::RowText(p, 4, 60, 70), "Name? acd  ");
  EXPECT_EQ(p.CursorRow(), 5);
  EXPECT_EQ(p.CursorColumn(), 1);
  // Backspace on an empty line, and a line that wraps past column 80.
  p.Locate(10, 76);
  b.Key("\b");
  b.Type("12345");
  b.Key("\b");
  b.Key("\b");
  b.Key("\b");
  b.Key("\r");
  EXPECT_EQ(p.ReadTypedLine(""), "12");
  EXPECT_EQ(testing::RowText(p, 10, 76, 80), "? 12 ");
  EXPECT_EQ(testing::RowText(p, 11, 1, 2), "  ");
}

TEST_F(PlatformTest, PointerVisibilityAndMoves) {
  p.ShowPointer();
  EXPECT_TRUE(b.pointer_visible);
  p.HidePointer();
  EXPECT_FALSE(b.pointer_visible);
  p.ShowPointer();
  p.ResetPointer();
  EXPECT_FALSE(b.pointer_visible);
  EXPECT_FALSE(p.pointer().Visible());
  // Only the program's idea of the pointer moves, clamped to the screen.
  p.MovePointer(500, 300);
  EXPECT_EQ(p.ReadPointer(), (PointerState{0, 500, 199}));
  p.Beep();
  p.Beep();
  EXPECT_EQ(b.beeps, 2);
}

TEST_F(PlatformTest, PrinterFailuresGoThroughTheHandler) {
  std::vector<int> seen;
  p.InstallErrorHandler([&](int error) {
    seen.push_back(error);
    return ErrorOutcome::Retry;
  });
  b.printer.fail_with = 27;
  b.printer.fail_count = 2;
  p.PrinterPrint("line 3", false);
  p.PrinterTab(10);
  p.PrinterPrint("x", true);
  p.PrinterEndJob();
  EXPECT_EQ(seen, (std::vector<int>{27, 27}));
  EXPECT_EQ(b.printer.lines, std::vector<std::string>{"line 3   x"});
  EXPECT_EQ(b.printer.jobs, 1);
}

TEST_F(PlatformTest, TextServicesOfTheFacade) {
  p.TextScreen();
  p.SetTextColours(7, 0, 1);
  p.Locate(2, 5);
  p.PrintNumber(5);
  p.PrintNumber(-3);
  p.PrintLine("end");
  EXPECT_EQ(testing::RowText(p, 2, 5, 14), " 5 -3 end ");
  EXPECT_EQ(p.CursorRow(), 3);
  EXPECT_EQ(p.CharAt(2, 6), '5');
  p.ScrollText(1, 1, 24, 80, 1, true, 7);
  EXPECT_EQ(p.CharAt(1, 6), '5');
  std::vector<uint8_t> copy(kScreenCopyBytes);
  p.CaptureScreen(copy);
  EXPECT_EQ(copy[0] | (copy[1] << 8), 640);
  // PrintAt: the text from its cell, the cursor after it, shown or hidden
  // as it was.
  for (const int visible : {0, 1}) {
    p.Locate(1, 1, visible);
    p.PrintAt(7, 70, "abc");
    EXPECT_EQ(testing::RowText(p, 7, 69, 73), " abc ");
    EXPECT_EQ(p.CursorRow(), 7);
    EXPECT_EQ(p.CursorColumn(), 73);
    EXPECT_EQ(p.screen().CursorVisible(), visible == 1);
  }
}

TEST(HeadlessBackend, DeliversOneStepPerWaitingPump) {
  HeadlessBackend b;
  Screen screen;
  PointerQueue pointer;
  KeyBuffer keys;
  int calls = 0;
  b.Key("a");
  b.Call([&] { ++calls; });
  b.Move(10, 20);
  b.Pump(screen, pointer, keys, 0);  // not waiting: nothing
  EXPECT_FALSE(keys.Pending());
  b.Pump(screen, pointer, keys, 50);
  EXPECT_EQ(keys.Pop(), "a");
  // Input left waiting in either queue does not hold the script back.
  pointer.Motion(1, 1);
  keys.Push("held");
  b.Pump(screen, pointer, keys, 50);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pointer.Read(), (PointerState{0, 1, 1}));
  b.Pump(screen, pointer, keys, 50);
  EXPECT_EQ(pointer.Read(), (PointerState{0, 10, 20}));
  EXPECT_EQ(b.StepsLeft(), 0u);
  b.idle_limit = 2;
  b.Pump(screen, pointer, keys, 50);
  b.Pump(screen, pointer, keys, 50);
  EXPECT_THROW(b.Pump(screen, pointer, keys, 50), ScriptExhausted);
}

// The PC's keyboard buffer held fifteen keys: a key typed into a full
// buffer beeps and is lost, the fifteen come out in order.
TEST(HeadlessBackend, AFullKeyBufferBeepsAndDropsTheKey) {
  HeadlessBackend b;
  Screen screen;
  PointerQueue pointer;
  KeyBuffer keys;
  std::vector<ScriptEvent> flood;
  for (int i = 0; i < 3000; ++i) {
    ScriptEvent key;
    key.kind = ScriptEvent::Kind::Key;
    key.key = std::string(1, static_cast<char>('a' + i % 26));
    flood.push_back(key);
  }
  b.AddStep(flood);
  b.Pump(screen, pointer, keys, 50);
  EXPECT_EQ(b.beeps, 3000 - 15);
  std::string kept;
  while (keys.Pending()) kept += keys.Pop();
  EXPECT_EQ(kept, "abcdefghijklmno");
  // Room again once read.
  EXPECT_TRUE(keys.Push("z"));
}

TEST_F(PlatformTest, AKeyWaitWithPointerInputLeftOverEndsWhenTheScriptDoes) {
  b.Move(5, 5);
  b.Move(6, 6);
  b.idle_limit = 10;
  EXPECT_THROW(p.WaitKey(), ScriptExhausted);
}

// Notes how long each pump was allowed to block.
class WaitNotingBackend : public HeadlessBackend {
 public:
  void Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) override {
    waits.push_back(wait_ms);
    HeadlessBackend::Pump(screen, pointer, keys, wait_ms);
  }
  std::vector<int> waits;
};

TEST(PlatformIdle, InputLeftInTheOtherQueueNeverKeepsAPollFromSleeping) {
  testing::TempDir dir;
  WaitNotingBackend b;
  Platform p(b, dir.path());
  b.idle_limit = 1000;
  // A key typed over the board waits for the panel: pointer reads go on
  // sleeping while it waits.
  p.keys().Push("a");
  for (int i = 0; i < 3; ++i) p.ReadPointer();
  EXPECT_EQ(b.waits, (std::vector<int>{500, 500, 500}));
  // A pointer move during a key prompt waits for later: the prompt sleeps
  // (after one look, as the last pointer read may have left a state behind).
  p.keys().Clear();
  p.pointer().Motion(300, 100);
  p.pointer().Buttons(1, 310, 100);
  p.ReadPointer();
  p.pointer().Motion(320, 100);
  b.Key("y");
  b.Key("z");
  b.waits.clear();
  EXPECT_EQ(p.WaitKey(), "y");
  EXPECT_EQ(p.WaitKey(), "z");
  EXPECT_EQ(b.waits, (std::vector<int>{0, 500, 500}));
  // A loop that reads both in turn (the panel) takes a waiting key at once.
  // What is left over (the prompt dropped the clicks; the live state
  // moved on).
  do p.ReadPointer();
  while (p.pointer().Pending());
  EXPECT_EQ(p.PollKey(), "");
  p.keys().Push("b");
  b.waits.clear();
  p.ReadPointer();
  EXPECT_EQ(b.waits, std::vector<int>{0});
  EXPECT_EQ(p.PollKey(), "b");
}

TEST(HeadlessBackend, MotionKeepsTheButtonsHeld) {
  HeadlessBackend b;
  Screen screen;
  PointerQueue pointer;
  KeyBuffer keys;
  b.Press(5, 5, 2);
  b.Move(50, 60);
  b.Pump(screen, pointer, keys, 50);
  EXPECT_EQ(pointer.Read(), (PointerState{2, 5, 5}));
  b.Pump(screen, pointer, keys, 50);
  EXPECT_EQ(pointer.Read(), (PointerState{2, 50, 60}));
}

TEST(HeadlessBackend, SleepAdvancesBothClocksAndWrapsAtMidnight) {
  HeadlessBackend b;
  EXPECT_DOUBLE_EQ(b.SecondsSinceMidnight(), 36000.0);
  b.now = 86399.5;
  const double mono = b.MonotonicSeconds();
  b.Sleep(1.0);
  EXPECT_DOUBLE_EQ(b.SecondsSinceMidnight(), 0.5);
  EXPECT_DOUBLE_EQ(b.MonotonicSeconds(), mono + 1.0);
  EXPECT_DOUBLE_EQ(b.slept, 1.0);
  b.Sleep(-3);
  EXPECT_DOUBLE_EQ(b.slept, 1.0);
}

TEST(Machine, FilesLiveInAFreshTemporaryDirectory) {
  std::filesystem::path where;
  {
    testing::Machine m;
    where = m.dir.path();
    EXPECT_TRUE(std::filesystem::is_directory(where));
    EXPECT_EQ(m.platform.files().Root(), where);
    EXPECT_EQ(&m.state.P, &m.platform);
    int h = 0;
    ASSERT_EQ(m.platform.files().OpenRandom("x.dat", 2, h), 0);
    EXPECT_TRUE(std::filesystem::exists(where / "x.dat"));
  }
  EXPECT_FALSE(std::filesystem::exists(where));
}

TEST(Platform, DataDirectoriesComeFromTheVariableThenBesideTheProgramThenTheConfiguredOne) {
  std::optional<std::string> old;
  if (const char* v = std::getenv("GAMBITRY_DATA_DIR")) old = v;
  setenv("GAMBITRY_DATA_DIR", "/somewhere/data", 1);
  HeadlessBackend b;
  testing::TempDir dir;
  Platform p(b, dir.path());
  if (old) {
    setenv("GAMBITRY_DATA_DIR", old->c_str(), 1);
  } else {
    unsetenv("GAMBITRY_DATA_DIR");
  }
  const auto& dirs = p.files().DataDirectories;
  ASSERT_GE(dirs.size(), 4u);
  EXPECT_EQ(dirs[0], "/somewhere/data");
  // An install found from the running program, whatever prefix it was given.
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(dirs[1], (bin / ".." / "share" / "gambitry").lexically_normal());
  EXPECT_EQ(dirs[2], (bin / ".." / "data").lexically_normal());  // the build tree
  EXPECT_TRUE(dirs.back().is_absolute());
  EXPECT_EQ(dirs.back().filename(), "gambitry");  // the installed data
}

}  // namespace
}  // namespace gambitry
