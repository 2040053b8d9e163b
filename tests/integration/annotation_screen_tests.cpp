// SPDX-License-Identifier: GPL-3.0-or-later
// A on the board screen: a scripted engine gives known scores, and the line
// gets the marks they earn, its evaluations and the better line of a
// blunder as a new line; a symbol the player gave stays; with no line
// number free the screen says so; Esc keeps what is done; Q gives the board
// screen back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "integration/session.h"
#include "pgn/game_tags.h"
#include "record/lines.h"
#include "shell/annotation_screen.h"
#include "shell/clipboard.h"
#include "shell/comment_editor.h"
#include "support/fake_engine.h"

namespace gambitry {
namespace {

using testing::FakeEngine;
using testing::Frame;

// 1. e4 e5 2. Nf3 Qh4: Black leaves the queen to the knight.
const std::vector<int> kGame = {2545, 7555, 1736, 8448};

std::string Script(const std::string& after_nf3 = "") {
  std::string s;
  auto at = [&](const char* placement, const std::string& reply) {
    s += std::string("on position fen ") + placement + "\n" + reply;
  };
  at("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
     "say info depth 9 score cp 30 pv e2e4 e7e5\nsay bestmove e2e4\n");
  at("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b",
     "say info depth 9 score cp -30 pv e7e5\nsay bestmove e7e5\n");
  at("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w",
     "say info depth 9 score cp 30 pv g1f3\nsay bestmove g1f3\n");
  at("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b",
     after_nf3 + "say info depth 9 score cp -30 pv b8c6 f1b5 a7a6\nsay bestmove b8c6\n");
  at("rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w",
     "say info depth 9 score cp 900 pv f3h4\nsay bestmove f3h4\n");
  return s;
}

AnnotationOptions Options() {
  AnnotationOptions o;
  o.MoveMs = 10;
  return o;
}

bool GraphShown(const testing::Session& t) {
  return testing::RowText(t.platform, 25, 1, 10) == "Left Right";
}

struct Result {
  RecordState rec;
  std::string tags;
  std::string pgn;
  std::string note;
  bool changed = false;
  bool same_screen = false;
};

// Plays the game (on the turned board when turned), lets prepare act on
// the state, annotates line 0 and leaves with Q.
Result Annotate(const std::string& script, const std::function<void(State&)>& prepare = {},
                bool escape = false, bool turned = false) {
  Result r;
  testing::Session t;
  FakeEngine fake(script);
  t.Play(kGame);
  if (turned) t.Key("V");
  if (prepare) t.Then([&] { prepare(t.state); });
  Frame before{};
  t.NoteFrame(before);
  t.Then([&] { ShowAnnotationScreen(t.state, Options()); });
  if (escape) {
    // Esc once the engine is asked about the position after Nf3.
    t.backend.CallWhen([&] { return fake.Saw("5N2/PPPP1PPP/RNBQKB1R b"); }, [] {});
    t.Answer("\x1b");
  }
  t.backend.CallWhen([&] { return GraphShown(t); }, [&] { ASSERT_TRUE(GraphShown(t)); });
  t.Then([&] { r.note = testing::RowText(t.platform, 23); });
  t.Answer("q");
  t.Then([&] {
    r.same_screen = t.platform.screen().Bits() == before;
    r.rec = t.state.Rec;
    r.tags = GameFolderFile(t.state, "TAGS.PGN");
    r.pgn = GameAsPgn(t.state);
    std::replace(r.pgn.begin(), r.pgn.end(), '\n', ' ');
    r.changed = t.state.Folder.Changed;
  });
  t.Run();
  return r;
}

bool Has(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

TEST(AnnotationScreen, TheBlunderGetsItsMarkAndTheBetterLine) {
  const Result r = Annotate(Script());
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(r.same_screen) << "Q gives the board screen back as it was";
  EXPECT_TRUE(Has(r.tags, "[%nag 0 4 4]")) << r.tags;
  EXPECT_FALSE(Has(r.tags, "[%nag 0 1")) << r.tags;
  // The export: the mark as a NAG, the evaluations after the moves, the
  // engine's line from the position before the blunder as a variation.
  EXPECT_TRUE(Has(r.pgn, "Qh4 $4")) << r.pgn;
  EXPECT_TRUE(Has(r.pgn, "e4 {[%eval +0.30]}")) << r.pgn;
  EXPECT_TRUE(Has(r.pgn, "{[%eval +9.00]}")) << r.pgn;
  EXPECT_TRUE(Has(r.pgn, "(2... Nc6 {[%line 1]} 3. Bb5 a6)")) << r.pgn;
  EXPECT_EQ(r.rec.HighLine, 1);
  EXPECT_EQ(r.note, std::string(80, ' '));
}

// The better line goes into the record out of sight: with Black at the
// bottom the board comes back as it was and the game is annotated alike.
TEST(AnnotationScreen, OnTheTurnedBoardTheSameMarksAndTheBoardComesBack) {
  const Result plain = Annotate(Script());
  const Result turned = Annotate(Script(), {}, false, true);
  EXPECT_TRUE(turned.same_screen) << "Q gives the turned board back as it was";
  EXPECT_EQ(turned.pgn, plain.pgn);
  EXPECT_EQ(turned.tags, plain.tags);
  EXPECT_EQ(turned.rec.HighLine, 1);
}

TEST(AnnotationScreen, AKeyOnAnAnnotatedLineShowsTheGraphAndEnterGoesToTheCursor) {
  testing::Session t;
  FakeEngine fake(Script());
  setenv(kAnnotateTimeVariable, "10", 1);
  t.Play(kGame);
  t.Key("a");
  t.backend.CallWhen([&] { return GraphShown(t); }, [&] { ASSERT_TRUE(GraphShown(t)); });
  t.Answer("q");
  size_t asked = 0;
  t.Then([&] { asked = fake.Log().size(); });
  // Again: the graph at once, the engine not asked; the cursor starts at
  // the move on the board (Qh4), Left takes it to Nf3.
  t.Key("a");
  t.backend.CallWhen([&] { return GraphShown(t); }, [&] { ASSERT_TRUE(GraphShown(t)); });
  t.Then([&] { EXPECT_EQ(testing::RowText(t.platform, 21, 1, 14), "2... Qh4??   e"); });
  t.Answer(kKeyLeft);
  t.Then([&] {
    EXPECT_EQ(testing::RowText(t.platform, 21, 1, 21), "2. Nf3   eval +0.30  ");
    EXPECT_EQ(testing::RowText(t.platform, 22, 1, 35), "Mean loss: White 0 cp, Black 435 cp");
  });
  t.Answer("\r");
  t.Then([&] {
    EXPECT_EQ(fake.Log().size(), asked);
    EXPECT_EQ(t.state.Rec.NodeTable[static_cast<size_t>(t.state.Rec.CurrentNode)].NodeNum, 3);
  });
  t.Run();
  unsetenv(kAnnotateTimeVariable);
}

TEST(AnnotationScreen, APlayersSymbolStaysAndGetsNoLine) {
  const Result r = Annotate(Script(), [](State& s) {
    pgn::GameTags tags;
    tags.Nags[{0, 4}] = {5};
    s.Folder.Own["TAGS.PGN"] = pgn::TagsFileText(tags);
  });
  EXPECT_TRUE(Has(r.tags, "[%nag 0 4 5]")) << r.tags;
  EXPECT_TRUE(Has(r.pgn, "Qh4 $5")) << r.pgn;
  EXPECT_EQ(r.rec.HighLine, 0);
}

TEST(AnnotationScreen, NoFreeLineIsSaid) {
  const Result r = Annotate(Script(), [](State& s) {
    while (NextLine(s)) {
    }
    GoToLine(s, 0);
  });
  EXPECT_TRUE(Has(r.tags, "[%nag 0 4 4]")) << r.tags;
  EXPECT_EQ(r.note.rfind("1 better line could not be added: no line number is free", 0), 0u) << r.note;
  EXPECT_EQ(r.rec.HighLine, 99);
}

TEST(AnnotationScreen, EscKeepsWhatIsDone) {
  // The engine thinks long about the position after Nf3: Esc comes first.
  const Result r = Annotate(Script("sleep 3000\n"), {}, true);
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(Has(r.pgn, "e4 {[%eval +0.30]}")) << r.pgn;
  EXPECT_TRUE(Has(r.pgn, "e5 {[%eval +0.30]}")) << r.pgn;
  EXPECT_FALSE(Has(r.pgn, "Nf3 {")) << r.pgn;
  EXPECT_FALSE(Has(r.tags, "[%nag")) << r.tags;
}

}  // namespace
}  // namespace gambitry
