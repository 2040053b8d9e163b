// SPDX-License-Identifier: GPL-3.0-or-later
// gambitry-pgn analyse with the scripted fake engine: an [%eval] comment on
// every position of every line, from White's side; the search asked for;
// refusals and an engine that fails.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "pgn/game_tags.h"
#include "pgn_test_support.h"
#include "pgn_tool/pgn_tool.h"
#include "support/fake_engine.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

using gambitry::testing::FakeEngine;
using gambitry::testing::TempDir;

using gambitry::pgn::testing::Tool;
using Result = gambitry::pgn::testing::ToolRun;

// 1. e4 e5 2. Nf3, and 1... c5 as line 1.
void SaveSmallGame(const std::filesystem::path& dir) {
  testing::GameBuilder g;
  g.Line(0, -1, "e2e4 e7e5 g1f3");
  // The branch hangs on the node of 1. e4, so 1... c5 stands as an alternative to 1... e5. Start,
  // e4, e5, Nf3 and c5 make the five positions the tests count on.
  g.Line(1, g.Node(0, 1), "c7c5");
  // A comment of the game's own on 1... e5, so that the evaluation can be seen to follow it
  // instead of replacing it.
  g.Comment(0, 2, "a comment");
  g.Save(dir, "SMALL");
}

// Every search: a score of +0.35 for the side to move.
constexpr const char* kAnswers =
    "on go\n"
    "say info depth 3 score cp 35 nodes 10 time 1\n"
    "say bestmove 0000\n";

