// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis screen with the scripted fake engine: the position sent for
// the position on the board, the rows shown, the board screen given back
// exactly on Q or Esc, and every failure of the engine ending in a message
// and the board as it was, with the record untouched.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <string_view>
#include <vector>

#include "integration/session.h"
#include "rules/board.h"
#include "shell/analysis_screen.h"
#include "shell/message_box.h"
#include "shell/setup_mode.h"
#include "support/fake_engine.h"

namespace gambitry {
namespace {

using testing::FakeEngine;
using testing::M;
using testing::RowText;

// What "the screen as it was" means: every part of it.
void ExpectSameScreen(const Screen& after, const Screen& before) {
  EXPECT_EQ(after.Mode(), before.Mode());
  EXPECT_TRUE(after.Bits() == before.Bits()) << "pixel for pixel";
  for (int r = 1; r <= kTextRows; ++r) {
    EXPECT_EQ(after.RowText(r), before.RowText(r)) << "row " << r;
    for (int c = 1; c <= kTextColumns; ++c)
      ASSERT_EQ(after.AttributeAt(r, c), before.AttributeAt(r, c)) << r << "," << c;
  }
  EXPECT_EQ(after.CursorRow(), before.CursorRow());
  EXPECT_EQ(after.CursorColumn(), before.CursorColumn());
  EXPECT_EQ(after.CursorVisible(), before.CursorVisible());
  EXPECT_EQ(after.Foreground(), before.Foreground());
  EXPECT_EQ(after.Background(), before.Background());
  EXPECT_EQ(after.Border(), before.Border());
  // The board view is set again: puts right of it are refused.
  Screen probe = after;
  EXPECT_EQ(probe.PutXor(481, 0, std::vector<uint8_t>{8, 0, 1, 0, 0xFF}), 5);
}

// A board screen to come back to, a record with moves, and the messages
// the screen gives.
struct Rig : testing::RecordingMachine {
  Rig() {
    platform.GraphicsScreen();
    platform.SetView(0, 0, 480, 199);
    for (int y = 0; y < 200; ++y) {
      for (int x = (y * 7) % 11; x < 640; x += 11) platform.screen().SetPixel(x, y, true);
    }
    platform.Locate(7, 62);
    platform.Print("Help:");
    platform.Locate(3, 70, 0);
    state.Pos.Board = OpeningPosition();
    ResetGameRecord(state.Rec, state.Pos.Board);
    MessageHooksOf(state).Listener = [this](std::string_view m) { messages.emplace_back(m); };
    // Long enough for a fake engine started on a loaded machine; the test
    // of an engine that never answers sets the short wait itself.
    options.Settings.AnswerSeconds = 10;
    options.Settings.GraceSeconds = 2;  // an engine that quits ends it at once
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= 24; ++r) {
      std::string text = RowText(platform, r);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      rows.push_back(text);
    }
    return rows;
  }
  // The engine the environment names at this moment (a FakeEngine made
  // after the rig), unless a test set options.Search itself.
  void Analyse() {
    if (!own_search) options.Search = engine::EngineSearch::FromEnvironment();
    ShowAnalysisScreen(state, options);
  }
  AnalysisOptions options;
  bool own_search = false;
  std::vector<std::string> messages;
};

constexpr const char* kThreeLines =
    "on go\n"
    "say info depth 11 seldepth 15 multipv 1 score cp 20 nodes 1000 time 100 pv e2e4\n"
    "say info depth 12 seldepth 18 multipv 1 score cp 35 nodes 123456 time 1500 pv e2e4 e7e5 g1f3 b8c6 f1b5 "
    "a7a6 "
    "b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 c6a5 b3c2 c7c5 d2d4 d8c7 b1d2 c5d4 c3d4 a5c6 "
    "d2b3 "
    "a6a5 c1e3 a5a4 b3d2 c8d7 a1c1 c7b7\n"
    "say info depth 12 seldepth 18 multipv 2 score cp -120 nodes 125000 time 1550 pv d2d4\n"
    "say info depth 12 seldepth 19 multipv 3 score mate -2 nodes 130000 time 1600 pv f2f3 e7e5 g2g4 d8h4\n";

TEST(AnalysisScreen, ShowsTheEnginesLinesThenGivesTheBoardBack) {
  for (const std::string close : {"q", "Q", "\x1b"}) {
    Rig rig;
    FakeEngine fake(kThreeLines);
    const Screen before = rig.platform.screen();
    const RecordState record = rig.state.Rec;
    std::vector<std::string> shown;
    rig.backend.CallWhen([&] { return fake.Saw("done go"); }, [&] { ASSERT_TRUE(fake.Saw("done go")); });
    rig.backend.Call([&] { shown = rig.Rows(); });
    rig.backend.AddStep({ScriptEvent{ScriptEvent::Kind::Key, 0, 0, 0, close, {}},
                         ScriptEvent{ScriptEvent::Kind::Key, 0, 0, 0, "f", {}}});

    rig.Analyse();

    ASSERT_EQ(shown.size(), 24u);
    const std::string indent(33, ' ');
    EXPECT_EQ(shown[0], "Engine analysis" + std::string(38, ' ') + "Q or Esc: back to the board");
    EXPECT_EQ(shown[1], "Line 0, the opening position, White to move");
    EXPECT_EQ(shown[2], "FEN rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(shown[3], "") << "no moves led here";
    EXPECT_EQ(shown[4],
              "Depth 12/19   Nodes 130000   81 kN/s   Time 1.6 s" + std::string(16, ' ') + "Fake Engine 1.0");
    // The diagram on the left, each line with its own depth on the right;
    // a line longer than its rows ends in "...".
    EXPECT_EQ(shown[6], "8 r n b q k b n r   1  +0.35 d12 1. E2-E4 E7-E5 2. G1-F3 B8-C6 3. F1-B5 A7-A6");
    EXPECT_EQ(shown[7],
              "7 p p p p p p p p   " + indent.substr(20) + "4. B5-A4 G8-F6 5. E1-G1 F8-E7 6. F1-E1 B7-B5");
    EXPECT_EQ(shown[8],
              "6 . . . . . . . .   " + indent.substr(20) + "7. A4-B3 D7-D6 8. C2-C3 E8-G8 9. H2-H3 C6-A5");
    EXPECT_EQ(shown[9],
              "5 . . . . . . . .   " + indent.substr(20) + "10. B3-C2 C7-C5 11. D2-D4 D8-C7 12. B1-D2 ...");
    EXPECT_EQ(shown[10], "4 . . . . . . . .");
    EXPECT_EQ(shown[11], "3 . . . . . . . .   2  -1.20 d12 1. D2-D4");
    EXPECT_EQ(shown[12], "2 P P P P P P P P");
    EXPECT_EQ(shown[13], "1 R N B Q K B N R");
    EXPECT_EQ(shown[14], "  a b c d e f g h");
    EXPECT_EQ(shown[16], "White to move       3    #-2 d12 1. F2-F3 E7-E5 2. G2-G4 D8-H4");
    EXPECT_EQ(shown[21], "Scores from White's side: in pawns, or #3 White mates in 3, #-3 Black does.");
    EXPECT_EQ(shown[23], "F B L T Up Down N: the game  1-3: play a move  Shift+1-3: a line  + -: lines");
    for (int r : {6, 16, 19, 20, 21, 23}) EXPECT_EQ(shown[static_cast<size_t>(r - 1)], "") << r;

    ExpectSameScreen(rig.platform.screen(), before);
    EXPECT_EQ(testing::MovesDiffer(rig.state.Rec, record), "");
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_EQ(rig.backend.StepsLeft(), 0u);
    EXPECT_EQ(rig.platform.keys().Pop(), "f") << "a key after Q stays for the panel";
    // Closed: the engine was told to stop and quit, and is gone.
    EXPECT_NE(fake.Log().find("stop\ndone stop\nquit\n"), std::string::npos) << fake.Log();
  }
}

TEST(AnalysisScreen, ScoresWithBlackToMoveAndAMateFromWhitesSide) {
  Rig rig;
  FakeEngine fake(
      "on go\n"
      "say info depth 30 multipv 1 score mate -3 nodes 5 time 10 pv e7e5\n"
      "say info depth 30 multipv 2 score cp 50 nodes 5 time 10 pv g8f6 g1f3\n");
  rig.state.Pos.WhiteToMove = kFalse;
  rig.state.Pos.Board[static_cast<size_t>(SquareAt(2, 5))] = kEmpty;
  rig.state.Pos.Board[static_cast<size_t>(SquareAt(4, 5))] = Code("WP");
  std::vector<std::string> shown;
  rig.backend.CallWhen([&] { return fake.Saw("done go"); }, [&] { ASSERT_TRUE(fake.Saw("done go")); });
  rig.backend.Call([&] { shown = rig.Rows(); });
  rig.backend.Key("q");
  rig.Analyse();
  ASSERT_EQ(shown.size(), 24u);
  EXPECT_EQ(shown[1], "Line 0, the opening position, Black to move");
  // The opening of the position, at the end of the row of the moves that led there (none).
  EXPECT_EQ(shown[3], std::string(57, ' ') + "B00 King's pawn opening");
  EXPECT_EQ(shown[6].substr(20), "1     #3 d30 1... E7-E5") << "Black is mated in 3: White mates";
  EXPECT_EQ(shown[11].substr(20), "2  -0.50 d30 1... G8-F6 2. G1-F3");
  EXPECT_EQ(shown[16], "Black to move");
}

// The keys named are the digits of the lines shown; a digit past them
// says so; the "@" a layout gives Shift+2 plays nothing (Shift with a
// digit is read as the key: AnalysisKeys).
TEST(AnalysisScreen, KeysOfTheLinesShownAndDigitsBeyondThem) {
  Rig rig;
  FakeEngine fake(kThreeLines);
  rig.options.Settings.MultiPv = 4;
  const RecordState record = rig.state.Rec;
  std::vector<std::string> keys;
  std::vector<std::string> past;
  std::vector<std::string> beyond;
  BoardCells after_at;
  rig.backend.CallWhen([&] { return fake.Saw("done go"); }, [&] { ASSERT_TRUE(fake.Saw("done go")); });
  rig.backend.Call([&] { keys = rig.Rows(); });
  rig.backend.Key("5");
  rig.backend.Call([&] { past = rig.Rows(); });
  rig.backend.Key("7");
  rig.backend.Call([&] { beyond = rig.Rows(); });
  rig.backend.Key("@");
  rig.backend.Call([&] { after_at = rig.state.Pos.Board; });
  rig.backend.Key("q");
  rig.Analyse();
  ASSERT_EQ(keys.size(), 24u);
  EXPECT_EQ(keys[23], "F B L T Up Down N: the game  1-4: play a move  Shift+1-4: a line  + -: lines");
  ASSERT_EQ(past.size(), 24u);
  EXPECT_EQ(past[23], "Line 5 is not shown: + shows more lines");
  ASSERT_EQ(beyond.size(), 24u);
  EXPECT_EQ(beyond[23], "No line 7: at most 5 lines are shown");
  EXPECT_TRUE(after_at == OpeningPosition()) << "\"@\" is no key of this screen";
  EXPECT_EQ(testing::MovesDiffer(rig.state.Rec, record), "") << "nothing played";
}

TEST(AnalysisScreen, ANoticeLongerThanARowIsWrapped) {
  Rig rig;
  FakeEngine fake(kThreeLines);
  rig.options.Settings.Problems =
      "the item 'Threads' is not NAME=VALUE, nor is 'Hash', and the option named last, SyzygyPath, is "
      "skipped";
  std::vector<std::string> shown;
  rig.backend.CallWhen([&] { return fake.Saw("done go"); }, [&] { ASSERT_TRUE(fake.Saw("done go")); });
  rig.backend.Call([&] { shown = rig.Rows(); });
  rig.backend.Key("q");
  rig.Analyse();
  ASSERT_EQ(shown.size(), 24u);
  EXPECT_EQ(shown[22] + " " + shown[23],
            "The item 'Threads' is not NAME=VALUE, nor is 'Hash', and the option named last, SyzygyPath, is "
            "skipped");
  EXPECT_LE(shown[22].size(), 80u);
  EXPECT_EQ(shown[21], "Scores from White's side: in pawns, or #3 White mates in 3, #-3 Black does.");
}

// Row 2 names a set-up start so, and a promotion with its piece.
TEST(AnalysisScreen, SetUpStartAndPromotionOnRowTwo) {
  testing::Session t;
  FakeEngine fake("on go\n");
  chess::Position pos;
  ASSERT_EQ(chess::Position::FromFen("8/4P3/8/8/8/8/k7/4K3 w - - 0 40", pos), "");
  std::string before;
  std::string after;
  t.Then([&] { StartGameFrom(t.state, pos); });
  t.Key("e");
  t.backend.CallWhen([&] { return fake.Saw("done go"); }, [&] { ASSERT_TRUE(fake.Saw("done go")); });
  t.Then([&] { before = testing::RowText(t.platform, 2); });
  t.Answer("q");
  t.Drag(testing::Sq("e7"), testing::Sq("e8"), false);
  t.Answer("N");
  t.Key("e");
  t.backend.CallWhen([&] { return fake.Log().find("done go") != fake.Log().rfind("done go"); }, [] {});
  t.Then([&] { after = testing::RowText(t.platform, 2); });
  t.Answer("q");
  t.Run();
  EXPECT_EQ(before.substr(0, 45), "Line 0, the set-up position, White to move   ");
  EXPECT_EQ(after.substr(0, 40), "Line 0, after 40. E7-E8N, Black to move ");
}

// A position without a legal move is the end of the game: said, and no
// engine is asked (none is even started).
TEST(AnalysisScreen, CheckmateAndStalemateWithoutTheEngine) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> pieces;  // square, code; the rest empty
    bool white_to_move;
    const char* row;
  };
  for (const Case& c : std::vector<Case>{
           {"fool's mate", {}, true, "Checkmate: Black has won"},
           {"stalemate", {{"a8", "BK"}, {"b6", "WQ"}, {"c1", "WK"}}, false, "Stalemate: a draw"},
           {"back rank",
            {{"g8", "BK"}, {"f7", "BP"}, {"g7", "BP"}, {"h7", "BP"}, {"e8", "WR"}, {"g1", "WK"}},
            false,
            "Checkmate: White has won"}}) {
    Rig rig;
    FakeEngine fake(kThreeLines);
    BoardCells& board = rig.state.Pos.Board;
    if (c.pieces.empty()) {
      // 1. f3 e5 2. g4 Qh4#
      board[static_cast<size_t>(SquareAt(2, 6))] = kEmpty;
      board[static_cast<size_t>(SquareAt(3, 6))] = Code("WP");
      board[static_cast<size_t>(SquareAt(2, 7))] = kEmpty;
      board[static_cast<size_t>(SquareAt(4, 7))] = Code("WP");
      board[static_cast<size_t>(SquareAt(7, 5))] = kEmpty;
      board[static_cast<size_t>(SquareAt(5, 5))] = Code("BP");
      board[static_cast<size_t>(SquareAt(8, 4))] = kEmpty;
      board[static_cast<size_t>(SquareAt(4, 8))] = Code("BQ");
    } else {
      for (int sq = 11; sq <= 88; ++sq) {
        if (IsPlayingSquare(sq)) board[static_cast<size_t>(sq)] = kEmpty;
      }
      for (const auto& [name, code] : c.pieces)
        board[static_cast<size_t>(ParseSquareName(name[0], name[1]))] = Code(code[0], code[1]);
    }
    rig.state.Pos.WhiteToMove = Flag(c.white_to_move);
    std::vector<std::string> shown;
    rig.backend.Call([&] { shown = rig.Rows(); });
    rig.backend.Key("q");
    rig.Analyse();
    ASSERT_EQ(shown.size(), 24u) << c.name;
    EXPECT_EQ(shown[6].substr(20), c.row) << c.name;
    EXPECT_EQ(shown[4], "No engine asked: the game is over") << c.name;
    EXPECT_EQ(fake.Log(), "") << c.name << ": no engine started";
    EXPECT_TRUE(rig.messages.empty()) << c.name;
  }
}

