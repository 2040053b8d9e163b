// SPDX-License-Identifier: GPL-3.0-or-later
// A game from a set-up position through the whole chain: gambitry-pgn
// imports it, the program loads it, steps through it, lists it and saves
// it, gambitry-pgn exports it again, and an independent PGN reader finds the
// same tree in what went in and what came out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/pictures.h"
#include "files/comments.h"
#include "listing/list_line.h"
#include "pgn_tool/pgn_tool.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "record/stepping.h"
#include "shell/file_dialogs.h"
#include "shell/message_box.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

namespace fs = std::filesystem;

// A king and pawn ending, Black to move at move 40, with a variation.
const char* const kEnding =
    "[Event \"Ending\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n"
    "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"8/8/8/4k3/8/8/4P3/4K3 b - - 0 40\"]\n\n"
    "40... Kd5 (40... Ke4 41. Kf2) 41. Kd2 Ke4 42. e3 *\n";
const char* const kFen = "8/8/8/4k3/8/8/4P3/4K3 b - - 0 40";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Tool(const fs::path& dir, const std::vector<std::string>& args, std::string& out, std::string& err) {
  std::istringstream in;
  std::ostringstream o;
  std::ostringstream e;
  const int status = RunPgnTool(args, dir, in, o, e);
  out = o.str();
  err = e.str();
  return status;
}

