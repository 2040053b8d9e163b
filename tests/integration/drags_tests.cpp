// SPDX-License-Identifier: GPL-3.0-or-later
// A piece held with the mouse: nothing else acts until it is let go, a
// release off the squares puts it back, a refused drop leaves nothing
// behind, and its destinations are marked once per entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/session.h"
#include "platform/keyboard.h"

namespace gambitry {
namespace {

using testing::CentreOf;
using testing::DifferingSquares;
using testing::Frame;
using testing::kPanelRest;
using testing::M;
using testing::Session;
using testing::Sq;

// Rests on from, presses there, passes through every pixel of path with the
// button held and lets go at the last one.
void DragThrough(Session& s, int from, const std::vector<Pixel>& path) {
  const Pixel a = CentreOf(from);
  s.backend.Move(a.x, a.y);
  s.backend.Press(a.x, a.y);
  for (const Pixel& p : path) s.backend.Move(p.x, p.y);
  s.backend.Release(path.back().x, path.back().y);
  s.Check();
}

// The destination marks shown during the waits since frames was cleared:
// one entry per marking, the squares it changed against start.
std::vector<std::vector<int>> Markings(const Session& s, const Frame& start) {
  std::vector<std::vector<int>> out;
  for (const Frame& f : s.backend.frames) {
    std::vector<int> changed = DifferingSquares(start, f);
    if (!changed.empty()) out.push_back(std::move(changed));
  }
  return out;
}

void ExpectUntouched(Session& s, const Frame& start) {
  s.Then([&s, &start] {
    EXPECT_TRUE(s.state.Pos.Board == OpeningPosition());
    EXPECT_TRUE(s.state.Pos.DisplayBoard == OpeningPosition()) << "every cell, the border too";
    EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 0);
    EXPECT_EQ(s.state.Pos.WhiteToMove, kTrue);
    EXPECT_EQ(DifferingSquares(start, s.platform.screen().Bits()), std::vector<int>{});
  });
}

// After 1.e4 e5 2.Nf3, a new line with 2...Nc6: the knight from b1 to c3
// crosses a pointer band of the panel on the way and lands in that line.
TEST(Drags, PanelBandsDoNothingWhileAPieceIsHeld) {
  const std::vector<std::pair<std::string, Pixel>> bands = {
      {"Dcrmnt Linenum", {620, 82}},
      {"Incrmnt Linenum", {620, 67}},
      {"Exit Program", {620, 160}},
      {"Line Info", {620, 145}},
  };
  for (const auto& [name, band] : bands) {
    SCOPED_TRACE(name);
    Session s;
    s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3")});
    s.Key(std::string(kKeyUp));
    s.Play({M("b8", "c6")});
    const Pixel b1 = CentreOf(Sq("b1"));
    const Pixel c3 = CentreOf(Sq("c3"));
    s.backend.Move(b1.x, b1.y);
    s.backend.Press(b1.x, b1.y);
    s.backend.Move(band.x, band.y);
    s.Then([&] {
      EXPECT_EQ(s.state.Rec.CurrentLine, 1);
      EXPECT_EQ(s.state.Rec.HighLine, 1);
      EXPECT_EQ(s.state.Run.ExitRequested, kFalse);
      EXPECT_EQ(s.Row(19), testing::PanelRow("Line Info:", 78, "I")) << "the panel as it was";
    });
    s.backend.Move(c3.x, c3.y);
    s.backend.Release(c3.x, c3.y);
    s.Check();
    s.Then([&] {
      const RecordState& rec = s.state.Rec;
      EXPECT_EQ(rec.CurrentLine, 1);
      EXPECT_EQ(rec.HighLine, 1);
      EXPECT_EQ(rec.NodeBuffer.NodeNum, 5);
      ASSERT_NE(rec.CurrentNode, NoNode);
      const NodeRecord& node = rec.NodeTable[static_cast<size_t>(rec.CurrentNode)];
      EXPECT_EQ(node.LineNum, 1);
      EXPECT_EQ(node.FromSquare, Sq("b1"));
      EXPECT_EQ(node.ToSquare, Sq("c3"));
      EXPECT_EQ(s.state.Pos.Board[Sq("c3")], Code("WN"));
      EXPECT_EQ(s.state.Pos.Board[Sq("c6")], Code("BN"));
      EXPECT_EQ(s.state.Pos.Board[Sq("e7")], kEmpty) << "line 1's position, not line 0's start";
    });
    s.ExpectScreenShowsBoard();
    EXPECT_EQ(s.Run(), 0);
  }
}

// A release over the panel, or anywhere off the squares, puts the piece back
// at once; passing over the squares afterwards records nothing.
TEST(Drags, AReleaseOffTheBoardWithdrawsTheDrag) {
  struct Case {
    std::string name;
    int from;
    std::vector<Pixel> path;
  };
  const std::vector<Case> cases = {
      {"over e4 to the panel", Sq("e2"), {CentreOf(Sq("e4")), {560, 100}}},
      {"last over an identical piece", Sq("e2"), {CentreOf(Sq("d2")), {560, 100}}},
      {"let go on a pointer band", Sq("g1"), {CentreOf(Sq("f3")), {620, 82}}},
      {"through the panel, let go at its far edge", Sq("b1"), {{600, 150}, {639, 199}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    Frame start{};
    s.NoteFrame(start);
    s.Then([&] { s.backend.frames.clear(); });
    DragThrough(s, c.from, c.path);
    ExpectUntouched(s, start);
    // Back over the board with the button up, resting on every square the
    // drag passed.
    for (const Pixel& p : c.path) {
      if (p.x > 480) continue;
      s.backend.Move(p.x, p.y);
      s.Check();
    }
    const Pixel e4 = CentreOf(Sq("e4"));
    s.backend.Move(e4.x, e4.y);
    s.Check();
    ExpectUntouched(s, start);
    s.Then([&] { EXPECT_EQ(Markings(s, start), std::vector<std::vector<int>>{}) << "no marks"; });
    s.Drag(Sq("e2"), Sq("e4"));
    s.Then([&] { EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 1); });
    s.ExpectScreenShowsBoard();
    EXPECT_EQ(s.Run(), 0);
  }
}

// A drop on a piece of the same code and colour is refused like any other
// drop on one's own piece, and the next drag works as ever.
TEST(Drags, ADropOnAnIdenticalPieceIsRefused) {
  struct Case {
    std::string name;
    int from;
    int to;
    std::vector<int> marks;
  };
  const std::vector<Case> cases = {
      {"pawn on pawn", Sq("e2"), Sq("d2"), {Sq("e3"), Sq("e4")}},
      {"knight on knight", Sq("b1"), Sq("g1"), {Sq("a3"), Sq("c3")}},
      {"rook on rook", Sq("a1"), Sq("h1"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    Frame start{};
    s.NoteFrame(start);
    s.Then([&] { s.backend.frames.clear(); });
    s.Drag(c.from, c.to);
    ExpectUntouched(s, start);
    s.Then([&] {
      std::vector<std::vector<int>> want;
      if (!c.marks.empty()) want.push_back(c.marks);
      EXPECT_EQ(Markings(s, start), want);
      EXPECT_FALSE(s.backend.frames.empty()) << "refused with the three-second wait";
    });
    s.Drag(Sq("e2"), Sq("e4"));
    s.Then([&] {
      EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 1);
      EXPECT_EQ(s.state.Pos.Board[Sq("e4")], Code("WP"));
    });
    s.ExpectScreenShowsBoard();
    EXPECT_EQ(s.Run(), 0);
  }
}

// A press on an empty square picks nothing up: a release on a piece is no
// drop, and the program does not stop for the three-second wait of a
// refused one.
TEST(Drags, APressOnAnEmptySquareHoldsNothing) {
  Session s;
  Frame start{};
  s.NoteFrame(start);
  s.Then([&] { s.backend.frames.clear(); });
  s.Drag(Sq("e4"), Sq("e7"));
  DragThrough(s, Sq("d5"), {CentreOf(Sq("d7")), CentreOf(Sq("d2")), CentreOf(Sq("d8"))});
  ExpectUntouched(s, start);
  s.Then([&] { EXPECT_TRUE(s.backend.frames.empty()) << "no wait"; });
  EXPECT_EQ(s.Run(), 0);
}

// The knight from g8, with Black to move, comes to rest with the pointer
// still: its marks are shown once when they are due (let go off its list,
// or back on its own square), however many polls pass; then it is let go on
// g8, where it came from, with no motion between.
TEST(Drags, MarksAreShownOncePerEntry) {
  struct Case {
    std::string name;
    std::vector<Pixel> path;
    bool release_there;
    int markings;  // while the pointer rests there
  };
  const Pixel g8 = CentreOf(Sq("g8"));
  const Pixel h8 = CentreOf(Sq("h8"));
  const Pixel edge{480, 12};
  const std::vector<Case> cases = {
      {"let go on the edge column of rank 8", {h8, edge}, true, 1},
      {"held on the edge column of rank 8", {h8, edge}, false, 0},
      {"held back on its own square", {h8, g8}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Play({M("e2", "e4")});
    Frame start{};
    s.NoteFrame(start);
    s.Then([&] { s.backend.frames.clear(); });
    s.backend.Move(g8.x, g8.y);
    s.backend.Press(g8.x, g8.y);
    for (const Pixel& p : c.path) s.backend.Move(p.x, p.y);
    const Pixel last = c.path.back();
    if (c.release_there) s.backend.Release(last.x, last.y);
    for (int i = 0; i < 6; ++i) s.Then([] {});
    s.Then([&] {
      const std::vector<std::vector<int>> want(static_cast<size_t>(c.markings), {Sq("f6"), Sq("h6")});
      EXPECT_EQ(Markings(s, start), want);
    });
    if (!c.release_there) s.backend.Release(g8.x, g8.y);
    s.Check();
    s.Then([&] {
      EXPECT_TRUE(s.state.Pos.DisplayBoard == s.state.Pos.Board) << "every cell, the border too";
      EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, 1);
      EXPECT_EQ(DifferingSquares(start, s.platform.screen().Bits()), std::vector<int>{});
    });
    EXPECT_EQ(s.Run(), 0);
  }
}

// The held square, RunState::DragFrom, after each step of the user's: what
// picks a piece up, what keeps it held and what lets it go.
enum class Act { Move, Press, Release, BothButtons, RightClick };
struct DragStep {
  Act act;
  Pixel at;
  int held_after;  // DragFrom once the program has taken the step
};
struct DragCase {
  std::string name;
  std::vector<DragStep> steps;
  int moves_after;  // NodeNum at the end
};

void Take(Session& s, const DragStep& step) {
  switch (step.act) {
    case Act::Move: s.backend.Move(step.at.x, step.at.y); break;
    case Act::Press: s.backend.Press(step.at.x, step.at.y); break;
    case Act::Release: s.backend.Release(step.at.x, step.at.y); break;
    case Act::BothButtons: s.backend.Press(step.at.x, step.at.y, 3); break;
    case Act::RightClick:
      // Opens the comment editor: it asks for the game's name first, and
      // Ctrl-Q leaves it.
      s.backend.Press(step.at.x, step.at.y, 2);
      s.backend.Type("DRAG");
      s.backend.Key("\r");
      s.backend.Key("\x11");
      s.backend.Release(step.at.x, step.at.y);
      break;
  }
}

TEST(Drags, TheHeldSquareFollowsPressMoveAndRelease) {
  const Pixel e2 = CentreOf(Sq("e2"));
  const Pixel e3 = CentreOf(Sq("e3"));
  const Pixel e4 = CentreOf(Sq("e4"));
  const Pixel e5 = CentreOf(Sq("e5"));
  const Pixel e7 = CentreOf(Sq("e7"));
  const Pixel g1 = CentreOf(Sq("g1"));
  const Pixel f3 = CentreOf(Sq("f3"));
  const Pixel edge{480, 187};  // the border column right of h1
  const Pixel panel{560, 100};
  const int e2_held = Sq("e2");
  const int g1_held = Sq("g1");
  const std::vector<DragCase> cases = {
      {"pressed on a piece, carried and let go on the board",
       {{Act::Move, e2, 0},
        {Act::Press, e2, e2_held},
        {Act::Move, e3, e2_held},
        {Act::Move, e4, e2_held},
        {Act::Release, e4, 0}},
       1},
      {"pressed on an empty square",
       {{Act::Move, e4, 0}, {Act::Press, e4, 0}, {Act::Move, e2, 0}, {Act::Release, e3, 0}},
       0},
      {"pressed on a piece of the side not to move, its drop refused",
       {{Act::Move, e7, 0}, {Act::Press, e7, Sq("e7")}, {Act::Move, e5, Sq("e7")}, {Act::Release, e5, 0}},
       0},
      {"let go back on its own square",
       {{Act::Move, e2, 0},
        {Act::Press, e2, e2_held},
        {Act::Move, e3, e2_held},
        {Act::Move, e2, e2_held},
        {Act::Release, e2, 0}},
       0},
      {"let go off the squares, on the board's edge column",
       {{Act::Move, g1, 0}, {Act::Press, g1, g1_held}, {Act::Move, edge, g1_held}, {Act::Release, edge, 0}},
       0},
      {"held over the panel and brought back",
       {{Act::Move, g1, 0},
        {Act::Press, g1, g1_held},
        {Act::Move, panel, g1_held},
        {Act::Move, f3, g1_held},
        {Act::Release, f3, 0}},
       1},
      {"let go over the panel",
       {{Act::Move, e2, 0}, {Act::Press, e2, e2_held}, {Act::Move, panel, e2_held}, {Act::Release, panel, 0}},
       0},
      {"pressed on the panel and carried onto the board",
       {{Act::Move, kPanelRest, 0},
        {Act::Press, kPanelRest, 0},
        {Act::Move, e2, 0},
        {Act::Move, e4, 0},
        {Act::Release, e4, 0}},
       0},
      {"the right button pressed too while held",
       {{Act::Move, e2, 0},
        {Act::Press, e2, e2_held},
        {Act::BothButtons, e2, e2_held},
        {Act::Move, e4, e2_held},
        {Act::Release, e4, 0}},
       1},
      {"the right button alone on a piece",
       {{Act::Move, e2, 0}, {Act::RightClick, e2, 0}, {Act::Move, e4, 0}},
       0},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      Take(s, c.steps[i]);
      s.Then(
          [&s, &c, i] { EXPECT_EQ(s.state.Run.DragFrom, c.steps[i].held_after) << "after step " << i + 1; });
    }
    s.Check();
    s.Then([&] { EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, c.moves_after); });
    s.ExpectScreenShowsBoard();
    EXPECT_EQ(s.Run(), 0);
  }
}

}  // namespace
}  // namespace gambitry
