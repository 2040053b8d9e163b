// SPDX-License-Identifier: GPL-3.0-or-later
// One engine for many positions: a search stopped for the next position
// and what the engine still says of it passed over, the number of lines
// changed in the middle, the options of GAMBITRY_ENGINE_OPTIONS, an engine
// that ends after its bestmove, and the engine's process group ended with
// it whichever way the program leaves it.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/analysis.h"
#include "engine/engine_process.h"
#include "rules/board.h"
#include "session_support.h"
#include "support/fake_engine.h"

namespace gambitry {
namespace {

using engine::EngineSession;
using engine::EngineSettings;
using Phase = EngineSession::Phase;
using testing::FakeEngine;

using testing::Opening;
using testing::PollUntil;

chess::Position AfterE4() {
  chess::Position pos;
  EXPECT_EQ(chess::Position::FromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", pos), "");
  return pos;
}

// Replaces just the two waits and keeps whatever else the caller put in, so options read by
// FromText pass through unchanged.
EngineSettings Quick(EngineSettings settings = {}) {
  settings.AnswerSeconds = 10;
  settings.GraceSeconds = 2;
  return settings;
}

// The fake logs a command when it arrives and a "done" line once it has handled it. Dropping the
// "done" lines leaves the commands in the order received.
std::vector<std::string> Received(const FakeEngine& fake) {
  std::vector<std::string> out;
  std::istringstream in(fake.Log());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("done ", 0) != 0) out.push_back(line);
  }
  return out;
}

// Counts whole lines that are equal, so "uci" does not count "ucinewgame".
int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The exact text the session is expected to send. These serve both as triggers in the fake's
// script and as expected log lines, so a change in the clocks or the castling field would break
// both uses.
constexpr const char* kStartFen = "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kE4Fen = "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// Until its bestmove the engine still speaks of the search stopped: a line
// of White's moves, which the position after 1. e4 cannot have. It is
// passed over, and the new position's lines are read.
TEST(FollowingEngine, TheStoppedSearchIsPassedOver) {
  // The fake gives no bestmove for the first position until "stop" arrives, and then sends one
  // more info line before it. Read against the new position, that d2d4 would be a move of the side
  // not to move, which the session treats as a failure.
  FakeEngine fake(std::string("on ") + kStartFen +
                  "\n"
                  "say info depth 9 multipv 1 score cp 30 nodes 10 time 10 pv e2e4\n"
                  "on stop\n"
                  "say info depth 10 multipv 1 score cp 31 nodes 20 time 20 pv d2d4\n"
                  "say bestmove d2d4\n"
                  "on " +
                  kE4Fen +
                  "\n"
                  "say info depth 4 multipv 1 score cp -25 nodes 30 time 5 pv e7e5\n");
  EngineSession session(Quick());
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
  session.Search(Opening(), "go infinite");
  // A line has to be in before the next Search, so that the second call really interrupts a
  // running search.
  ASSERT_TRUE(PollUntil(session, [&] { return !session.Lines().empty() && session.Lines()[0].Reported; }));
  session.Search(AfterE4(), "go infinite");
  // This relies on Search clearing the old report: if e2e4 still counted as reported, the wait
  // would end at once and the move check below would fail. Stopping on Failed as well shows the
  // session's message at once instead of after the full 20 seconds.
  ASSERT_TRUE(PollUntil(session,
                        [&] {
                          return session.CurrentPhase() == Phase::Failed ||
                                 (!session.Lines().empty() && session.Lines()[0].Reported);
                        }))
      << session.Failure() << fake.Log();
  // The wait above also ends on a failure, so the phase is settled before Lines()[0] is read.
  ASSERT_EQ(session.CurrentPhase(), Phase::Searching) << session.Failure();
  EXPECT_EQ(session.Lines()[0].Moves, std::vector<std::string>{"e7e5"});
  // The stopped search reached depths 9 and 10, so a depth left over from it could not pass for 4.
  EXPECT_EQ(session.Lines()[0].Depth, 4);
  session.Stop();
  const std::vector<std::string> got = Received(fake);
  // One greeting and one isready for two positions show that the same process was kept for both.
  EXPECT_EQ(Count(got, "uci"), 1) << "no second greeting";
  EXPECT_EQ(Count(got, "isready"), 1);
  // Just the tail of the log is compared, which leaves the greeting and the options to other
  // tests. The order matters: "stop" goes out before the next position and again before "quit".
  const std::vector<std::string> expected{kStartFen,     "go infinite", "stop", kE4Fen,
                                          "go infinite", "stop",        "quit"};
  // With fewer lines than expected, end() minus the expected size would point before the start of
  // the vector.
  ASSERT_GE(got.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<long>(expected.size()), got.end()), expected);
}