// The move tree as pgn-extract reads it: moves as squares, variations kept,
// no tags, comments or symbols. "" when it is not installed.
std::string IndependentTree(const fs::path& file) {
  const std::string command =
      "PATH=\"$PATH:/usr/games\" pgn-extract -s -Wlalg --notags -C -N '" + file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  char chunk[512];
  while (const size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  ::pclose(pipe);
  return output;
}

TEST(SetUpChain, ABlackToMoveEndingGoesThroughEveryStepUnchanged) {
  testing::Machine m;
  Platform& p = m.platform;
  State& s = m.state;
  std::vector<std::string> messages;
  p.InstallErrorHandler([](int) { return ErrorOutcome::Continue; });
  MessageHooksOf(s).Listener = [&](std::string_view message) { messages.emplace_back(message); };
  testing::ShowBoardScreen(p);
  RunSetUpSequence(s, false);
  ResetGameRecord(s.Rec, s.Pos.Board);

  // Import.
  std::ofstream(m.dir.path() / "ending.pgn") << kEnding;
  std::string out;
  std::string err;
  ASSERT_EQ(Tool(m.dir.path(), {"import", "ending.pgn", "ENDING"}, out, err), 0) << err;
  EXPECT_NE(ReadFile(m.dir.path() / "ENDING" / "TAGS.PGN").find("[FEN \"" + std::string(kFen) + "\"]"),
            std::string::npos);

  // Load: the game's first move is shown, White to move after it.
  m.backend.Type("ENDING");
  m.backend.Key("\r");
  LoadGame(s);
  ASSERT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(s.Rec.Start.SetUp, kTrue);
  EXPECT_EQ(StartFen(s.Rec), kFen);
  EXPECT_EQ(s.Pos.Board[54], Code("BK"));  // 40... Kd5
  EXPECT_EQ(s.Pos.WhiteToMove, kTrue);

  // Step along the line and back.
  EXPECT_EQ(s.Pos.Board[55], kEmpty);
  StepForward(s);
  StepBack(s);
  EXPECT_EQ(s.Pos.WhiteToMove, kTrue);
  EXPECT_EQ(s.Pos.Board[15], Code("WK"));
  const int16_t sides[] = {kFalse, kTrue, kFalse};
  for (const int16_t side : sides) {
    StepForward(s);
    EXPECT_EQ(s.Pos.WhiteToMove, side) << s.Rec.NodeBuffer.NodeNum;
  }
  EXPECT_EQ(s.Pos.Board[35], Code("WP"));  // 42. e3
  EXPECT_EQ(MovePrefix(s.Rec, 1), "40... ");
  EXPECT_EQ(MovePrefix(s.Rec, 4), "42. ");

  // The listing of line 0: Black's first move on a row of move 40.
  std::vector<std::vector<std::string>> noted;
  const auto note = [&] { m.backend.Call([&] { noted.push_back(testing::PanelRows(p)); }); };
  m.backend.Type("0");
  m.backend.Key("\r");
  m.backend.Type("S");
  m.backend.Key("\r");
  note();
  m.backend.Key(" ");
  note();
  m.backend.Key(" ");
  note();
  m.backend.Key(" ");
  ListLine(s);
  ASSERT_EQ(noted.size(), 3u);
  EXPECT_EQ(noted[0][3], "40. ...     E5-D5");
  EXPECT_EQ(noted[1][4], "41. E1-D2   D5-E4");
  EXPECT_EQ(noted[2][5], "42. E2-E3");

  // Save under a new name: its TAGS.PGN carries the start.
  m.backend.Type("AGAIN");
  m.backend.Key("\r");
  SaveGame(s);
  ASSERT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(s.GameName, "AGAIN.HBD");
  EXPECT_EQ(StartFenTag(ReadFile(m.dir.path() / "AGAIN" / "TAGS.PGN")), kFen);

  // Export: SetUp and FEN, the move numbers from the start, the variation.
  ASSERT_EQ(Tool(m.dir.path(), {"export", "AGAIN", "--no-line-marks"}, out, err), 0) << err;
  EXPECT_NE(out.find("[SetUp \"1\"]\n[FEN \"" + std::string(kFen) + "\"]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("40... Kd5 (40... Ke4 41. Kf2) 41. Kd2 Ke4 42. e3 *"), std::string::npos) << out;
  std::ofstream(m.dir.path() / "again.pgn") << out;

  // The independent reader's tree of both.
  const std::string before = IndependentTree(m.dir.path() / "ending.pgn");
  if (before.empty())
    GTEST_SKIP() << "pgn-extract is not installed (scripts/install-deps --test installs it)";
  EXPECT_EQ(before, "40... e5d5 (40... e5e4 41. e1f2) 41. e1d2 d5e4 42. e2e3 *\n\n");
  EXPECT_EQ(IndependentTree(m.dir.path() / "again.pgn"), before);
}

// A FEN tag without its two clocks is read with 0 and 1, and stored so:
// the game imported loads in the program and exports again.
TEST(SetUpChain, AFenWithoutItsClocksIsImportedWithThemAndLoads) {
  testing::Machine m;
  State& s = m.state;
  std::vector<std::string> messages;
  m.platform.InstallErrorHandler([](int) { return ErrorOutcome::Continue; });
  MessageHooksOf(s).Listener = [&](std::string_view message) { messages.emplace_back(message); };
  testing::ShowBoardScreen(m.platform);
  RunSetUpSequence(s, false);
  ResetGameRecord(s.Rec, s.Pos.Board);
  std::ofstream(m.dir.path() / "short.pgn")
      << "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - -\"]\n\n1. e4 *\n";
  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
  std::string out;
  std::string err;
  ASSERT_EQ(Tool(m.dir.path(), {"import", "short.pgn", "SHORT"}, out, err), 0) << err;
  EXPECT_EQ(StartFenTag(ReadFile(m.dir.path() / "SHORT" / "TAGS.PGN")), fen);
  m.backend.Type("SHORT");
  m.backend.Key("\r");
  LoadGame(s);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(s.GameName, "SHORT.HBD");
  EXPECT_EQ(StartFen(s.Rec), fen);
  ASSERT_EQ(Tool(m.dir.path(), {"export", "SHORT"}, out, err), 0) << err;
  EXPECT_NE(out.find("[FEN \"" + fen + "\"]"), std::string::npos) << out;
}

// A set-up game whose folder was deleted exports from its pair, saying
// what could not be known: the castling rights (read off the board) and the
// clocks (0 and 1).
TEST(SetUpChain, APairWithoutItsFolderExportsFromLineZerosBoard) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "ending.pgn") << kEnding;
  std::string out;
  std::string err;
  ASSERT_EQ(Tool(dir.path(), {"import", "ending.pgn", "ENDING"}, out, err), 0) << err;
  fs::remove_all(dir.path() / "ENDING");
  ASSERT_EQ(Tool(dir.path(), {"export", "ENDING", "--no-line-marks"}, out, err), 0) << err;
  EXPECT_EQ(
      err,
      "gambitry-pgn: ENDING has no FEN tag: its start is line 0's start board, with the castling rights "
      "read off the board and the clocks 0 and 1\n");
  EXPECT_NE(out.find("[FEN \"8/8/8/4k3/8/8/4P3/4K3 b - - 0 1\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("1... Kd5 (1... Ke4 2. Kf2) 2. Kd2 Ke4 3. e3 *"), std::string::npos) << out;
}

// A game from the opening position saved by the program writes no TAGS.PGN.
TEST(SetUpChain, AGameFromTheOpeningPositionWritesNoStartTags) {
  testing::Machine m;
  State& s = m.state;
  m.platform.InstallErrorHandler([](int) { return ErrorOutcome::Continue; });
  testing::ShowBoardScreen(m.platform);
  RunSetUpSequence(s, false);
  ResetGameRecord(s.Rec, s.Pos.Board);
  m.backend.Type("PLAIN");
  m.backend.Key("\r");
  SaveGame(s);
  EXPECT_TRUE(fs::exists(m.dir.path() / "PLAIN.GAM"));
  EXPECT_FALSE(fs::exists(m.dir.path() / "PLAIN" / "TAGS.PGN"));
}

}  // namespace
}  // namespace gambitry::pgn
