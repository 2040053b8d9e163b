// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis screen follows the game: its keys make the same moves in the
// record as the board screen's drags and panel commands, Q gives back the
// very board screen those would have left, and after each key the one
// engine is told the new position (stop, position, go), never greeted again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "integration/session.h"
#include "shell/analysis_screen.h"
#include "support/fake_engine.h"

namespace gambitry {
namespace {

using testing::FakeEngine;
using testing::Frame;
using testing::M;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
constexpr const char* kE5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
constexpr const char* kNf3 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2";
constexpr const char* kD4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1";

// What the engine says of each position these games reach.
std::string GameScript() {
  std::string s;
  auto at = [&](const char* fen, const std::string& infos) {
    s += std::string("on position fen ") + fen + "\n" + infos;
  };
  at(kStart,
     "say info depth 5 multipv 1 score cp 30 nodes 100 time 10 pv e2e4 e7e5 g1f3\n"
     "say info depth 4 multipv 2 score cp 20 nodes 100 time 10 pv d2d4 d7d5\n");
  at(kE4, "say info depth 6 multipv 1 score cp 25 nodes 200 time 10 pv e7e5 g1f3 b8c6\n");
  at(kE5, "say info depth 7 multipv 1 score cp 28 nodes 300 time 10 pv g1f3\n");
  at(kNf3, "say info depth 8 multipv 1 score cp 20 nodes 400 time 10 pv b8c6\n");
  at(kD4, "say info depth 6 multipv 1 score cp -20 nodes 200 time 10 pv d7d5\n");
  return s;
}

int Count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The commands the engine received, in order.
std::vector<std::string> Received(const FakeEngine& fake) {
  std::vector<std::string> out;
  std::istringstream in(fake.Log());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("done ", 0) != 0) out.push_back(line);
  }
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct KeyCase {
  const char* name;
  std::vector<int> moves;          // dragged on the board first
  std::vector<std::string> keys;   // on the analysis screen
  std::vector<std::string> board;  // the same on the board screen: "" drags the moves of the engine's line
  std::vector<const char*> sent;   // the positions the engine is told after the first
};

class AnalysisKeys : public ::testing::TestWithParam<KeyCase> {};

// Plays c on the analysis screen in one program and on the board screen in
// another, then compares what the two left.
TEST_P(AnalysisKeys, DoOnTheAnalysisScreenWhatTheyDoOnTheBoard) {
  const KeyCase& c = GetParam();
  Frame analysed{};
  Frame played{};
  RecordState analysed_rec, played_rec;
  std::vector<std::string> analysed_panel, played_panel;
  std::vector<std::string> conversation;
  {
    testing::Session t;
    FakeEngine fake(GameScript());
    t.Play(c.moves);
    t.Key("e");
    for (const std::string& key : c.keys) {
      // A digit waits until its line is shown, as a player would.
      const int k = key == "!" ? 1 : (key[0] >= '1' && key[0] <= '3' ? key[0] - '0' : 0);
      auto ready = [&t, k] {
        return k == 0 || testing::RowText(t.platform, 7 + 5 * (k - 1), 21, 21) == std::to_string(k);
      };
      t.backend.CallWhen(ready, [ready] { ASSERT_TRUE(ready()); });
      t.Answer(key);
    }
    // Every position the engine is told, answered.
    const int searches = static_cast<int>(c.sent.size()) + 1;
    auto answered = [&fake, searches] {
      return Count(fake.Log(), "position fen") == searches && Count(fake.Log(), "done go") == searches;
    };
    t.backend.CallWhen(answered, [&fake, answered] { ASSERT_TRUE(answered()) << fake.Log(); });
    t.Answer("q");
    t.Then([&] {
      analysed = t.platform.screen().Bits();
      analysed_rec = t.state.Rec;
      analysed_panel = testing::PanelRows(t.platform);
    });
    t.Run();
    conversation = Received(fake);
  }
  {
    testing::Session t;
    t.Play(c.moves);
    bool prompt = false;  // N waits for its digit
    for (const std::string& key : c.board) {
      if (key.size() == 4 && key[0] >= 'a') {
        t.Drag(ParseSquareName(key[0], key[1]), ParseSquareName(key[2], key[3]));
      } else if (prompt) {
        t.Answer(key);
      } else {
        t.Key(key);
      }
      prompt = key == "N";
    }
    t.Then([&] {
      played = t.platform.screen().Bits();
      played_rec = t.state.Rec;
      played_panel = testing::PanelRows(t.platform);
    });
    t.Run();
  }
  EXPECT_EQ(testing::MovesDiffer(analysed_rec, played_rec), "");
  EXPECT_EQ(testing::LinesDiffer(analysed_rec, played_rec), "");
  EXPECT_EQ(analysed_rec.CurrentNode, played_rec.CurrentNode);
  EXPECT_EQ(analysed_rec.CurrentLine, played_rec.CurrentLine);
  EXPECT_EQ(testing::DifferingSquares(analysed, played), std::vector<int>{}) << "the board after Q";
  EXPECT_TRUE(analysed == played) << "pixel for pixel";
  EXPECT_EQ(analysed_panel, played_panel);

  // One greeting, then for each key: stop, the new position, go.
  ASSERT_GE(conversation.size(), 7u);
  EXPECT_EQ(Count(Join(conversation), "uci\n"), 1);
  EXPECT_EQ(Count(Join(conversation), "isready\n"), 1);
  std::vector<std::string> searches;
  for (size_t i = 0; i < conversation.size(); ++i) {
    if (conversation[i].rfind("position ", 0) == 0) searches.push_back(conversation[i]);
  }
  ASSERT_EQ(searches.size(), c.sent.size() + 1) << Join(conversation);
  for (size_t k = 0; k < c.sent.size(); ++k) {
    EXPECT_EQ(searches[k + 1], std::string("position fen ") + c.sent[k]) << k;
  }
  std::vector<std::string> tail(conversation.end() - 2, conversation.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"stop", "quit"}));
  // Between two searches: stop, then the position and go.
  for (size_t i = 1; i + 1 < conversation.size(); ++i) {
    if (conversation[i].rfind("position ", 0) == 0 && i > 0 && conversation[i - 1] != "isready" &&
        conversation[i - 1].rfind("setoption", 0) != 0) {
      EXPECT_EQ(conversation[i - 1], "stop") << i;
      EXPECT_EQ(conversation[i + 1], "go infinite") << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AnalysisKeys,
    ::testing::Values(
        KeyCase{"DigitOne", {}, {"1"}, {"e2e4"}, {kE4}}, KeyCase{"DigitTwo", {}, {"2"}, {"d2d4"}, {kD4}},
        KeyCase{"DigitOneTwice", {}, {"1", "1"}, {"e2e4", "e7e5"}, {kE4, kE5}},
        KeyCase{"ShiftOnePlaysTheLine", {}, {"!"}, {"e2e4", "e7e5", "g1f3"}, {kNf3}},
        KeyCase{"Back", {M("e2", "e4"), M("e7", "e5")}, {"B"}, {"B"}, {kE4}},
        KeyCase{"BackAndForward", {M("e2", "e4"), M("e7", "e5")}, {"b", "F"}, {"B", "F"}, {kE4, kE5}},
        KeyCase{"LineEnd",
                {M("e2", "e4"), M("e7", "e5"), M("g1", "f3")},
                {"B", "B", "L"},
                {"B", "B", "L"},
                {kE5, kE4, kNf3}},
        KeyCase{"TakeBack", {M("e2", "e4"), M("e7", "e5")}, {"T"}, {"T"}, {kE4}},
        // The same position in a new line: the search goes on.
        KeyCase{
            "UpOpensALine", {M("e2", "e4"), M("e7", "e5")}, {std::string(kKeyUp)}, {std::string(kKeyUp)}, {}},
        KeyCase{"BackAtTheFirstMoveDoesNothing", {M("e2", "e4")}, {"B"}, {"B"}, {}},
        KeyCase{"UpAndDown",
                {M("e2", "e4"), M("e7", "e5")},
                {std::string(kKeyUp), std::string(kKeyDown)},
                {std::string(kKeyUp), std::string(kKeyDown)},
                {kStart}},
        KeyCase{"NewLineThenADigit",
                {M("e2", "e4"), M("e7", "e5")},
                {std::string(kKeyUp), std::string(kKeyDown), "2"},
                {std::string(kKeyUp), std::string(kKeyDown), "d2d4"},
                {kStart, kD4}},
        KeyCase{"LineNumber",
                {M("e2", "e4"), M("e7", "e5")},
                {std::string(kKeyUp), "N", "0"},
                {std::string(kKeyUp), "N", "0"},
                {kStart}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gambitry
