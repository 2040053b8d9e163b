// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis screen follows the game: its keys make the same moves in the
// record as the board screen's drags and panel commands, Q gives back the
// very board screen those would have left, and after each key the one
// engine is told the new position (stop, position, go), never greeted again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "integration/session.h"
#include "shell/analysis_screen.h"
#include "shell/message_box.h"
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
// another, then compares what the two left; with the board seen from
// Black's side (V) too, where the board screen's drags are on the turned
// squares.
void PlayKeys(const KeyCase& c, bool turned) {
  const auto seen = [turned](int square) { return turned ? 99 - square : square; };
  const auto drag_moves = [&](testing::Session& t) {
    if (turned) t.Key("V");
    for (const int m : c.moves) t.Drag(seen(m / 100), seen(m % 100));
  };
  Frame analysed{};
  Frame played{};
  RecordState analysed_rec, played_rec;
  std::vector<std::string> analysed_panel, played_panel;
  std::vector<std::string> conversation;
  {
    testing::Session t;
    FakeEngine fake(GameScript());
    drag_moves(t);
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
    drag_moves(t);
    bool prompt = false;  // N waits for its digit
    for (const std::string& key : c.board) {
      if (key.size() == 4 && key[0] >= 'a') {
        t.Drag(seen(ParseSquareName(key[0], key[1])), seen(ParseSquareName(key[2], key[3])));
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

TEST_P(AnalysisKeys, DoOnTheAnalysisScreenWhatTheyDoOnTheBoard) {
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "usual");
    PlayKeys(GetParam(), turned);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AnalysisKeys,
    ::testing::Values(
        KeyCase{"DigitOne", {}, {"1"}, {"e2e4"}, {kE4}}, KeyCase{"DigitTwo", {}, {"2"}, {"d2d4"}, {kD4}},
        KeyCase{"DigitOneTwice", {}, {"1", "1"}, {"e2e4", "e7e5"}, {kE4, kE5}},
        KeyCase{"ShiftOnePlaysTheLine", {}, {ShiftedDigitKey(1)}, {"e2e4", "e7e5", "g1f3"}, {kNf3}},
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

// A bare board: kings on g1 and a8, a White pawn on e7.
void SetUpPromotion(testing::Session& t) {
  t.Then([&t] {
    BoardCells& board = t.state.Pos.Board;
    for (int sq = 11; sq <= 88; ++sq) {
      if (IsPlayingSquare(sq)) board[static_cast<size_t>(sq)] = kEmpty;
    }
    board[static_cast<size_t>(SquareAt(1, 7))] = Code("WK");
    board[static_cast<size_t>(SquareAt(7, 5))] = Code("WP");
    board[static_cast<size_t>(SquareAt(8, 1))] = Code("BK");
    ResetGameRecord(t.state.Rec, board);
    RedrawPieces(t.state);
    t.state.Moves.MoveTableStale = kTrue;
  });
}

// The engine names the promotion piece: the digit makes it without the
// prompt, as a drag and the prompt answered with that piece would, on the
// usual and on the turned board.
TEST(AnalysisKeys, ADigitPromotesToTheEnginesPiece) {
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "usual");
    Frame analysed{};
    Frame played{};
    RecordState analysed_rec;
    RecordState played_rec;
    std::string sent;
    {
      testing::Session t;
      FakeEngine fake("on go\nsay info depth 9 multipv 1 score cp 300 nodes 5 time 5 pv e7e8n\n");
      if (turned) t.Key("V");
      SetUpPromotion(t);
      t.Key("e");
      t.backend.CallWhen([&t] { return testing::RowText(t.platform, 7, 21, 21) == "1"; }, [] {});
      t.Answer("1");
      t.backend.CallWhen([&fake] { return Count(fake.Log(), "done go") == 2; }, [] {});
      t.Answer("q");
      t.Then([&] {
        analysed = t.platform.screen().Bits();
        analysed_rec = t.state.Rec;
      });
      t.Run();
      sent = fake.PositionSent();
    }
    {
      testing::Session t;
      if (turned) t.Key("V");
      SetUpPromotion(t);
      const int from = SquareAt(7, 5);
      const int to = SquareAt(8, 5);
      t.Drag(turned ? 99 - from : from, turned ? 99 - to : to, false);
      t.Answer("N");
      t.Then([&] {
        played = t.platform.screen().Bits();
        played_rec = t.state.Rec;
      });
      t.Run();
    }
    EXPECT_EQ(testing::MovesDiffer(analysed_rec, played_rec), "");
    EXPECT_EQ(analysed_rec.CurrentNode, played_rec.CurrentNode);
    EXPECT_EQ(analysed_rec.NodeTable[static_cast<size_t>(analysed_rec.CurrentNode)].Special, Code('P', 'N'));
    EXPECT_TRUE(analysed == played) << "pixel for pixel";
    EXPECT_EQ(sent, "position fen k3N3/8/8/8/8/8/8/6K1 b - - 0 1");
  }
}

// A turned board (V) turns the diagram too; a digit plays the engine's move
// on its squares as a drag on the turned board would.
TEST(AnalysisKeys, TheDiagramTurnsWithTheBoard) {
  Frame analysed{};
  Frame played{};
  std::vector<std::string> shown;
  RecordState analysed_rec;
  RecordState played_rec;
  {
    testing::Session t;
    FakeEngine fake(GameScript());
    t.Key("V");
    t.Key("e");
    t.backend.CallWhen([&t] { return testing::RowText(t.platform, 7, 21, 21) == "1"; }, [] {});
    t.Then([&] {
      for (int r = 7; r <= 15; ++r) shown.push_back(testing::RowText(t.platform, r, 1, 17));
    });
    t.Answer("1");
    t.backend.CallWhen([&fake] { return Count(fake.Log(), "done go") == 2; }, [] {});
    t.Answer("q");
    t.Then([&] {
      analysed = t.platform.screen().Bits();
      analysed_rec = t.state.Rec;
    });
    t.Run();
  }
  {
    testing::Session t;
    t.Key("V");
    // On the turned board e2 is drawn where d7 is.
    t.Drag(99 - SquareAt(2, 5), 99 - SquareAt(4, 5));
    t.Then([&] {
      played = t.platform.screen().Bits();
      played_rec = t.state.Rec;
    });
    t.Run();
  }
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_EQ(shown[0], "1 R N B K Q B N R");
  EXPECT_EQ(shown[1], "2 P P P P P P P P");
  EXPECT_EQ(shown[7], "8 r n b k q b n r");
  EXPECT_EQ(shown[8], "  h g f e d c b a");
  EXPECT_EQ(testing::MovesDiffer(analysed_rec, played_rec), "");
  EXPECT_EQ(analysed_rec.NodeTable[0].FromSquare, SquareAt(2, 5));
  EXPECT_TRUE(analysed == played) << "pixel for pixel";
}

// The status row: N's prompt and answer as the panel words them, the
// options the engine lacks (said once), and + and - with the lines asked.
TEST(AnalysisStatusRow, MessagesPromptsAndLines) {
  testing::Session t;
  FakeEngine fake(GameScript());
  setenv("GAMBITRY_ENGINE_OPTIONS", "Foo=1", 1);
  std::vector<std::string> rows;
  auto note = [&] { rows.push_back(testing::RowText(t.platform, 24)); };
  auto shown = [&t](int k) {
    return [&t, k] { return testing::RowText(t.platform, 7 + 3 * (k - 1), 21, 21) == std::to_string(k); };
  };
  t.Key("e");
  t.backend.CallWhen([&fake] { return fake.Saw("done go"); }, [&fake] { ASSERT_TRUE(fake.Saw("done go")); });
  t.Then(note);  // the notice
  t.Answer("N");
  t.Then(note);  // the prompt
  t.Answer("5");
  t.Then(note);  // the answer
  t.Answer("N");
  t.Answer("x");  // no digit: the prompt ends
  t.Then(note);
  t.Answer("+");
  t.Answer("+");  // five lines: three rows each
  t.backend.CallWhen(shown(2), [] {});
  t.Then([&] { rows.push_back(testing::RowText(t.platform, 10, 21, 50)); });
  t.Answer("+");  // no sixth
  t.Answer("q");
  t.Run();
  unsetenv("GAMBITRY_ENGINE_OPTIONS");
  ASSERT_EQ(rows.size(), 5u);
  auto trim = [](std::string r) {
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
  };
  EXPECT_EQ(trim(rows[0]), "The engine has no option Foo: skipped");
  EXPECT_EQ(trim(rows[1]), "Line Number:");
  EXPECT_EQ(trim(rows[2]), "High line is 0");
  EXPECT_EQ(trim(rows[3]), "F B L T Up Down N: the game  1-3: play a move  Shift+1-3: a line  + -: lines");
  EXPECT_EQ(trim(rows[4]), "2  +0.20 d4  1. D2-D4 D7-D5");
  const std::vector<std::string> got = Received(fake);
  EXPECT_EQ(std::count(got.begin(), got.end(), "setoption name MultiPV value 4"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "setoption name MultiPV value 5"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "setoption name MultiPV value 6"), 0);
  EXPECT_EQ(std::count(got.begin(), got.end(), "uci"), 1);
}

// While the analysis screen is up, the message box speaks on its status
// row, at once: no five seconds, no other screen.
TEST(AnalysisStatusRow, TheMessageBoxSaysItThere) {
  testing::Session t;
  std::string said;
  MessageHooksOf(t.state).StatusRow = [&](std::string_view m) { said = m; };
  const double start = t.backend.monotonic;
  ShowMessageBox(t.state, "No more lines: 99 is the highest");
  EXPECT_EQ(said, "No more lines: 99 is the highest");
  EXPECT_EQ(t.backend.monotonic, start);
}

}  // namespace
}  // namespace gambitry