// + and - on the screen: the lines asked for change, and the search starts
// again with them.
TEST(FollowingEngine, MoreOrFewerLines) {
  FakeEngine fake("on go\nsay info depth 3 multipv 1 score cp 1 nodes 1 time 1 pv e2e4\n");
  EngineSession session(Quick());
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
  session.Search(Opening(), "go infinite");
  // The first search must have reached the fake before the number of lines changes, or its
  // position and go might be missing from the log compared below.
  ASSERT_TRUE(PollUntil(session, [&] { return fake.Saw("done go"); }));
  // There is no poll between the two changes, yet the expected log holds a full search with 5
  // lines before the one with 1. So a change is carried out by itself and not merged with the
  // next.
  session.SetLines(5);
  EXPECT_EQ(session.LinesAsked(), 5);
  session.SetLines(1);
  EXPECT_EQ(session.LinesAsked(), 1);
  // Looks in the raw log, "done" lines included, for a position sent right after the option for
  // one line was handled.
  ASSERT_TRUE(PollUntil(
      session, [&] { return fake.Log().find("value 1\ndone setoption\nposition") != std::string::npos; }));
  session.Stop();
  const std::vector<std::string> got = Received(fake);
  const std::vector<std::string> expected{"setoption name MultiPV value 3",
                                          "setoption name UCI_AnalyseMode value true",
                                          "ucinewgame",
                                          "isready",
                                          kStartFen,
                                          "go infinite",
                                          "stop",
                                          "setoption name MultiPV value 5",
                                          kStartFen,
                                          "go infinite",
                                          "stop",
                                          "setoption name MultiPV value 1",
                                          kStartFen,
                                          "go infinite",
                                          "stop",
                                          "quit"};
  // Keeps what follows the first MultiPV option, so the greeting is left out. Analysis mode lines
  // are dropped here and from the expected list, so they play no part in the comparison.
  std::vector<std::string> from_multipv;
  bool on = false;
  for (const std::string& line : got) {
    on = on || line == "setoption name MultiPV value 3";
    if (on && line.find("UCI_AnalyseMode") == std::string::npos) from_multipv.push_back(line);
  }
  // The erase below goes by place: entry 1 is the analysis mode line. A new entry put before it in
  // the list would shift what is removed.
  std::vector<std::string> want = expected;
  want.erase(want.begin() + 1);  // the fake offers no analysis mode
  EXPECT_EQ(from_multipv, want);
}