TEST(Analyse, AnEvalOnEveryPositionOfEveryLine) {
  TempDir dir;
  SaveSmallGame(dir.path());
  FakeEngine fake(kAnswers);
  const Result r = Tool(dir.path(), {"analyse", "SMALL", "--depth", "7"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string flat = r.out;
  // The movetext is wrapped into lines, and a wrap may fall anywhere within the expected text, so
  // newlines become blanks before the search.
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  // The script answers +35 for the side to move. With White to move that is written +0.35; after
  // 1. e4 Black is to move, so the same answer is turned into -0.35. The start position has its
  // evaluation ahead of the first move, and the variation has one after its own move.
  EXPECT_NE(flat.find("{[%eval +0.35]} 1. e4 {[%eval -0.35]} 1... e5 {a comment} {[%eval +0.35]} (1... c5 "
                      "{[%line 1]} {[%eval +0.35]}) 2. Nf3 {[%eval -0.35]} *"),
            std::string::npos)
      << r.out;
  // Five positions, each sent as FEN and searched as asked.
  const std::string log = fake.Log();
  // The en passant square is expected after a double pawn step even when no pawn can capture
  // there: e3 after 1. e4, c6 after 1... c5. After 2. Nf3 the field is empty again and the
  // halfmove clock stands at 1. The loop checks that these positions were sent, not their order.
  for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                          "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
                          "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
                          "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"}) {
    // Position and go are looked up as one piece of text, so the depth is tied to this very
    // position and not to some other search in the log.
    EXPECT_NE(log.find(std::string("position fen ") + fen + "\ndone position\ngo depth 7\n"),
              std::string::npos)
        << fen;
  }
  // The engine is gone: ended and reaped.
  EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

TEST(Analyse, MovetimeAndTheOutputFile) {
  TempDir dir;
  SaveSmallGame(dir.path());
  FakeEngine fake(kAnswers);
  // The game is named here in lower case and with its extension, and still has to be found as
  // SMALL.
  const Result r = Tool(dir.path(), {"analyse", "small.gam", "--movetime", "250", "-o", "out.pgn"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With -o the game goes to the file, and standard output stays empty.
  EXPECT_EQ(r.out, "");
  std::ifstream in(dir.path() / "out.pgn");
  std::stringstream text;
  text << in.rdbuf();
  // The newlines are left in here, so this check also needs the last move, its evaluation and the
  // result to stand on one line.
  EXPECT_NE(text.str().find("2. Nf3 {[%eval -0.35]} *"), std::string::npos) << text.str();
  EXPECT_NE(fake.Log().find("go movetime 250\n"), std::string::npos);
  // Kept unless forced.
  EXPECT_EQ(Tool(dir.path(), {"analyse", "SMALL", "-o", "out.pgn"}).status, 1);
  // This run and the refused one before it depend on the out.pgn the first run left behind:
  // without --force the existing file gives status 1, with it the file is replaced.
  EXPECT_EQ(Tool(dir.path(), {"analyse", "SMALL", "-o", "out.pgn", "--force"}).status, 0);
  // The joined forms, as export takes them.
  const Result joined = Tool(dir.path(), {"analyse", "SMALL", "--movetime=120", "--output=joined.pgn"});
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "joined.pgn"));
  // The time differs from the 250 of the first run, so this entry can come from the joined form
  // alone.
  EXPECT_NE(fake.Log().find("go movetime 120\n"), std::string::npos);
}

// Progress on standard error (not a terminal here): nothing for a short
// game; for a long one the first and the last position and a line about
// every tenth, not one per position.
TEST(Analyse, ProgressForALongGameOnly) {
  TempDir dir;
  SaveSmallGame(dir.path());
  testing::GameBuilder g;
  std::string knights;
  // Both knights go out and back, four half-moves a round. Six rounds are 24 half-moves, and with
  // the start position that makes the 25 positions named in the progress lines. The board repeats,
  // yet repeated positions are counted again.
  for (int i = 0; i < 6; ++i) knights += "g1f3 g8f6 f3g1 f6g8 ";
  g.Line(0, -1, knights);
  g.Save(dir.path(), "LONG");
  FakeEngine fake(kAnswers);
  const Result small = Tool(dir.path(), {"analyse", "SMALL"});
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(small.err.find("analysing"), std::string::npos) << small.err;
  const Result long_game = Tool(dir.path(), {"analyse", "LONG"});
  ASSERT_EQ(long_game.status, 0) << long_game.err;
  // Found at offset 0: the progress for the first position is the very first thing on standard
  // error.
  EXPECT_EQ(long_game.err.find("gambitry-pgn: analysing LONG: position 1 of 25\n"), 0u) << long_game.err;
  EXPECT_NE(long_game.err.find("position 25 of 25\n"), std::string::npos) << long_game.err;
  const auto lines = std::count(long_game.err.begin(), long_game.err.end(), '\n');
  // The exact number of lines is left open. More than two means something is reported between the
  // first and the last position; fewer than 25 means it is not a line per position.
  EXPECT_GT(lines, 2);
  EXPECT_LT(lines, 25) << long_game.err;
}

// Mate scores change sign like pawn scores: the script's mate in 2 for the side to move is #2 with
// White to move and #-2 after 1. e4, where Black is the one who mates.
TEST(Analyse, MatesFromWhitesSide) {
  TempDir dir;
  SaveSmallGame(dir.path());
  FakeEngine fake("on go\nsay info depth 9 score mate 2\nsay bestmove 0000\n");
  const Result r = Tool(dir.path(), {"analyse", "SMALL"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("{[%eval #2]} 1. e4 {[%eval #-2]}"), std::string::npos) << r.out;
  // Neither --depth nor --movetime was given above, so this is the search the tool falls back on.
  EXPECT_NE(fake.Log().find("go depth 18\n"), std::string::npos) << "the default depth";
}

// The evaluations are added to the game as export writes it: every tag,
// the result and the annotation symbols stay.
TEST(Analyse, KeepsTagsResultAndSymbols) {
  TempDir dir;
  // The symbols come in two spellings, as $ numbers and as a written !?, which has to come out as
  // $5.
  std::ofstream(dir.path() / "club.pgn") << "[Event \"Club\"]\n[Site \"Here\"]\n[Date \"2024.01.02\"]\n"
                                            "[Round \"3\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n"
                                            "[Result \"1-0\"]\n[Opening \"King's pawn\"]\n\n"
                                            "1. e4 $1 e5 $2 2. Nf3 !? 1-0\n";
  ASSERT_EQ(Tool(dir.path(), {"import", "club.pgn", "CLUB"}).status, 0);
  // The plain export is taken first, as the yardstick the analysed text is compared with at the
  // end.
  const Result exported = Tool(dir.path(), {"export", "CLUB"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  FakeEngine fake(kAnswers);
  const Result r = Tool(dir.path(), {"analyse", "CLUB", "--depth", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The last entry ends in a newline on purpose: in the Result tag a quote follows 1-0, so this
  // one matches the result that closes the movetext.
  for (const char* kept : {"[Event \"Club\"]", "[White \"Alpha\"]", "[Result \"1-0\"]",
                           "[Opening \"King's pawn\"]", "1. e4 $1", "e5 $2", "Nf3 $5", "1-0\n"}) {
    EXPECT_NE(r.out.find(kept), std::string::npos) << kept << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find(" *"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[%eval -0.35]"), std::string::npos) << r.out;
  // Nothing but the evaluations added: without them and the move numbers
  // (a comment brings Black's back), the moves are the export's.
  auto moves = [](const std::string& pgn) {
    // Everything up to the first empty line is dropped, which leaves the movetext. The pattern
    // stops at the next closing brace, so it removes one evaluation at a time and leaves other
    // comments alone.
    const std::string text =
        std::regex_replace(pgn.substr(pgn.find("\n\n")), std::regex("\\{\\[%eval [^}]*\\}"), "");
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
      // The pattern must match the whole word: 1. and 1... are dropped, while the result 1-0 stays
      // in the comparison. Comparing words also makes differing line wraps irrelevant.
      if (!std::regex_match(w, std::regex("[0-9]+\\.+"))) words.push_back(w);
    }
    return words;
  };
  EXPECT_EQ(moves(r.out), moves(exported.out));
}

// A set-up game is analysed from its own start, with its clocks and move
// numbers: the FEN tag's position, not the opening one.
TEST(Analyse, ASetUpGameFromItsOwnStart) {
  struct Case {
    const char* fen;
    const char* moves;
    std::vector<const char*> sent;  // the positions the engine is told
    const char* movetext;
  };
  // The first game starts without Black's queen, with White to move. The second starts with Black
  // to move at clocks 3 and 40: Kd7 makes them 4 and 41, then the pawn move e4 resets the first to
  // 0 while the move number stays 41. As Black moves first there, its evaluations start with
  // -0.35.
  for (const Case& c : std::vector<Case>{
           {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            "1. e4 e5",
            {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
             "rnb1kbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
             "rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
            "{[%eval +0.35]} 1. e4 {[%eval -0.35]} 1... e5 {[%eval +0.35]} *"},
           {"4k3/8/8/8/8/8/4P3/4K3 b - - 3 40",
            "40... Kd7 41. e4",
            {"4k3/8/8/8/8/8/4P3/4K3 b - - 3 40", "8/3k4/8/8/8/8/4P3/4K3 w - - 4 41",
             "8/3k4/8/8/4P3/8/8/4K3 b - e3 0 41"},
            "{[%eval -0.35]} 40... Kd7 {[%eval +0.35]} 41. e4 {[%eval -0.35]} *"},
       }) {
    // A fresh folder for each case, since both games are imported under the same name SETUP.
    TempDir dir;
    std::ofstream(dir.path() / "setup.pgn")
        << "[Event \"Odds\"]\n[SetUp \"1\"]\n[FEN \"" << c.fen << "\"]\n\n"
        << c.moves << " *\n";
    ASSERT_EQ(Tool(dir.path(), {"import", "setup.pgn", "SETUP"}).status, 0) << c.fen;
    FakeEngine fake(kAnswers);
    const Result r = Tool(dir.path(), {"analyse", "SETUP", "--depth", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string flat = r.out;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_NE(flat.find(std::string("[FEN \"") + c.fen + "\"]"), std::string::npos) << r.out;
    EXPECT_NE(flat.find(c.movetext), std::string::npos) << r.out;
    std::vector<std::string> sent;
    std::istringstream log(fake.Log());
    for (std::string line; std::getline(log, line);) {
      // The prefix is 13 characters long, so what remains is the bare FEN. The test for position 0
      // skips lines that merely contain the words.
      if (line.rfind("position fen ", 0) == 0) sent.push_back(line.substr(13));
    }
    // The whole list is compared, in order, so a search of the ordinary opening position or a
    // position sent twice would fail here.
    EXPECT_EQ(sent, std::vector<std::string>(c.sent.begin(), c.sent.end())) << c.fen;
  }
}

// A set-up game whose folder (and with it the FEN tag) is gone is analysed
// from its pair's start, as export reads it, and the word says what was
// read off the board.
TEST(Analyse, ASetUpGameWithoutItsFolderFromItsPair) {
  TempDir dir;
  std::ofstream(dir.path() / "setup.pgn") << "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 3 40\"]\n\n"
                                          << "40... Kd7 41. e4 *\n";
  ASSERT_EQ(Tool(dir.path(), {"import", "setup.pgn", "SETUP"}).status, 0);
  // This takes away the folder import made for the game's tags; the saved pair beside it is still
  // there for the tool to read.
  std::filesystem::remove_all(dir.path() / "SETUP");
  FakeEngine fake(kAnswers);
  const Result r = Tool(dir.path(), {"analyse", "SETUP", "--depth", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("SETUP has no FEN tag"), std::string::npos) << r.err;
  // Board and side to move survive, but the clocks do not: 3 and 40 become 0 and 1.
  EXPECT_NE(r.out.find("[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]"), std::string::npos) << r.out;
  // Counting goes on from the replaced clocks, so after Kd7 the engine is told 1 and 2, where the
  // FEN tag would have led to 4 and 41.
  EXPECT_NE(fake.Log().find("position fen 8/3k4/8/8/8/8/4P3/4K3 w - - 1 2\n"), std::string::npos)
      << fake.Log();
}

// GAMBITRY_ENGINE_OPTIONS as on the analysis screen; what the engine lacks
// is a warning, and the analysis goes on.
TEST(Analyse, TheEngineOptionsVariable) {
  TempDir dir;
  SaveSmallGame(dir.path());
  FakeEngine fake(kAnswers);
  setenv("GAMBITRY_ENGINE_OPTIONS", "Hash=32,Foo=2", 1);
  const Result r = Tool(dir.path(), {"analyse", "SMALL", "--depth", "2"});
  // Cleared before the first assertion, because a failing ASSERT leaves the test at once and the
  // variable would then reach the tests that follow.
  unsetenv("GAMBITRY_ENGINE_OPTIONS");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(fake.Log().find("setoption name Hash value 32\n"), std::string::npos) << fake.Log();
  // MultiPV is not among the options in the variable; the tool asks for a single line on its own
  // account.
  EXPECT_NE(fake.Log().find("setoption name MultiPV value 1\n"), std::string::npos) << fake.Log();
  // Compared as a whole: the skipped option is the sole thing reported, and the run still ended
  // with status 0.
  EXPECT_EQ(r.err, "gambitry-pgn: warning: The engine has no option Foo: skipped\n");
}

// An output file that cannot be written is found before any engine runs.
TEST(Analyse, AnOutputThatCannotBeWrittenStopsItFirst) {
  TempDir dir;
  SaveSmallGame(dir.path());
  FakeEngine fake(kAnswers);
  const Result r = Tool(dir.path(), {"analyse", "SMALL", "-o", "nowhere/out.pgn"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gambitry-pgn: cannot write nowhere/out.pgn: No such file or directory\n");
  EXPECT_EQ(fake.Log(), "") << "no engine started";
  // The missing folder is not created on the way to the refusal either.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
}

// Status 2 stands for a command line that makes no sense, status 1 for a sound command whose game
// or engine fails. In both cases standard output must stay empty, so a crash in the middle of the
// analysis leaves no half-written game.
TEST(Analyse, RefusalsAndFailures) {
  TempDir dir;
  SaveSmallGame(dir.path());
  struct Case {
    std::vector<std::string> args;
    const char* script;  // nullptr: no engine at all
    int status;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {{"analyse", "SMALL", "--depth", "5", "--movetime", "9"},
            kAnswers,
            2,
            "gambitry-pgn: --depth and --movetime exclude each other\n"},
           {{"analyse", "SMALL", "--depth", "deep"},
            kAnswers,
            2,
            "gambitry-pgn: --depth needs a whole number above 0, not deep\n"},
           {{"analyse"}, kAnswers, 2, "gambitry-pgn: analyse takes one game name\n"},
           {{"analyse", "SMALL", "--force=yes"}, kAnswers, 2, "gambitry-pgn: unknown option --force=yes\n"},
           {{"analyse", "NONE"}, kAnswers, 1, nullptr},
           {{"analyse", "SMALL"},
            "on go\ncrash\n",
            1,
            "gambitry-pgn: The chess engine stopped unexpectedly (killed by signal 11); nothing written\n"},
           {{"analyse", "SMALL"},
            nullptr,
            1,
            "gambitry-pgn: No chess engine at GAMBITRY_ENGINE=/nowhere/engine\n"},
       }) {
    // Optional, because the last case has to run without a fake. Where there is one, it is made
    // anew for each case and gone at the end of the round.
    std::optional<FakeEngine> fake;
    if (c.script != nullptr) {
      fake.emplace(c.script);
    } else {
      setenv("GAMBITRY_ENGINE", "/nowhere/engine", 1);
    }
    const Result r = Tool(dir.path(), c.args);
    // Cleared right after the run, so that the path to nowhere does not outlast its case.
    unsetenv("GAMBITRY_ENGINE");
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.out, "") << c.args.back();
    if (c.message != nullptr) {
      // Command line mistakes are followed by the usage text, which is cut off here. Where there
      // is no such text, find gives npos and the whole of standard error is compared.
      EXPECT_EQ(r.err.substr(0, r.err.find("Usage")), c.message);
    }
  }
}

// Known scores for 1. e4 e5 2. Nf3 Qh4, where Black leaves the queen.
std::string QueenScript() {
  // Builds a script with one rule per position of the game. Scores are for the side to move, so
  // -30 with Black to move and 30 with White to move both mean +0.30 for White: the game is level
  // until the queen move.
  std::string s;
  auto at = [&](const char* placement, const char* reply) {
    // The text given stops after the side to move, so the rules leave out castling rights, en
    // passant square and clocks.
    s += std::string("on position fen ") + placement + "\n" + reply;
  };
  at("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
     "say info depth 9 score cp 30 pv e2e4\nsay bestmove e2e4\n");
  at("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b",
     "say info depth 9 score cp -30 pv e7e5\nsay bestmove e7e5\n");
  at("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w",
     "say info depth 9 score cp 30 pv g1f3\nsay bestmove g1f3\n");
  // The position before the mistake. Its line b8c6 f1b5 a7a6 is what the annotated game shows as
  // the better variation, 2... Nc6 3. Bb5 a6.
  at("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b",
     "say info depth 9 score cp -30 pv b8c6 f1b5 a7a6\nsay bestmove b8c6\n");
  // White to move can take the queen: 900 here becomes +9.00 after 2... Qh4, up from +0.30 one
  // move earlier.
  at("rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w",
     "say info depth 9 score cp 900 pv f3h4\nsay bestmove f3h4\n");
  return s;
}

std::string Flat(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// One and the same mistake is judged under four sets of thresholds, so that the mark follows from
// the thresholds and not from the score alone.
TEST(Annotate, ASavedGameGetsMarksEvaluationsAndTheBetterLine) {
  TempDir dir;
  testing::GameBuilder g;
  g.Line(0, -1, "e2e4 e7e5 g1f3 d8h4");
  g.Save(dir.path(), "QUEEN");
  FakeEngine fake(QueenScript());
  struct Case {
    std::vector<std::string> thresholds;
    const char* expected;
  };
  // Thresholds are drops in winning chances, not pawns. The second case gives $2 with limits 0.8
  // and 1, so the drop from +0.30 to +9.00 lies between them. Raising --mistake to 1 therefore
  // leaves $6, and that weaker mark comes without the better line. At 2 throughout there is no
  // mark, but the evaluation stays.
  for (const Case& c : std::vector<Case>{
           {{}, "2... Qh4 $4 {[%eval +9.00]} (2... Nc6 3. Bb5 a6) *"},
           {{"--inaccuracy", "0.5", "--mistake", "0.8", "--blunder", "1"},
            "2... Qh4 $2 {[%eval +9.00]} (2... Nc6 3. Bb5 a6) *"},
           {{"--inaccuracy", "0.5", "--mistake", "1", "--blunder", "1"}, "2... Qh4 $6 {[%eval +9.00]} *"},
           {{"--inaccuracy", "2", "--mistake", "2", "--blunder", "2"}, "2... Qh4 {[%eval +9.00]} *"},
       }) {
    std::vector<std::string> args = {"analyse", "--annotate", "QUEEN", "--movetime", "10"};
    // Nothing is added for the first case, which thus tests the default thresholds.
    args.insert(args.end(), c.thresholds.begin(), c.thresholds.end());
    const Result r = Tool(dir.path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string flat = Flat(r.out);
    // The moves before the queen move keep the evaluation at +0.30, so they must carry no symbol
    // under any of the four sets.
    EXPECT_NE(flat.find(std::string("1. e4 {[%eval +0.30]} 1... e5 {[%eval +0.30]} 2. Nf3 {[%eval +0.30]} ") +
                        c.expected),
              std::string::npos)
        << r.out;
  }
  EXPECT_NE(fake.Log().find("go movetime 10\n"), std::string::npos);
}

// A game annotated in the program keeps its evaluations in TAGS.PGN: the
// export writes them, analyse and analyse --annotate put their own instead.
TEST(Annotate, KeptEvaluationsAreExportedAndSearchedAgain) {
  TempDir dir;
  testing::GameBuilder g;
  g.Line(0, -1, "e2e4 e7e5 g1f3 d8h4");
  g.Save(dir.path(), "QUEEN");
  GameTags tags;
  tags.Nags[{0, 4}] = {4};
  // The evaluation is stored with the key of the position after 1. e4, computed from the game just
  // built. The engine script has no answer of 77, so +0.77 in an output can come from the kept
  // evaluation alone.
  tags.Evals[{0, 1}] = {PositionKey(*g.rec, 0, 1).value(), "+0.77", 0, ""};
  std::filesystem::create_directories(dir.path() / "QUEEN");
  std::ofstream(dir.path() / "QUEEN" / "TAGS.PGN") << TagsFileText(tags);
  const Result exported = Tool(dir.path(), {"export", "QUEEN"});
  // The export runs before there is an engine: one kept evaluation and one kept symbol give
  // exactly one of each, and the other moves stay bare.
  EXPECT_NE(Flat(exported.out).find("1. e4 {[%eval +0.77]} 1... e5 2. Nf3 Qh4 $4 *"), std::string::npos)
      << exported.out;
  FakeEngine fake(QueenScript());
  for (const bool annotate : {false, true}) {
    std::vector<std::string> args = {"analyse", "QUEEN", "--movetime", "10"};
    // The option goes in right behind the command word, ahead of the game name.
    if (annotate) args.insert(args.begin() + 1, "--annotate");
    const Result r = Tool(dir.path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Flat(r.out).find("1. e4 {[%eval +0.30]} 1... e5"), std::string::npos) << r.out;
    // The old value must be gone altogether, not stand beside the new one.
    EXPECT_EQ(r.out.find("+0.77"), std::string::npos) << r.out;
  }
}

TEST(Annotate, EveryGameOfAFileSideBySideKeepingTheirSymbols) {
  TempDir dir;
  // Both games have the same moves. The second differs in its own !?, a comment and a decided
  // result, which are the things annotating must leave alone.
  std::ofstream(dir.path() / "games.pgn") << "[Event \"one\"]\n\n1. e4 e5 2. Nf3 Qh4 *\n\n"
                                             "[Event \"two\"]\n\n1. e4 e5 2. Nf3 Qh4!? {bold} 1-0\n";
  FakeEngine fake(QueenScript());
  const Result r = Tool(
      dir.path(), {"analyse", "--annotate", "games.pgn", "--jobs", "2", "--depth", "3", "-o", "out.pgn"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(dir.path() / "out.pgn");
  std::stringstream text;
  text << in.rdbuf();
  const std::string flat = Flat(text.str());
  const size_t one = flat.find("[Event \"one\"]");
  const size_t two = flat.find("[Event \"two\"]");
  // With two jobs the games may finish in either order, but they are written in the order of the
  // input file. If the first were missing, find would give npos and fail here; a missing second
  // game shows in the checks below.
  ASSERT_LT(one, two) << flat;
  EXPECT_NE(flat.find("2... Qh4 $4 {[%eval +9.00]} (2... Nc6 3. Bb5 a6) *"), std::string::npos) << flat;
  // The queen move is the same mistake as in the first game, yet its own $5 stays and neither $4
  // nor a better line is added. The evaluation comes after the game's comment.
  EXPECT_NE(flat.find("2... Qh4 $5 {bold} {[%eval +9.00]} 1-0"), std::string::npos) << flat;
  EXPECT_NE(fake.Log().find("go depth 3\n"), std::string::npos);
}

TEST(Annotate, Refusals) {
  TempDir dir;
  SaveSmallGame(dir.path());
  FakeEngine fake(kAnswers);
  // The third case lowers --blunder alone, to 0.15, which falls below a default threshold: the
  // order is checked over all three values, given or not.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"analyse", "--annotate", "SMALL", "--jobs", "0"}, "--jobs needs a whole number above 0, not 0"},
           {{"analyse", "--annotate", "SMALL", "--mistake", "3"},
            "--mistake needs a drop in winning chances above 0 and at most 2, not 3"},
           {{"analyse", "--annotate", "SMALL", "--blunder", "0.15"},
            "the thresholds must not fall: --inaccuracy <= --mistake <= --blunder"},
           {{"analyse", "SMALL", "--jobs", "2"}, "--jobs and the thresholds go with --annotate"},
       }) {
    const Result r = Tool(dir.path(), args);
    EXPECT_EQ(r.status, 2) << message;
    // Only the first line is compared, since more text may follow the message.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "gambitry-pgn: " + message);
  }
  const Result missing = Tool(dir.path(), {"analyse", "--annotate", "none.pgn"});
  // The command itself is in order here, so a file that cannot be read gives status 1 and not the
  // 2 of the cases above.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read none.pgn"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace gambitry::pgn
