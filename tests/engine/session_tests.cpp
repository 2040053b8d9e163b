// SPDX-License-Identifier: GPL-3.0-or-later
// A conversation with an engine, against the scripted fake engine: what is
// sent, what is read, and every way an engine can fail the program: not
// there, crashing, hanging, writing nonsense, not ending when told.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "engine/analysis.h"
#include "engine/engine_lookup.h"
#include "rules/board.h"
#include "session_support.h"
#include "support/fake_engine.h"

namespace gambitry {
namespace {

using engine::EngineSession;
using Phase = EngineSession::Phase;
using testing::FakeEngine;

using testing::Opening;
using testing::PollUntil;

// No child of this test is left, not even one waiting to be reaped.
bool NoChildLeft() {
  // waitpid returns 0 while a child still runs and a process number when it has just reaped one,
  // and both mean that a child was left. Only -1 with ECHILD says there is none.
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// An engine that answers may be slow to start on a loaded machine (the
// suite runs in parallel, under the sanitizers too): its wait is long. Only
// the tests of an engine that never answers wait the short time.
// The grace is long for the same reason (an engine that quits ends it at
// once); the test of an engine that ignores quit sets its own.
engine::EngineSettings Quick(double answer_seconds = 10, double grace_seconds = 2) {
  // Everything but the two waits keeps its default, among them the three lines that the first test
  // expects to see asked for.
  engine::EngineSettings settings;
  settings.AnswerSeconds = answer_seconds;
  settings.GraceSeconds = grace_seconds;
  return settings;
}

// Follows one conversation from greeting to quit: first the values read from the info lines, then
// the complete log of what was sent.
TEST(EngineSession, GreetsSearchesAndReadsTheLines) {
  FakeEngine fake(
      "on go\n"
      "say info string hello\n"
      "say info depth 1 multipv 1 score cp 20 pv e2e4\n"
      "say info depth 7 seldepth 9 multipv 1 score cp 31 nodes 8541 time 21 pv g1f3 c7c5 e2e4\n"
      "say info depth 7 seldepth 9 multipv 2 score cp -12 nodes 8600 time 22 pv e2e4 e7e5\n"
      "say info depth 7 seldepth 9 multipv 3 score mate 2 nodes 8700 time 23 pv d2d4\n");
  EngineSession session(Quick());
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI)) << session.Failure();
  session.Search(Opening(), "go infinite");
  // The third line at depth 7 is the last thing the script says, so once it is in, the lines
  // before it have been read too.
  ASSERT_TRUE(PollUntil(session, [&] {
    return session.Lines().size() == 3 && session.Lines()[2].Depth == 7;
  })) << session.Failure();
  EXPECT_EQ(session.EngineName(), "Fake Engine 1.0");
  EXPECT_EQ(session.CurrentPhase(), Phase::Searching);
  // The figures for the whole search follow the latest info line: 8700 nodes and 23 ms come from
  // the third line, not the 8541 and 21 of the first.
  EXPECT_EQ(session.Depth(), 7);
  EXPECT_EQ(session.SelDepth(), 9);
  EXPECT_EQ(session.Nodes(), 8700);
  EXPECT_EQ(session.TimeMs(), 23);
  EXPECT_EQ(session.Lines()[0].Value.Value, 31);
  // The depth 1 report for the same line number has been replaced: the moves are those of depth 7,
  // not the earlier e2e4.
  EXPECT_EQ(session.Lines()[0].Moves, (std::vector<std::string>{"g1f3", "c7c5", "e2e4"}));
  EXPECT_EQ(session.Lines()[1].Value.Value, -12);
  EXPECT_TRUE(session.Lines()[2].Value.Mate);
  session.Stop();
  // The whole log is compared, so the order is fixed as well: options before ucinewgame, then
  // isready, and the position only after that. "quit" has no "done" line after it.
  EXPECT_EQ(fake.Log(),
            "uci\ndone uci\n"
            "setoption name MultiPV value 3\ndone setoption\n"
            "ucinewgame\ndone ucinewgame\n"
            "isready\ndone isready\n"
            "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\ndone position\n"
            "go infinite\ndone go\n"
            "stop\ndone stop\n"
            "quit\n");
  EXPECT_TRUE(NoChildLeft());
}

// This engine greets with a line of free text, which is passed over, and offers no options. Its
// info line has no multipv field and is taken as the first line.
TEST(EngineSession, OneLineFromAnEngineWithoutMultiPv) {
  FakeEngine fake(
      "on uci\n"
      "say Some Engine by somebody\n"
      "say id name Plain\n"
      "say uciok\n"
      "on isready\n"
      "say readyok\n"
      "on go\n"
      "say info depth 3 score cp 5 pv e2e4\n"
      "say bestmove e2e4\n",
      false);
  EngineSession session(Quick());
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
  session.Search(Opening(), "go depth 3");
  ASSERT_TRUE(PollUntil(session, [&] { return session.CurrentPhase() == Phase::Finished; }))
      << session.Failure();
  EXPECT_EQ(session.Lines().size(), 1u);
  EXPECT_EQ(session.Lines()[0].Value.Value, 5);
  // MultiPV was not offered, so it must not be sent, not even to ask for one line.
  EXPECT_EQ(fake.Log().find("setoption"), std::string::npos);
  // Another search on the same engine.
  session.Search(Opening(), "go depth 3");
  // The phase has to change within Search itself. If it still read Finished, the wait below would
  // pass without a second search.
  EXPECT_EQ(session.CurrentPhase(), Phase::Searching);
  ASSERT_TRUE(PollUntil(session, [&] { return session.CurrentPhase() == Phase::Finished; }));
  session.Stop();
  EXPECT_TRUE(NoChildLeft());
}

struct FailureCase {
  const char* name;
  const char* script;
  // True lets the fake greet by itself, for failures that come after "go". False leaves the
  // greeting to the script, for engines that fail during it.
  bool greet;
  // The complete message, compared word for word.
  const char* failure;
};

class EngineFails : public ::testing::TestWithParam<FailureCase> {};

// Failures show up while polling, not in Start, which succeeds in these cases. A silent engine
// uses up its whole answer time, so those cases are picked out by their message and wait half a
// second. That number is also part of the message, so the two must agree.
TEST_P(EngineFails, WithAClearMessage) {
  FakeEngine fake(GetParam().script, GetParam().greet);
  const bool silent = std::string_view(GetParam().failure).find("did not answer") != std::string_view::npos;
  EngineSession session(silent ? Quick(0.5) : Quick());
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
  session.Search(Opening(), "go infinite");
  ASSERT_TRUE(PollUntil(
      session, [&] { return session.CurrentPhase() == Phase::Failed; }, 10));
  EXPECT_EQ(session.Failure(), GetParam().failure);
  // The session has already failed here, yet after Stop no child may be left to reap.
  session.Stop();
  EXPECT_TRUE(NoChildLeft());
}

// The cases go from an engine that ends or stays silent to one whose output cannot be used. The
// fake turns \x01 and \x02 into raw bytes, and the message shows a "?" for each. The line of 70000
// characters is over the limit of 64 KiB, which is 65536. "hello" does not have the form of a
// move, while e7e5 does but moves a Black pawn with White to move.
INSTANTIATE_TEST_SUITE_P(
    Scripts, EngineFails,
    ::testing::Values(
        FailureCase{"CrashesAtGo", "on go\nsay info depth 1 score cp 3 pv e2e4\ncrash\n", true,
                    "The chess engine stopped unexpectedly (killed by signal 11)"},
        FailureCase{"ExitsAtStart", "exit 3\n", false,
                    "The chess engine stopped unexpectedly (exit status 3)"},
        FailureCase{"NoUciOk", "on uci\nsay id name Mute\n", false,
                    "The chess engine did not answer: no uciok within 0.5 seconds"},
        FailureCase{"NoReadyOk", "on uci\nsay uciok\n", false,
                    "The chess engine did not answer: no readyok within 0.5 seconds"},
        FailureCase{"ControlCharacters", "on uci\nraw \\x01\\x02garbage\\n\n", false,
                    "The chess engine writes no UCI text: \"??garbage\""},
        FailureCase{"EndlessLine", "on uci\nlong 70000\n", false,
                    "The chess engine writes no UCI text: a line of more than 64 KiB"},
        FailureCase{"ScoreWithoutNumber", "on go\nsay info depth 2 score cp lots pv e2e4\n", true,
                    "The chess engine's output makes no sense: a score without its value"},
        FailureCase{"LineOfNoMoves", "on go\nsay info depth 2 score cp 1 pv hello\n", true,
                    "The chess engine's output makes no sense: \"hello\" in a line is no move"},
        FailureCase{
            "MoveOfTheWrongSide", "on go\nsay info depth 2 score cp 1 pv e7e5\n", true,
            "The chess engine's output makes no sense: the move e7e5 has no piece of the side to move "
            "on its square"},
        FailureCase{"BestMoveNonsense", "on go\nsay bestmove nonsense\n", true,
                    "The chess engine's output makes no sense: \"bestmove nonsense\""}),
    [](const auto& p) { return std::string(p.param.name); });

// The fake keeps running after "quit", so Stop has to wait out the grace of 0.3 seconds and then
// kill it.
TEST(EngineSession, AnEngineThatIgnoresQuitIsKilledAfterTheGrace) {
  FakeEngine fake("hold\n");
  EngineSession session(Quick(10, 0.3));
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
  session.Search(Opening(), "go infinite");
  ASSERT_TRUE(PollUntil(session, [&] { return session.CurrentPhase() == Phase::Searching; }));
  const auto start = std::chrono::steady_clock::now();
  session.Stop();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Shows that Stop did wait and did not kill at once; the bound is a little under 0.3 to leave
  // room for the timing.
  EXPECT_GE(took, 0.25);
  EXPECT_TRUE(NoChildLeft());
}

// The file may be executed but is neither a binary nor a script with a "#!" line, so the system
// refuses to run it. Unlike the failures above, this one is known when Start returns.
TEST(EngineSession, AProgramThatCannotRun) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "not-a-program").string();
  std::ofstream(path) << "plain text\n";
  chmod(path.c_str(), 0755);
  EngineSession session(Quick());
  EXPECT_FALSE(session.Start(path));
  EXPECT_EQ(session.CurrentPhase(), Phase::Failed);
  // Compares the beginning alone, because the rest gives the system's reason. rfind with position
  // 0 finds the text just at the very start.
  EXPECT_EQ(session.Failure().rfind("The chess engine did not start: ", 0), 0u) << session.Failure();
  EXPECT_TRUE(NoChildLeft());
}