// Without a Threads entry, the cases get half the cores but at least one: 8 gives 4, 4 gives 2,
// and both 1 and 0 give 1.
TEST(EngineOptions, DefaultsAndTheVariable) {
  struct Case {
    const char* text;
    unsigned cores;
    std::vector<std::string> options;  // name=value, named by the user marked with '!'
    int multipv;
    const char* problems;
  };
  // Names match without regard to case: " hash = 64 " replaces the default Hash, keeps the user's
  // spelling and loses its outer spaces, while the space inside "Skill Level" stays. MultiPV goes
  // to its own field and not into the options. In the last case three pieces are reported as
  // written, yet Hash=32 beside them still counts.
  for (const Case& c : std::vector<Case>{
           {"", 8, {"Threads=4", "Hash=256"}, 3, ""},
           {"", 1, {"Threads=1", "Hash=256"}, 3, ""},
           {"", 0, {"Threads=1", "Hash=256"}, 3, ""},
           {"Threads=4,Hash=512,MultiPV=3", 16, {"!Threads=4", "!Hash=512"}, 3, ""},
           {" hash = 64 , Skill Level=3,MultiPV=2", 2, {"Threads=1", "!hash=64", "!Skill Level=3"}, 2, ""},
           {"Threads,=3,MultiPV=x,Hash=32",
            4,
            {"Threads=2", "!Hash=32"},
            3,
            "GAMBITRY_ENGINE_OPTIONS: not NAME=VALUE, skipped: \"Threads\" \"=3\" \"MultiPV=x\""}}) {
    const EngineSettings s = EngineSettings::FromText(c.text, c.cores);
    std::vector<std::string> got;
    // The mark tells a value the user named from a default, a difference that decides whether an
    // option the engine lacks is reported.
    for (const engine::EngineOption& o : s.Options)
      got.push_back((o.Named ? "!" : "") + o.Name + "=" + o.Value);
    EXPECT_EQ(got, c.options) << c.text;
    EXPECT_EQ(s.MultiPv, c.multipv) << c.text;
    EXPECT_EQ(s.Problems, c.problems) << c.text;
  }
}

// The options are sent after the greeting as the engine spells them; what
// it does not offer is said once and skipped; the program's own default
// stays within the engine's range.
TEST(EngineOptions, SentOrReportedOnce) {
  // The false at the end turns off the fake's own greeting, so the script has to answer "uci" and
  // "isready" itself. It offers "hash" in lower case with a maximum of 128, and neither Threads
  // nor Ponder.
  FakeEngine fake(
      "on uci\n"
      "say id name Small\n"
      "say option name hash type spin default 16 min 1 max 128\n"
      "say option name Skill Level type spin default 20 min 0 max 20\n"
      "say option name MultiPV type spin default 1 min 1 max 500\n"
      "say uciok\n"
      "on isready\n"
      "say readyok\n",
      false);
  // Leaves the default Hash=256 in place beside the options named by the user, and the piece "x"
  // as a problem of the text.
  EngineSettings settings = Quick(EngineSettings::FromText("Threads=2,skill level=5,Ponder=false,x", 8));
  EngineSession session(settings);
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
  session.Search(Opening(), "go infinite");
  ASSERT_TRUE(PollUntil(session, [&] { return fake.Saw("done go"); }));
  session.Poll(0);
  // What was wrong in the text and what the engine does not offer come joined in one notice.
  // Taking it empties it, so the second call returns nothing.
  EXPECT_EQ(
      session.TakeNotice(),
      "GAMBITRY_ENGINE_OPTIONS: not NAME=VALUE, skipped: \"x\"; the engine has no option Threads, Ponder: "
      "skipped");
  EXPECT_EQ(session.TakeNotice(), "") << "said once";
  session.Stop();
  const std::vector<std::string> got = Received(fake);
  // The default of 256 is lowered to the engine's maximum of 128 and sent under the engine's
  // spelling "hash". Likewise the user's "skill level" goes out as "Skill Level".
  EXPECT_EQ(Count(got, "setoption name hash value 128"), 1) << fake.Log();
  EXPECT_EQ(Count(got, "setoption name Skill Level value 5"), 1) << fake.Log();
  for (const std::string& line : got) {
    EXPECT_EQ(line.find("Threads"), std::string::npos) << line;
    EXPECT_EQ(line.find("Ponder"), std::string::npos) << line;
  }
}

