// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "platform/pointer.h"

namespace gambitry {
namespace {

std::vector<PointerState> ReadAll(PointerQueue& q) {
  std::vector<PointerState> out;
  while (q.Pending()) out.push_back(q.Read());
  return out;
}

TEST(PointerQueue, AFastDragReachesTheProgramAsThreeReads) {
  PointerQueue q;
  q.Motion(30, 160);  // onto e2's square
  (void)q.Read();
  q.Buttons(1, 270, 162);  // press on e2
  q.Motion(300, 120);
  q.Motion(270, 112);      // reaches e4
  q.Buttons(0, 270, 112);  // release there, all before the program looks
  const auto reads = ReadAll(q);
  const std::vector<PointerState> want = {{1, 270, 162}, {1, 270, 112}, {0, 270, 112}};
  EXPECT_EQ(reads, want);
  // Nothing queued: the live state.
  EXPECT_EQ(q.Read(), (PointerState{0, 270, 112}));
}

TEST(PointerQueue, ConsecutiveMotionsCoalesceButTransitionsDoNot) {
  struct Step {
    enum { Move, Buttons } kind;
    int buttons, x, y;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<PointerState> reads;
  };
  const Case cases[] = {
      {"motions only", {{Step::Move, 0, 1, 1}, {Step::Move, 0, 2, 2}, {Step::Move, 0, 3, 3}}, {{0, 3, 3}}},
      {"press then motions",
       {{Step::Buttons, 1, 5, 5}, {Step::Move, 0, 6, 6}, {Step::Move, 0, 7, 7}},
       {{1, 5, 5}, {1, 7, 7}}},
      {"click in place", {{Step::Buttons, 1, 5, 5}, {Step::Buttons, 0, 5, 5}}, {{1, 5, 5}, {0, 5, 5}}},
      {"two clicks",
       {{Step::Buttons, 1, 5, 5},
        {Step::Buttons, 0, 5, 5},
        {Step::Buttons, 1, 9, 9},
        {Step::Buttons, 0, 9, 9}},
       {{1, 5, 5}, {0, 5, 5}, {1, 9, 9}, {0, 9, 9}}},
      {"right button while left held",
       {{Step::Buttons, 1, 5, 5}, {Step::Buttons, 3, 5, 5}, {Step::Buttons, 2, 6, 6}},
       {{1, 5, 5}, {3, 5, 5}, {2, 6, 6}}},
      {"same buttons again is a motion",
       {{Step::Buttons, 1, 5, 5}, {Step::Move, 0, 6, 6}, {Step::Buttons, 1, 8, 8}},
       {{1, 5, 5}, {1, 8, 8}}},
      {"positions clamp to the screen",
       {{Step::Buttons, 1, -4, 900}, {Step::Move, 0, 700, -1}},
       {{1, 0, 199}, {1, 639, 0}}},
      {"motion to the same place is nothing", {{Step::Move, 0, 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    PointerQueue q;
    for (const Step& s : c.steps) {
      if (s.kind == Step::Move) {
        q.Motion(s.x, s.y);
      } else {
        q.Buttons(s.buttons, s.x, s.y);
      }
    }
    EXPECT_EQ(ReadAll(q), c.reads) << c.name;
  }
}

TEST(PointerQueue, AMotionAfterAReadStartsANewEntry) {
  PointerQueue q;
  q.Buttons(1, 10, 10);
  q.Motion(20, 20);
  EXPECT_EQ(q.Read(), (PointerState{1, 10, 10}));
  q.Motion(30, 30);  // the queued motion is not yet read: coalesces
  EXPECT_EQ(q.Read(), (PointerState{1, 30, 30}));
  EXPECT_FALSE(q.Pending());
  q.Motion(40, 40);
  EXPECT_TRUE(q.Pending());
  EXPECT_EQ(q.Read(), (PointerState{1, 40, 40}));
}

TEST(PointerQueue, LastPressIsTheLastLeftPressHandedOut) {
  PointerQueue q;
  EXPECT_EQ(q.LastPress(), PointerState{});
  q.Buttons(1, 100, 50);
  q.Buttons(0, 100, 50);
  q.Buttons(1, 200, 60);
  EXPECT_EQ(q.LastPress(), PointerState{});  // not read yet
  (void)q.Read();
  EXPECT_EQ(q.LastPress(), (PointerState{1, 100, 50}));
  (void)q.Read();
  (void)q.Read();
  EXPECT_EQ(q.LastPress(), (PointerState{1, 200, 60}));
  q.Motion(300, 70);  // dragging does not move the press
  (void)q.Read();
  EXPECT_EQ(q.LastPress().x, 200);
  q.Buttons(0, 300, 70);
  q.Buttons(2, 310, 70);  // the right button is not a left press
  (void)q.Read();
  (void)q.Read();
  EXPECT_EQ(q.LastPress(), (PointerState{1, 200, 60}));
  q.Buttons(3, 320, 70);  // left goes down while right is held: a press
  (void)q.Read();
  EXPECT_EQ(q.LastPress(), (PointerState{3, 320, 70}));
}

TEST(PointerQueue, ShowHideCountAndReset) {
  PointerQueue q;
  EXPECT_FALSE(q.Visible());
  q.Show();
  EXPECT_TRUE(q.Visible());
  q.Show();  // never above 0
  q.Hide();
  EXPECT_FALSE(q.Visible());
  q.Hide();
  q.Show();
  EXPECT_FALSE(q.Visible());  // two hides need two shows
  q.Show();
  EXPECT_TRUE(q.Visible());

  q.Buttons(1, 40, 40);
  q.Reset();
  EXPECT_FALSE(q.Visible());
  EXPECT_TRUE(q.Pending());  // queued input survives a reset
  EXPECT_EQ(q.Read(), (PointerState{1, 40, 40}));
  EXPECT_EQ(q.Live(), (PointerState{1, 40, 40}));
}

TEST(PointerQueue, MoveToSetsThePosition) {
  PointerQueue q;
  q.MoveTo(560, 190);
  EXPECT_EQ(q.Live(), (PointerState{0, 560, 190}));
  EXPECT_EQ(q.Read(), (PointerState{0, 560, 190}));
  q.MoveTo(9999, 9999);
  EXPECT_EQ(q.Read(), (PointerState{0, 639, 199}));
}

// The end of a wait that read no pointer: what was clicked or dragged
// meanwhile is dropped, the pointer stays where it is, and a button pressed
// during the wait starts nothing until it is released and pressed again.
// A button held since before the wait (a drag paused by the marks) stays.
TEST(PointerQueue, DroppedTransitionsAreNotPlayedAfterAWait) {
  struct Case {
    const char* name;
    int held_before;                          // buttons the program last read
    std::vector<std::pair<int, int>> during;  // (buttons, x) transitions during the wait, y 100
    std::vector<PointerState> after;          // reads after the wait, with a release and a press at x 400
  };
  const Case cases[] = {
      {"a click during the wait", 0, {{1, 300}, {0, 310}}, {{0, 310, 100}, {1, 400, 100}}},
      {"a drag still held at the end",
       0,
       {{1, 300}, {1, 350}},
       {{0, 350, 100}, {0, 400, 100}, {1, 400, 100}}},
      {"the right button pressed and held", 0, {{2, 300}}, {{0, 300, 100}, {0, 400, 100}, {1, 400, 100}}},
      {"a drag held through the wait", 1, {{1, 350}}, {{1, 350, 100}, {0, 400, 100}, {1, 400, 100}}},
      {"a held button released during the wait", 1, {{0, 320}}, {{0, 320, 100}, {1, 400, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerQueue q;
    q.Buttons(c.held_before, 200, 100);
    (void)q.Read();
    int buttons = c.held_before;
    for (const auto& [b, x] : c.during) {
      q.Buttons(b, x, 100);
      buttons = b;
    }
    q.DropTransitions();
    EXPECT_FALSE(q.Pending());
    std::vector<PointerState> reads = {q.Read()};
    if (buttons != 0) {
      q.Buttons(0, 400, 100);  // the release after the wait
      reads.push_back(q.Read());
    }
    q.Buttons(1, 400, 100);  // and a fresh press
    reads.push_back(q.Read());
    EXPECT_EQ(reads, c.after);
  }
}

}  // namespace
}  // namespace gambitry