// Programs that are no engine: one answers "uci" with "uci", one writes
// without end.
TEST(EngineSession, ProgramsThatAreNoEngine) {
  struct Case {
    const char* program;
    const char* failure;
  };
  // cat sends back what it is given, so "uci" returns but no "uciok" follows and the wait runs
  // out. yes is refused for what it writes, so it gets the long wait.
  for (const Case& c :
       std::vector<Case>{{"/bin/cat", "The chess engine did not answer: no uciok within 0.5 seconds"},
                         {"/usr/bin/yes", "The chess engine does not speak UCI: \"y\""}}) {
    const bool silent = std::string_view(c.failure).find("did not answer") != std::string_view::npos;
    EngineSession session(silent ? Quick(0.5) : Quick());
    ASSERT_TRUE(session.Start(c.program)) << session.Failure();
    session.Search(Opening(), "go infinite");
    ASSERT_TRUE(PollUntil(
        session, [&] { return session.CurrentPhase() == Phase::Failed; }, 10))
        << c.program;
    EXPECT_EQ(session.Failure(), c.failure);
    session.Stop();
    EXPECT_TRUE(NoChildLeft());
  }
}

// An engine named by the user comes first, then "stockfish" in the directories of the path, then
// the fallback list. Exactly one of program and message is filled in.
TEST(FindEngine, NamedOnPathOrFallback) {
  testing::TempDir dir;
  const std::string bin = (dir.path() / "bin").string();
  std::filesystem::create_directory(bin);
  const std::string stockfish = bin + "/stockfish";
  std::ofstream(stockfish) << "#!/bin/sh\n";
  chmod(stockfish.c_str(), 0755);
  const std::string other = bin + "/other";
  std::ofstream(other) << "#!/bin/sh\n";
  chmod(other.c_str(), 0755);
  // Gets no execute permission, unlike the two files above, so it exists but cannot serve as an
  // engine.
  const std::string plain = bin + "/plain";
  std::ofstream(plain) << "not executable\n";

  struct Case {
    engine::EngineSearch search;
    std::string program;
    std::string message;
  };
  // The first case passes over /nowhere and finds stockfish in the next directory; the second has
  // nothing on the path and takes the first fallback that exists. A name without a slash, such as
  // "other", is looked up on the path. The messages repeat the name as the user gave it.
  const std::vector<Case> cases = {
      {{"", "/nowhere:" + bin, {}}, stockfish, ""},
      {{"", "/nowhere", {"/nowhere/stockfish", other}}, other, ""},
      {{"", "/nowhere", {}}, "", engine::kNoEngineMessage},
      {{other, "/nowhere", {}}, other, ""},
      {{"other", bin, {}}, other, ""},
      // Named by the user: that one, or a message naming it; no stand-in.
      {{"missing", bin, {stockfish}}, "", "No chess engine at GAMBITRY_ENGINE=missing"},
      {{plain, bin, {}}, "", "No chess engine at GAMBITRY_ENGINE=" + plain},
  };
  for (const Case& c : cases) {
    const engine::FoundEngine found = engine::FindEngine(c.search);
    EXPECT_EQ(found.Program, c.program) << c.search.Named << " " << c.search.Path;
    EXPECT_EQ(found.Message, c.message) << c.search.Named << " " << c.search.Path;
  }
}

}  // namespace
}  // namespace gambitry