// A one-shot engine: bestmove, then it ends with status 0. That is no
// crash; the next position starts it again.
TEST(FollowingEngine, AnEngineThatEndsAfterItsBestMoveIsNoCrash) {
  FakeEngine fake(
      "on go\n"
      "say info depth 2 multipv 1 score cp 5 nodes 5 time 5 pv e2e4\n"
      "say bestmove e2e4\n"
      "exit 0\n");
  EngineSession session(Quick());
  ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
  session.Search(Opening(), "go depth 2");
  ASSERT_TRUE(PollUntil(session, [&] { return session.CurrentPhase() != Phase::Searching; }));
  // Long after the end, still no failure.
  for (int i = 0; i < 20; ++i) session.Poll(10);
  EXPECT_EQ(session.CurrentPhase(), Phase::Finished) << session.Failure();
  EXPECT_EQ(session.Lines()[0].Moves, std::vector<std::string>{"e2e4"});
  // There is no second Start here: Search itself has to run the program again, which is why two
  // greetings are expected in the log.
  session.Search(Opening(), "go depth 2");
  ASSERT_TRUE(PollUntil(session, [&] {
    return session.CurrentPhase() == Phase::Finished || session.CurrentPhase() == Phase::Failed;
  }));
  EXPECT_EQ(session.CurrentPhase(), Phase::Finished) << session.Failure();
  EXPECT_EQ(Count(Received(fake), "uci"), 2) << "started again";
}

// Engines that do not hold out to the next position: one answers stop with
// its bestmove and then ends, one never answers stop (it goes on with the
// old search). Neither is a failure: a new engine is started for the next
// position, and the silent one's time-out is said.
TEST(FollowingEngine, AnEngineThatEndsAtStopOrNeverAnswersItIsStartedAgain) {
  struct Case {
    const char* name;
    const char* at_stop;  // the engine's answer to stop
    const char* notice;
  };
  for (const Case& c : std::vector<Case>{
           {"ends at stop", "say bestmove e2e4\nexit 0\n", ""},
           {"never answers stop", "",
            "The chess engine did not answer stop within 0.5 seconds: started again"},
       }) {
    FakeEngine fake(std::string("on ") + kStartFen +
                    "\n"
                    "say info depth 9 multipv 1 score cp 30 nodes 10 time 10 pv e2e4\n"
                    "on stop\n" +
                    c.at_stop + "on " + kE4Fen +
                    "\n"
                    "say info depth 4 multipv 1 score cp -25 nodes 30 time 5 pv e7e5\n");
    EngineSettings settings = Quick();
    settings.StopSeconds = 0.5;
    EngineSession session(settings);
    ASSERT_TRUE(session.Start(GAMBITRY_FAKE_UCI));
    session.Search(Opening(), "go infinite");
    ASSERT_TRUE(PollUntil(session, [&] { return !session.Lines().empty() && session.Lines()[0].Reported; }))
        << c.name;
    session.Search(AfterE4(), "go infinite");
    std::string notice;
    ASSERT_TRUE(PollUntil(session,
                          [&] {
                            notice += session.TakeNotice();
                            return session.CurrentPhase() == Phase::Failed ||
                                   (!session.Lines().empty() && session.Lines()[0].Reported);
                          }))
        << c.name << "\n"
        << fake.Log();
    ASSERT_EQ(session.CurrentPhase(), Phase::Searching) << c.name << ": " << session.Failure();
    EXPECT_EQ(session.Lines()[0].Moves, std::vector<std::string>{"e7e5"}) << c.name;
    EXPECT_EQ(notice, c.notice) << c.name;
    EXPECT_EQ(Count(Received(fake), "uci"), 2) << c.name << ": started again";
    EXPECT_EQ(fake.PositionSent(), kE4Fen) << c.name;
    session.Stop();
  }
}