// The screen is drawn a few times a second, so the engine may know a newer
// line than the one on the screen: a digit plays the line shown. The first
// line is shown at once; the newer one waits for a redraw that here never
// comes before the key, which arrives as a window's key does, between two
// redraws.
TEST(AnalysisScreen, ADigitPlaysTheLineShownNotTheNewest) {
  for (const std::string& key : {std::string("1"), ShiftedDigitKey(1)}) {
    testing::Session t;
    FakeEngine fake(
        "on go\n"
        "say info depth 1 multipv 1 score cp 10 nodes 1 time 1 pv e2e4\n"
        "sleep 200\n"
        "say info depth 2 multipv 1 score cp 20 nodes 2 time 2 pv d2d4 d7d5\n");
    AnalysisOptions options;
    options.Settings.AnswerSeconds = 10;
    options.Settings.GraceSeconds = 2;
    options.RedrawSeconds = 1000;
    std::string row;
    t.Then([&] {
      t.backend.acts_at_every_pump = true;
      ShowAnalysisScreen(t.state, options);
      t.backend.acts_at_every_pump = false;
    });
    t.backend.CallWhen([&] { return fake.Saw("done go"); }, [&] { row = RowText(t.platform, 7); });
    t.Answer(key);
    t.Answer("q");
    t.Then([&] {
      const RecordState& rec = t.state.Rec;
      const NodeRecord& played = rec.NodeTable[static_cast<size_t>(rec.CurrentNode)];
      EXPECT_EQ(played.NodeNum, 1) << key << ": one move played";
      EXPECT_EQ(played.FromSquare, SquareAt(2, 5)) << key;
      EXPECT_EQ(played.ToSquare, SquareAt(4, 5)) << key;
    });
    t.Run();
    EXPECT_NE(row.find("1. E2-E4"), std::string::npos) << row;
  }
}

