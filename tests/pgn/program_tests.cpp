// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself loads what the import writes and replays it to the
// positions of the PGN game.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "display/pictures.h"
#include "pgn/recorded_move.h"
#include "pgn_tool/pgn_tool.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "shell/file_dialogs.h"
#include "shell/message_box.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

// Imports each sample game with RunPgnTool, loads the result through the program's own LoadGame,
// and steps through its lines on the board. The expected boards come from a second path: StartOf
// and Positions follow the record's links and play its moves with the standard rules. Both read
// the record that LoadGame has just filled, so they are called after it.
class ProgramLoad : public ::testing::Test {
 protected:
  ProgramLoad() {
    p.InstallErrorHandler([](int) { return ErrorOutcome::Continue; });
    // Messages are collected so that the test can tell a quiet load from one that complained.
    MessageHooksOf(s).Listener = [this](std::string_view message) { messages.emplace_back(message); };
    testing::ShowBoardScreen(p);
    RunSetUpSequence(s, false);
    ResetGameRecord(s.Rec, s.Pos.Board);
  }

  // The standard position after every move of a line, from its start.
  std::vector<BoardCells> Positions(int line, chess::Position pos) const {
    std::vector<BoardCells> boards;
    for (int16_t x = line == 0 ? int16_t{0} : FindNode(s.Rec, -1, static_cast<int16_t>(line));
         x < NoNode && s.Rec.NodeTable[static_cast<size_t>(x)].LineNum == line;
         x = s.Rec.NodeTable[static_cast<size_t>(x)].NextIndex) {
      chess::Move move;
      // An empty string means the move was accepted; it is then in move, ready to play.
      EXPECT_EQ(CheckRecordedMove(pos, s.Rec.NodeTable[static_cast<size_t>(x)], move), "");
      pos = pos.Play(move);
      boards.push_back(CellsOf(pos));
    }
    return boards;
  }

  // The position a line starts from, played along the record.
  chess::Position StartOf(int line) const {
    std::vector<int16_t> path;
    const int16_t first = line == 0 ? int16_t{0} : FindNode(s.Rec, -1, static_cast<int16_t>(line));
    for (int16_t x = s.Rec.NodeTable[static_cast<size_t>(first)].PrevIndex; x >= 0 && line != 0;
         x = s.Rec.NodeTable[static_cast<size_t>(x)].PrevIndex) {
      // The walk runs backwards, so each record goes in front to give playing order.
      path.insert(path.begin(), x);
    }
    chess::Position pos = chess::Position::Start();
    for (const int16_t x : path) {
      chess::Move move;
      EXPECT_EQ(CheckRecordedMove(pos, s.Rec.NodeTable[static_cast<size_t>(x)], move), "");
      pos = pos.Play(move);
    }
    return pos;
  }

  gambitry::testing::Machine m;
  // p and s refer into m and must be declared after it.
  Platform& p = m.platform;
  State& s = m.state;
  std::vector<std::string> messages;
};

TEST_F(ProgramLoad, ReplaysEveryLineOfEveryImportedSampleGame) {
  const std::filesystem::path games = std::filesystem::path(GAMBITRY_SOURCE_DIR) / "tests/pgn/games";
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(games)) {
    const std::string name = "game" + std::to_string(++n);
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunPgnTool({"import", entry.path().string(), name}, m.dir.path(), in, out, err), 0)
        << err.str();
    // The name and Enter have to be waiting before LoadGame is called, as the test cannot type
    // while it runs.
    m.backend.Type(name);
    m.backend.Key("\r");
    LoadGame(s);
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(s.GameName, name + ".HBD");
    const std::string where = entry.path().filename().string();

    int lines = 0;
    for (int line = 0; line <= s.Rec.HighLine; ++line) {
      if (!LineExists(s.Rec, line) || (line == 0 && !HoldsMove(s.Rec, 0))) continue;
      ++lines;
      const std::vector<BoardCells> expected = Positions(line, StartOf(line));
      ASSERT_FALSE(expected.empty()) << where << " line " << line;
      size_t step = 0;
      if (line == 0) {
        // The load shows the game's first move.
        EXPECT_EQ(s.Pos.Board, expected[0]) << where;
        step = 1;
      } else {
        ASSERT_TRUE(GoToLine(s, static_cast<int16_t>(line))) << where << " line " << line;
        EXPECT_EQ(s.Pos.Board, CellsOf(StartOf(line))) << where << " start of line " << line;
      }
      for (; step < expected.size(); ++step) {
        StepForward(s);
        EXPECT_EQ(s.Pos.Board, expected[step]) << where << " line " << line << " move " << step + 1;
      }
      const int16_t last = s.Rec.CurrentNode;
      // One step past the last move must leave the current record unchanged.
      StepForward(s);
      EXPECT_EQ(s.Rec.CurrentNode, last) << where << " line " << line << " ends there";
    }
    // A sample with a single line would not test variations.
    EXPECT_GT(lines, 1) << where;
  }
  // Keeps the test from passing on an empty or thinned-out folder.
  EXPECT_GE(n, 5);
}

}  // namespace
}  // namespace gambitry::pgn