// A process's state letter from /proc, or 0 when it is gone.
char ProcessState(pid_t pid) {
  // The line reads like "42 (sh) S 1 ...". The program's name in the brackets may hold spaces and
  // brackets itself, so the last ')' is the one to look for. Here it is at index 6 and the state
  // letter at 8.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return 0;
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Looks once before it checks the time, so 0 seconds asks about this moment. A zombie counts as
// gone: it has ended, and this test cannot reap a process that is not its own child.
bool GoneWithin(pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const char state = ProcessState(pid);
    if (state == 0 || state == 'Z' || state == 'X') return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A wrapper script that starts a child of its own (a stand-in for the
// engine proper) beside the engine: every way the program leaves the
// engine ends that child too.
struct WrapperCase {
  const char* name;
  const char* script;
  std::function<void(EngineSession&)> leave;
  // The child is gone while the session still stands (no destructor ran).
  bool gone_before_the_end = false;
};

class EngineGroup : public ::testing::TestWithParam<WrapperCase> {};

TEST_P(EngineGroup, EndsWithTheEngine) {
  testing::TempDir dir;
  const std::string wrapper = (dir.path() / "engine.sh").string();
  const std::string pid_file = (dir.path() / "child.pid").string();
  std::ofstream(wrapper) << "#!/bin/sh\n"
                         << "sleep 300 &\n"
                         << "echo $! > " << pid_file << "\n"
                         << GAMBITRY_FAKE_UCI << "\n";
  chmod(wrapper.c_str(), 0755);
  FakeEngine fake(GetParam().script);
  EngineSettings settings = Quick();
  settings.GraceSeconds = 0.5;
  {
    EngineSession session(settings);
    ASSERT_TRUE(session.Start(wrapper));
    session.Search(Opening(), "go infinite");
    ASSERT_TRUE(PollUntil(session, [&] { return fake.Saw("\ngo infinite\n"); }));
    GetParam().leave(session);
    if (GetParam().gone_before_the_end) {
      pid_t child = 0;
      std::ifstream(pid_file) >> child;
      ASSERT_GT(child, 0);
      EXPECT_TRUE(GoneWithin(child, 5)) << "the wrapper's child outlived EndEngineGroups";
    }
  }
  pid_t child = 0;
  std::ifstream(pid_file) >> child;
  ASSERT_GT(child, 0);
  EXPECT_TRUE(GoneWithin(child, 5)) << "the wrapper's child outlived the engine";
  if (!GoneWithin(child, 0)) kill(child, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EngineGroup,
    ::testing::Values(WrapperCase{"Stop", "on go\nsay info depth 1 score cp 1 pv e2e4\n",
                                  [](EngineSession& s) { s.Stop(); }},
                      WrapperCase{"Destroyed", "on go\nsay info depth 1 score cp 1 pv e2e4\n",
                                  [](EngineSession&) {}},
                      WrapperCase{"IgnoresQuit", "on go\nhold\n", [](EngineSession& s) { s.Stop(); }},
                      WrapperCase{"Fails", "on go\nsay info depth 1 score cp 1 pv e9e4\n",
                                  [](EngineSession& s) {
                                    PollUntil(s, [&] { return s.CurrentPhase() == Phase::Failed; });
                                    EXPECT_EQ(s.CurrentPhase(), Phase::Failed);
                                  }},
                      WrapperCase{"EndsAfterBestMove",
                                  "on go\nsay info depth 1 score cp 1 pv e2e4\nsay bestmove e2e4\nexit 0\n",
                                  [](EngineSession& s) {
                                    PollUntil(s, [&] { return s.CurrentPhase() != Phase::Searching; });
                                    for (int i = 0; i < 10; ++i) s.Poll(10);
                                    EXPECT_EQ(s.CurrentPhase(), Phase::Finished) << s.Failure();
                                  }},
                      // The way out of a fatal signal or a lost display.
                      WrapperCase{"EndEngineGroups", "on go\nsay info depth 1 score cp 1 pv e2e4\n",
                                  [](EngineSession&) { engine::EndEngineGroups(); }, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gambitry
