// SPDX-License-Identifier: GPL-3.0-or-later
// Moves typed on the panel against the same moves dragged: the same board
// on the screen and the same saved files, byte for byte; and the texts that
// are refused, named on the panel with nothing recorded.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session.h"

namespace gambitry {
namespace {

using testing::M;
using testing::Session;
using testing::Sq;

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// What a session leaves: the board's pixels and the saved pair.
struct Outcome {
  std::vector<uint8_t> board;
  std::string gam;
  std::string hbd;
};

Outcome SaveAndRun(Session& u) {
  Outcome out;
  u.Then([&] { out.board = testing::BoardPixels(u.platform.screen()); });
  u.Key("S");
  u.backend.Type("GAME");
  u.Answer("\r");
  u.Run();
  out.gam = FileBytes(u.dir.path() / "GAME.GAM");
  out.hbd = FileBytes(u.dir.path() / "GAME.HBD");
  return out;
}

void Before(Session& u, bool turned, const std::vector<int>& moves, bool back, const char* fen = nullptr) {
  if (fen != nullptr) {
    u.platform.SetClipboardText(fen);
    u.Key("\x16");
  }
  if (turned) u.Key("V");
  for (const int m : moves) {
    const int from = m / 100;
    const int to = m % 100;
    u.Drag(turned ? 99 - from : from, turned ? 99 - to : to);
  }
  if (back) u.Key("B");
}

void TypeMove(Session& u, const std::string& text) {
  u.Key("\r");
  u.backend.Type(text);
  u.Answer("\r");
}

// The board takes moves without a test for check: here Black takes the
// king White left in check.
const std::vector<int> kKingTaken = {M("e2", "e4"), M("e7", "e5"), M("d2", "d3"),
                                     M("f8", "b4"), M("g1", "f3"), M("b4", "e1")};

TEST(TypedMove, PlaysAsTheSameMoveDragged) {
  struct Case {
    const char* typed;
    std::vector<int> before;
    int drag;                // from * 100 + to
    const char* asked = "";  // the promotion prompt's answer, when it asks
    bool turned = false;
    bool back = false;          // a step back first: the move opens a line
    const char* fen = nullptr;  // a set-up start, pasted
  };
  const std::vector<int> to_promote = {M("a2", "a4"), M("h7", "h5"), M("a4", "a5"), M("h5", "h4"),
                                       M("a5", "a6"), M("h4", "h3"), M("a6", "b7"), M("h3", "g2")};
  const std::vector<Case> cases = {
      {"Nf3", {}, M("g1", "f3")},
      {"g1f3", {}, M("g1", "f3")},
      {"G1-F3", {}, M("g1", "f3")},
      {"nf3", {}, M("g1", "f3")},
      {"o-o",
       {M("e2", "e4"), M("e7", "e5"), M("g1", "f3"), M("b8", "c6"), M("f1", "c4"), M("g8", "f6")},
       M("e1", "g1")},
      {"e4", {}, M("e2", "e4"), "", true},
      {"exd5", {M("e2", "e4"), M("d7", "d5")}, M("e4", "d5")},
      {"O-O",
       {M("e2", "e4"), M("e7", "e5"), M("g1", "f3"), M("b8", "c6"), M("f1", "c4"), M("g8", "f6")},
       M("e1", "g1")},
      {"Qh4+", {M("f2", "f3"), M("e7", "e5"), M("g2", "g4")}, M("d8", "h4")},
      {"exd6", {M("e2", "e4"), M("a7", "a6"), M("e4", "e5"), M("d7", "d5")}, M("e5", "d6")},
      {"bxa8=N", to_promote, M("b7", "a8"), "N"},
      {"b7a8q", to_promote, M("b7", "a8"), "Q"},
      {"bxa8", to_promote, M("b7", "a8"), "R"},
      {"c5", {M("e2", "e4"), M("e7", "e5")}, M("c7", "c5"), "", false, true},
      // No standard chess (White's king taken): the squares go to the drop.
      {"b1c3", kKingTaken, M("b1", "c3")},
      // En passant as the first move of a set-up game, the board turned.
      {"exd6", {}, M("e5", "d6"), "", true, false, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 40"},
  };
  for (const Case& c : cases) {
    const bool asks_typed = std::string(c.typed) == "bxa8";
    Outcome dragged;
    Outcome typed;
    {
      Session u;
      Before(u, c.turned, c.before, c.back, c.fen);
      const int from = c.drag / 100;
      const int to = c.drag % 100;
      const bool asks = *c.asked != '\0';
      u.Drag(c.turned ? 99 - from : from, c.turned ? 99 - to : to, !asks);
      if (asks) u.Answer(c.asked);
      dragged = SaveAndRun(u);
    }
    {
      Session u;
      Before(u, c.turned, c.before, c.back, c.fen);
      int16_t before = 0;
      int16_t after = 0;
      u.Then([&] { before = u.state.Rec.NodeBuffer.NodeNum; });
      TypeMove(u, c.typed);
      if (asks_typed) u.Answer(c.asked);
      u.Then([&] { after = u.state.Rec.NodeBuffer.NodeNum; });
      typed = SaveAndRun(u);
      EXPECT_EQ(after, before + 1) << c.typed << ": recorded";
    }
    EXPECT_FALSE(dragged.gam.empty()) << c.typed;
    EXPECT_EQ(typed.gam, dragged.gam) << c.typed;
    EXPECT_EQ(typed.hbd, dragged.hbd) << c.typed;
    EXPECT_TRUE(typed.board == dragged.board) << c.typed;
  }
}

TEST(TypedMove, RefusalsAreNamedAndRecordNothing) {
  struct Case {
    const char* typed;
    std::vector<int> before;
    const char* first;   // panel row 16
    const char* second;  // panel row 17
  };
  const std::vector<Case> cases = {
      {"Nf6", {}, "Not a legal move:", "Nf6"},
      {"e2e5", {}, "Not a legal move:", "e2e5"},
      {"xyz", {}, "Not a legal move:", "xyz"},
      {"Nd2", {M("g1", "f3"), M("a7", "a6"), M("d2", "d3"), M("a6", "a5")}, "Which knight:", "Nbd2 or Nfd2?"},
      {"Nc3", kKingTaken, "Not standard chess:", "type the squares,"},
  };
  for (const Case& c : cases) {
    Outcome untouched;
    Outcome refused;
    int first_shown = 0;
    int second_shown = 0;
    {
      Session u;
      Before(u, false, c.before, false);
      untouched = SaveAndRun(u);
    }
    {
      Session u;
      Before(u, false, c.before, false);
      TypeMove(u, c.typed);
      refused = SaveAndRun(u);
      first_shown = u.WaitsShowing(16, 62, c.first);
      second_shown = u.WaitsShowing(17, 62, c.second);
    }
    EXPECT_GT(first_shown, 0) << c.typed;
    EXPECT_GT(second_shown, 0) << c.typed;
    EXPECT_EQ(refused.gam, untouched.gam) << c.typed;
    EXPECT_EQ(refused.hbd, untouched.hbd) << c.typed;
    EXPECT_TRUE(refused.board == untouched.board) << c.typed;
  }
}

TEST(TypedMove, BackspaceCorrectsAndEscWithdraws) {
  Session u;
  std::string prompt;
  u.Key("\r");
  u.backend.Type("e5");
  u.Then([&] { prompt = u.Row(6); });
  u.Answer("\b");
  u.backend.Type("4");
  u.Answer("\r");
  u.Key("\r");
  u.backend.Type("e5");
  u.Answer("\x1b");
  u.Then([&] {
    EXPECT_EQ(u.state.Pos.Board[Sq("e4")], Code("WP"));
    EXPECT_EQ(u.state.Pos.Board[Sq("e7")], Code("BP"));
    EXPECT_EQ(u.state.Pos.WhiteToMove, kFalse);
    EXPECT_EQ(u.Row(6), std::string(19, ' '));
  });
  u.Run();
  EXPECT_EQ(prompt, "Move: e5           ");
}

}  // namespace
}  // namespace gambitry
