// SPDX-License-Identifier: GPL-3.0-or-later
// A game changed since its last save or load is never lost at an end: it
// is kept as UNSAVED.GAM / UNSAVED.HBD, named on standard error, and loads
// like any game; an unchanged game leaves nothing behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/game_files.h"
#include "platform/stop_signals.h"
#include "session.h"
#include "shell/file_dialogs.h"
#include "support/sample_games.h"

namespace gambitry {
namespace {

using testing::M;
using testing::Session;
using testing::Sq;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The kept pair decodes to the record the program ended with.
void ExpectKept(const Session& u, const RecordState& ended_with) {
  const std::string gam = ReadFile(u.dir.path() / "UNSAVED.GAM");
  const std::string hbd = ReadFile(u.dir.path() / "UNSAVED.HBD");
  auto kept = std::make_unique<RecordState>();
  ASSERT_EQ(DecodeGame(gam, hbd, *kept), "");
  EXPECT_EQ(testing::MovesDiffer(*kept, ended_with), "");
  EXPECT_TRUE(gam == EncodeGam(ended_with));
}

const char kKeptLine[] = "gambitry: the game was not saved; it is kept as UNSAVED.GAM and UNSAVED.HBD\n";

// Every way out of a changed game: the two answers to the exit prompt, the
// window closing, the three stop signals and an error end.
TEST(KeepGame, EveryEndKeepsAChangedGame) {
  enum class End { Leave, NewGame, WindowClosed, Signal, ErrorEnd };
  struct Case {
    const char* name;
    End end;
    int signal_number;
    int status;
  };
  const Case cases[] = {
      {"X then N", End::Leave, 0, 0},
      {"X then Y", End::NewGame, 0, 0},
      {"window closed", End::WindowClosed, 0, 0},
      {"SIGTERM", End::Signal, SIGTERM, 0},
      {"SIGINT", End::Signal, SIGINT, 0},
      {"SIGHUP", End::Signal, SIGHUP, 0},
      {"an error the handler cannot resume", End::ErrorEnd, 0, 1},
  };
  CatchStopSignals();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStopSignal();
    Session u;
    u.Play({M("e2", "e4"), M("e7", "e5")});
    auto ended_with = std::make_unique<RecordState>();
    u.Then([&] { *ended_with = u.state.Rec; });
    int status = -1;
    ::testing::internal::CaptureStderr();
    try {
      switch (c.end) {
        case End::Leave: status = u.Run(); break;
        case End::NewGame:
          u.Key("X");
          u.Answer("Y");
          // The new game is empty and left at once: nothing more to keep.
          status = u.Run();
          break;
        case End::WindowClosed:
          u.Then([] { throw ProgramEnd(0); });  // what the window's close does
          status = RunProgram(u.state, "");
          break;
        case End::Signal:
          u.Then([&] { std::raise(c.signal_number); });
          status = RunProgram(u.state, "");
          break;
        case End::ErrorEnd:
          u.Then([&] { u.platform.Raise(99); });
          status = RunProgram(u.state, "");
          break;
      }
    } catch (const ProgramEnd& end) {
      status = end.Status();
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(said, kKeptLine);
    EXPECT_EQ(Names(u.dir.path()), (std::vector<std::string>{"UNSAVED.GAM", "UNSAVED.HBD"}));
    ExpectKept(u, *ended_with);
    // Leaving or starting afresh by the prompt says it on the screen too.
    if (c.end == End::Leave || c.end == End::NewGame) {
      EXPECT_GT(u.WaitsShowing(12, 1, "The game was not saved: it is kept as UNSAVED.GAM and UNSAVED.HBD"),
                0);
    }
  }
  ClearStopSignal();
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal_number, SIG_DFL);
}

const char kPastedFen[] = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
const char kPastedPgn[] = "[White \"Anna\"]\n\n1. d4 {a comment} d5 *\n";

void Paste(Session& u, const char* text) {
  u.Then([&u, text] { u.backend.SetClipboardText(text); });
  u.Key("\x16");
}

// The right button held over the panel opens the comment editor, which
// asks a game without a name for one; Ctrl-Q leaves it and the button is
// let go.
void Comment(Session& u, const std::string& name, const std::string& text) {
  u.backend.Press(testing::kPanelRest.x, testing::kPanelRest.y, 2);
  u.backend.Type(name);
  u.backend.Key("\r");
  u.backend.Type(text);
  u.backend.Key("\x11");
  u.backend.Release(testing::kPanelRest.x, testing::kPanelRest.y);
}

// Nothing to lose, nothing kept: no move played, a move taken back, a game
// just saved or just loaded, a game pasted or set up in which nothing was
// done yet.
TEST(KeepGame, AnUnchangedGameLeavesNothingBehind) {
  const std::string saved_gam = EncodeGam(*testing::OneMoveGame());
  const std::string saved_hbd = EncodeHbd(*testing::OneMoveGame());
  struct Case {
    const char* name;
    std::function<void(Session&)> play;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"nothing played", [](Session&) {}, {}},
      {"a refused move withdrawn",
       [](Session& u) {
         u.Drag(Sq("e2"), Sq("e5"));
         u.Then([&] { EXPECT_EQ(u.state.Pos.Board[Sq("e2")], Code("WP")); });
       },
       {}},
      {"saved after the last move",
       [](Session& u) {
         u.Play({M("e2", "e4")});
         u.Key("S");
         u.backend.Type("MINE");
         u.Answer("\r");
       },
       {"MINE.GAM", "MINE.HBD"}},
      {"a FEN pasted", [](Session& u) { Paste(u, kPastedFen); }, {}},
      {"a PGN pasted and looked at",
       [](Session& u) {
         Paste(u, kPastedPgn);
         u.Key("L");
       },
       {}},
      {"set up",
       [](Session& u) {
         u.Key("U");
         u.Answer("\r");
       },
       {}},
      {"loaded and only looked at",
       [&](Session& u) {
         std::ofstream(u.dir.path() / "OLD.GAM", std::ios::binary) << saved_gam;
         std::ofstream(u.dir.path() / "OLD.HBD", std::ios::binary) << saved_hbd;
         u.Key("G");
         u.backend.Type("OLD");
         u.Answer("\r");
         u.Key("F");
         u.Key("B");
       },
       {"OLD.GAM", "OLD.HBD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session u;
    c.play(u);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(u.Run(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Names(u.dir.path()), c.files);
  }
}

// A game saved under the user's name and then changed: the user's pair
// stays as saved, the change goes to UNSAVED with the game's comments. A
// later kept game replaces the earlier one.
TEST(KeepGame, NeverOverTheUsersOwnPairAndTheLatestKeptGameWins) {
  Session u;
  u.Play({M("e2", "e4")});
  u.Key("S");
  u.backend.Type("MINE");
  u.Answer("\r");
  std::string mine_gam;
  u.Then([&] { mine_gam = ReadFile(u.dir.path() / "MINE.GAM"); });
  u.backend.Press(620, 160, 2);  // a comment on 1. e4, written at once
  u.backend.Type("mine");
  u.backend.Key("\x11");
  u.backend.Release(620, 160);
  u.Play({M("e7", "e5")});
  u.Key("X");
  u.Answer("Y");  // a new game: the first kept game
  u.Then([&] {
    EXPECT_EQ(ReadFile(u.dir.path() / "MINE" / "TXT00001.DAT"), "mine************");
    EXPECT_EQ(ReadFile(u.dir.path() / "UNSAVED" / "TXT00001.DAT"), "mine************");
  });
  u.Play({M("d2", "d4")});
  auto ended_with = std::make_unique<RecordState>();
  u.Then([&] { *ended_with = u.state.Rec; });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(u.Run(), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "gambitry: the game was not saved; it is kept as UNSAVED.GAM and UNSAVED.HBD\n" +
                      std::string(kKeptLine));
  EXPECT_FALSE(mine_gam.empty());
  EXPECT_TRUE(ReadFile(u.dir.path() / "MINE.GAM") == mine_gam);
  ExpectKept(u, *ended_with);
  EXPECT_EQ(ended_with->NodeTable[0].FromSquare, Sq("d2"));
}

// A game pasted or set up is the player's to keep once a move or a comment
// is added to it, not before: the changed game kept a moment before stays
// the kept one through another paste, a set-up and X then N.
TEST(KeepGame, APastedOrSetUpGameIsKeptOnlyOnceSomethingIsAddedToIt) {
  struct Case {
    const char* name;
    std::function<void(Session&)> add;  // what the player does to the pasted game; null: nothing
  };
  const Case cases[] = {
      {"nothing added", nullptr},
      {"a move", [](Session& u) { u.Drag(Sq("e1"), Sq("g1")); }},
      {"a comment", [](Session& u) { Comment(u, "PASTED", "to keep"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session u;
    u.Play({M("e2", "e4")});
    auto real = std::make_unique<RecordState>();
    auto pasted = std::make_unique<RecordState>();
    u.Then([&] { *real = u.state.Rec; });
    Paste(u, kPastedFen);  // the real game kept
    if (c.add) {
      c.add(u);
      u.Then([&] { *pasted = u.state.Rec; });
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(u.Run(), 0);
      EXPECT_NE(::testing::internal::GetCapturedStderr().find("kept as UNSAVED.GAM"), std::string::npos);
      EXPECT_TRUE(ReadFile(u.dir.path() / "UNSAVED.GAM") == EncodeGam(*pasted));
      continue;
    }
    Paste(u, kPastedPgn);
    u.Key("U");
    u.Answer("\r");
    Paste(u, kPastedFen);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(u.Run(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ExpectKept(u, *real);
  }
}

// G loads the kept pair like any game; the game is then saved as far as
// the program knows, so leaving again keeps nothing new.
TEST(KeepGame, TheKeptPairLoadsWithG) {
  Session first;
  first.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3")});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(first.Run(), 0);
  ::testing::internal::GetCapturedStderr();

  Session u;
  for (const char* name : {"UNSAVED.GAM", "UNSAVED.HBD"})
    std::filesystem::copy_file(first.dir.path() / name, u.dir.path() / name);
  u.Key("G");
  u.backend.Type("unsaved");
  u.Answer("\r");
  u.Key("L");
  u.Then([&] {
    EXPECT_EQ(testing::MovesDiffer(u.state.Rec, first.state.Rec), "");
    EXPECT_EQ(u.state.Rec.NodeBuffer.NodeNum, 3);
    EXPECT_EQ(u.state.GameName, "unsaved.HBD");
  });
  const std::string before = ReadFile(u.dir.path() / "UNSAVED.GAM");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(ReadFile(u.dir.path() / "UNSAVED.GAM") == before);
}

// Keeping cannot fail silently either: a full disk at the end is told on
// standard error, and no half-written pair is left.
TEST(KeepGame, AGameThatCannotBeKeptIsSaidSo) {
  Session u;
  u.Play({M("e2", "e4")});
  u.Then([&] {
    u.platform.files().FaultHook = [](std::string_view op, std::string_view) {
      return op == "write" ? 61 : 0;
    };
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "gambitry: the game was not saved and could not be kept in UNSAVED.GAM: Disk full\n");
  EXPECT_EQ(Names(u.dir.path()), std::vector<std::string>{});
}

// G over a changed game: the game is kept as the UNSAVED pair before the
// loaded one takes its place, and the panel says so; G over an unchanged
// game keeps nothing (AnUnchangedGameLeavesNothingBehind).
class LoadOverAChangedGame : public ::testing::Test {
 protected:
  LoadOverAChangedGame() {
    u.Play({M("e2", "e4"), M("e7", "e5")});
    u.Then([this] { *board_game = u.state.Rec; });
  }
  void WritePair(const std::string& base, const RecordState& rec) {
    std::ofstream(u.dir.path() / (base + ".GAM"), std::ios::binary) << EncodeGam(rec);
    std::ofstream(u.dir.path() / (base + ".HBD"), std::ios::binary) << EncodeHbd(rec);
  }
  void Load(const std::string& name) {
    u.Key("G");
    u.backend.Type(name);
    u.Answer("\r");
  }
  Session u;
  std::unique_ptr<RecordState> board_game = std::make_unique<RecordState>();
};

TEST_F(LoadOverAChangedGame, TheGameIsKeptFirstAndThePanelSaysSo) {
  WritePair("OLD", *testing::OneMoveGame());
  Load("OLD");
  u.Then([&] {
    ExpectKept(u, *board_game);
    EXPECT_EQ(testing::MovesDiffer(u.state.Rec, *testing::OneMoveGame()), "");
    EXPECT_EQ(u.state.GameName, "OLD.HBD");
    // Whole rows: nothing of the Move Tree row is left beside the words.
    EXPECT_GT(u.WaitsShowing(16, 62, "Unsaved game kept  "), 0);
    EXPECT_GT(u.WaitsShowing(17, 62, "as UNSAVED.GAM     "), 0);
    EXPECT_EQ(u.Row(16), std::string(19, ' '));
    EXPECT_EQ(u.Row(15, 62, 76), "Load game file:");
  });
  // The loaded game is unchanged: leaving keeps nothing new.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ExpectKept(u, *board_game);
}

// The UNSAVED pair itself over a changed game would leave one of the two
// games nowhere: the load is refused with a word, both stay.
TEST_F(LoadOverAChangedGame, LoadingTheKeptPairAsksForASaveFirst) {
  WritePair("UNSAVED", *testing::OneMoveGame());
  Load("unsaved");
  u.Then([&] {
    EXPECT_EQ(testing::MovesDiffer(u.state.Rec, *board_game), "");
    EXPECT_GT(u.WaitsShowing(16, 62, "Save this game"), 0);
    EXPECT_TRUE(ReadFile(u.dir.path() / "UNSAVED.GAM") == EncodeGam(*testing::OneMoveGame()));
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(u.Run(), 0);
  ::testing::internal::GetCapturedStderr();
}

// A game that cannot be kept is not replaced: the load stops with the
// save's message and the game stays on the board, still to be kept.
TEST_F(LoadOverAChangedGame, AGameThatCannotBeKeptIsNotReplaced) {
  WritePair("OLD", *testing::OneMoveGame());
  u.Then([&] {
    u.platform.files().FaultHook = [](std::string_view op, std::string_view name) {
      return op == "write" && name.find("UNSAVED") != std::string_view::npos ? 61 : 0;
    };
  });
  Load("OLD");
  u.Then([&] {
    EXPECT_EQ(testing::MovesDiffer(u.state.Rec, *board_game), "");
    EXPECT_GT(u.WaitsShowing(12, 20, "Game not saved"), 0);
    EXPECT_TRUE(RecordChanged(u.state));
    EXPECT_EQ(Names(u.dir.path()), (std::vector<std::string>{"OLD.GAM", "OLD.HBD"}));
    u.platform.files().FaultHook = nullptr;
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(u.Run(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kKeptLine);
  ExpectKept(u, *board_game);
}

}  // namespace
}  // namespace gambitry