// Closing the window while the engine thinks ends the program at once and
// takes the engine along.
TEST(AnalysisScreen, ClosingTheWindowEndsTheEngineToo) {
  Rig rig;
  FakeEngine fake(kThreeLines);
  rig.backend.CallWhen([&] { return fake.Saw("done go"); }, [&] { ASSERT_TRUE(fake.Saw("done go")); });
  rig.backend.Call([] { throw ProgramEnd(0); });
  EXPECT_THROW(rig.Analyse(), ProgramEnd);
  EXPECT_NE(fake.Log().find("stop\ndone stop\nquit\n"), std::string::npos) << fake.Log();
  EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) << "the engine is reaped";
}

struct FailureCase {
  const char* name;
  const char* script;
  bool greet;
  const char* message;
};

class AnalysisFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AnalysisFails, WithAMessageAndTheBoardBack) {
  Rig rig;
  FakeEngine fake(GetParam().script, GetParam().greet);
  if (std::string_view(GetParam().message).find("did not answer") != std::string_view::npos)
    rig.options.Settings.AnswerSeconds = 0.5;
  const Screen before = rig.platform.screen();
  const RecordState record = rig.state.Rec;
  const PositionState position = rig.state.Pos;
  rig.Analyse();
  EXPECT_EQ(rig.messages, std::vector<std::string>{GetParam().message});
  ExpectSameScreen(rig.platform.screen(), before);
  EXPECT_EQ(testing::MovesDiffer(rig.state.Rec, record), "");
  EXPECT_TRUE(rig.state.Pos.Board == position.Board);
  EXPECT_EQ(rig.state.Pos.WhiteToMove, position.WhiteToMove);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, AnalysisFails,
    ::testing::Values(FailureCase{"Crash", "on go\ncrash\n", true,
                                  "The chess engine stopped unexpectedly (killed by signal 11)"},
                      FailureCase{"HangAtStart", "on uci\nsay id name Mute\n", false,
                                  "The chess engine did not answer: no uciok within 0.5 seconds"},
                      FailureCase{"Nonsense", "on go\nsay info depth 1 score cp 1 pv e9e4\n", true,
                                  "The chess engine's output makes no sense: \"e9e4\" in a line is no move"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AnalysisScreen, NoEngineIsAMessageOnly) {
  Rig rig;
  rig.options.Search = engine::EngineSearch{"", "/nowhere", {}};
  rig.own_search = true;
  const Screen before = rig.platform.screen();
  rig.Analyse();
  EXPECT_EQ(rig.messages,
            std::vector<std::string>{"No chess engine: install stockfish or set GAMBITRY_ENGINE"});
  ExpectSameScreen(rig.platform.screen(), before);
}

// Through the message box itself: five seconds, then the board.
TEST(AnalysisScreen, NoEngineMessageStaysFiveSeconds) {
  Rig rig;
  MessageHooksOf(rig.state).Listener = nullptr;
  rig.options.Search = engine::EngineSearch{"", "/nowhere", {}};
  rig.own_search = true;
  const Screen before = rig.platform.screen();
  const double start = rig.backend.monotonic;
  rig.Analyse();
  ASSERT_FALSE(rig.backend.snapshots.empty());
  EXPECT_EQ(testing::TextAt(rig.backend.snapshots.front(), 12, 20, 57),
            "No chess engine: install stockfish or set GAMBITRY_ENGINE");
  EXPECT_NEAR(rig.backend.monotonic - start, 5.0, 0.6);
  ExpectSameScreen(rig.platform.screen(), before);
}

TEST(AnalysisScreen, AnImpossiblePositionIsNotSent) {
  Rig rig;
  FakeEngine fake(kThreeLines);
  rig.state.Pos.Board[static_cast<size_t>(SquareAt(8, 5))] = kEmpty;  // the Black king taken
  const Screen before = rig.platform.screen();
  std::vector<std::string> shown;
  rig.backend.Call([&] { shown = rig.Rows(); });
  rig.backend.Key("x");  // not a key of this screen
  rig.backend.Key("q");
  rig.Analyse();
  ASSERT_EQ(shown.size(), 24u);
  EXPECT_EQ(shown[2], "");
  EXPECT_EQ(shown[6].substr(20), "This position cannot be analysed: Black has no king.");
  EXPECT_EQ(fake.Log(), "") << "no engine started";
  EXPECT_TRUE(rig.messages.empty());
  ExpectSameScreen(rig.platform.screen(), before);
}

// Through the panel: E over the panel sends the position on the board.
struct PositionCase {
  const char* name;
  std::vector<int> moves;
  std::vector<std::string> keys;  // panel keys after the moves
  const char* position;
};

class PositionSent : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionSent, IsTheBoardsPosition) {
  testing::Session t;
  FakeEngine fake("on go\nsay info depth 1 score cp 1 nodes 1 time 1 pv " +
                  std::string(GetParam().moves.size() % 2 == 0 ? "a2a3" : "a7a6") + "\n");
  t.Play(GetParam().moves);
  for (const std::string& key : GetParam().keys) t.Key(key);
  const RecordState* rec = &t.state.Rec;
  RecordState before;
  t.Then([&] { before = *rec; });
  t.Key("e");
  t.backend.CallWhen([&] { return fake.Saw("done go"); }, [&] { ASSERT_TRUE(fake.Saw("done go")); });
  t.Answer("q");
  t.Then([&] {
    EXPECT_EQ(testing::MovesDiffer(*rec, before), "");
    EXPECT_EQ(testing::LinesDiffer(*rec, before), "");
    EXPECT_EQ(rec->CurrentNode, before.CurrentNode);
  });
  t.Run();
  EXPECT_EQ(fake.PositionSent(), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PositionSent,
    ::testing::Values(
        PositionCase{
            "Opening", {}, {}, "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        PositionCase{"EnPassantSquare",
                     {M("e2", "e4"), M("g8", "f6"), M("e4", "e5"), M("d7", "d5")},
                     {},
                     "position fen rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
        PositionCase{
            "CastlingLost",
            {M("e2", "e4"), M("e7", "e5"), M("e1", "e2"), M("e8", "e7"), M("e2", "e1"), M("e7", "e8")},
            {},
            "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 4 4"},
        // Up opens line 1 after 2. Nf3; Down goes back to line 0's start,
        // Up again to line 1's: the position after 2. Nf3.
        PositionCase{"AfterALineSwitch",
                     {M("e2", "e4"), M("e7", "e5"), M("g1", "f3")},
                     {std::string(kKeyUp), std::string(kKeyDown), std::string(kKeyUp)},
                     "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        PositionCase{"SteppedBack",
                     {M("e2", "e4"), M("e7", "e5"), M("g1", "f3")},
                     {"B"},
                     "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gambitry
