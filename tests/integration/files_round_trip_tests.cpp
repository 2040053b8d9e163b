// SPDX-License-Identifier: GPL-3.0-or-later
// A game saved in one run and loaded in the next: the record, the lines
// and the comments on positions of several lines come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "files/game_files.h"
#include "record/game_record.h"
#include "record/stepping.h"
#include "session.h"
#include "support/sample_games.h"

namespace gambitry {
namespace {

using testing::kPanelRest;
using testing::Session;

// The right button held over the panel opens the comment editor; Ctrl-Q
// leaves it and the button is let go.
void RightPress(Session& u) {
  u.backend.Press(kPanelRest.x, kPanelRest.y, 2);
}
void LeaveEditor(Session& u) {
  u.backend.Key("\x11");
  u.backend.Release(kPanelRest.x, kPanelRest.y);
}

// A comment typed on the position shown.
void Comment(Session& u, const std::string& text) {
  RightPress(u);
  u.backend.Type(text);
  LeaveEditor(u);
}

struct Saved {
  std::array<NodeRecord, kNodeCount> nodes;
  std::array<LineRecord, kLineCount> lines;
  std::array<std::array<Code, 91>, kLineCount> boards;
  int16_t high_line;
};

TEST(FilesRoundTrip, SaveQuitStartAgainLoad) {
  auto first = std::make_unique<Session>();
  Session& a = *first;
  a.Play({2545, 7555});
  // No game name yet: the editor asks for one.
  RightPress(a);
  a.backend.Type("GAME");
  a.backend.Key("\r");
  a.backend.Type("main line");
  LeaveEditor(a);
  a.Key(std::string(kKeyUp));  // line 1 after e7-e5
  a.Play({1233});
  Comment(a, "line one");
  a.Key(std::string(kKeyUp));  // line 2 after b1-c3
  a.Play({7454});
  Comment(a, "line two");
  a.Key("S");
  a.Answer("\r");  // keep the name the editor was given
  auto saved = std::make_unique<Saved>();
  a.Then([&] {
    EXPECT_EQ(a.state.GameName, "GAME.HBD");
    EXPECT_EQ(a.state.Rec.HighLine, 2);
    saved->nodes = a.state.Rec.NodeTable;
    saved->lines = a.state.Rec.LineTable;
    saved->boards = a.state.Rec.LineStartBoards;
    saved->high_line = a.state.Rec.HighLine;
  });
  EXPECT_EQ(a.Run(), 0);
  ASSERT_EQ(std::filesystem::file_size(a.dir.path() / "GAME.GAM"), 16016u);
  ASSERT_EQ(std::filesystem::file_size(a.dir.path() / "GAME.HBD"), 3u * 156);
  for (const char* name : {"TXT00002.DAT", "TXT01003.DAT", "TXT02004.DAT"}) {
    EXPECT_TRUE(std::filesystem::exists(a.dir.path() / "GAME" / name)) << name;
  }

  // The next run, in a directory holding what the first one wrote.
  Session b;
  std::filesystem::copy(a.dir.path(), b.dir.path(), std::filesystem::copy_options::recursive);
  first.reset();
  b.Key("G");
  b.backend.Type("GAME");
  b.Answer("\r");
  b.Then([&] {
    const RecordState& rec = b.state.Rec;
    EXPECT_TRUE(rec.NodeTable == saved->nodes);
    EXPECT_EQ(rec.HighLine, saved->high_line);
    for (int line = 0; line <= saved->high_line; ++line) {
      SCOPED_TRACE(line);
      EXPECT_EQ(rec.LineTable[line], saved->lines[line]);
      EXPECT_EQ(rec.LineStartBoards[line], saved->boards[line]);
    }
    EXPECT_EQ(rec.CurrentNode, 0);
    EXPECT_EQ(b.state.Pos.Board[45], Code("WP"));  // the first move shown
    EXPECT_EQ(b.state.Pos.WhiteToMove, kFalse);    // Black to move
  });
  b.ExpectScreenShowsBoard();
  b.Key("F");
  b.Then([&] { EXPECT_EQ(b.state.Rec.NodeBuffer.NodeNum, 2); });
  RightPress(b);
  b.Then([&] { EXPECT_EQ(b.Row(1, 62, 77), "main line*******"); });
  LeaveEditor(b);
  b.Key(std::string(kKeyUp));  // to the loaded line 1: its start, White to move
  b.Then([&] {
    EXPECT_EQ(b.state.Rec.CurrentLine, 1);
    EXPECT_EQ(b.state.Rec.NodeBuffer.NodeNum, 2);
    EXPECT_EQ(b.state.Pos.WhiteToMove, kTrue);
  });
  b.Key("F");
  RightPress(b);
  b.Then([&] { EXPECT_EQ(b.Row(1, 62, 77), "line one********"); });
  LeaveEditor(b);
  b.Key(std::string(kKeyUp));
  b.Key("F");
  RightPress(b);
  b.Then([&] { EXPECT_EQ(b.Row(1, 62, 77), "line two********"); });
  LeaveEditor(b);
  // The loaded branch lines are known to the record: deleting what hangs
  // off line 0 frees both of them and their moves.
  b.Then([&] {
    DeleteBranchLines(b.state, 0);
    EXPECT_EQ(b.state.Rec.LineTable[1].InUse, 0);
    EXPECT_EQ(b.state.Rec.LineTable[2].InUse, 0);
    for (const NodeRecord& n : b.state.Rec.NodeTable) EXPECT_TRUE(n.LineNum == -1 || n.LineNum == 0);
  });
  EXPECT_EQ(b.Run(), 0);
}

// What gambitry-pgn keeps in the game's directory beside the comment files
// (TAGS.PGN) is the program's to leave alone: saving over the game and
// commenting keep it byte for byte; a comment in the PC character set shows
// as such in the editor.
TEST(FilesRoundTrip, SavingAndCommentingKeepTheTagsFile) {
  Session u;
  u.Play({2545});
  RightPress(u);  // the editor names the game GAME and makes its directory
  u.backend.Type("GAME");
  u.backend.Key("\r");
  u.backend.Type("x");
  LeaveEditor(u);
  u.Key("S");
  u.Answer("\r");
  EXPECT_EQ(u.Run(), 0);
  const std::filesystem::path folder = u.dir.path() / "GAME";
  const std::string tags = "[White \"Gamma, Greta\"]\n\n{[%nag 0 1 1]} 1-0\n";
  std::ofstream(folder / "TAGS.PGN", std::ios::binary) << tags;
  std::ofstream(folder / "TXT00001.DAT", std::ios::binary) << "L\x84ufer**********";

  Session v;
  std::filesystem::copy(u.dir.path(), v.dir.path(), std::filesystem::copy_options::recursive);
  v.Key("G");
  v.backend.Type("GAME");
  v.Answer("\r");
  RightPress(v);
  v.Then([&] { EXPECT_EQ(v.Row(1, 62, 77), "L\x84ufer**********"); });
  LeaveEditor(v);
  v.Play({7555});
  Comment(v, "reply");
  v.Key("S");
  v.Answer("\r");
  EXPECT_EQ(v.Run(), 0);
  std::ifstream in(v.dir.path() / "GAME" / "TAGS.PGN", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), tags);
  EXPECT_TRUE(std::filesystem::exists(v.dir.path() / "GAME" / "TXT00002.DAT"));
}

// A set-up game whose folder is gone (a copied pair, a deleted folder)
// loads from its pair: line 0's start board, the side of the piece its
// first move moves, an en passant square where that move takes so; the
// castling rights read off the board and the clocks 0 and 1, which the
// panel says it could not know.
TEST(FilesRoundTrip, ASetUpGameWithoutItsFolderLoadsFromItsPair) {
  const struct {
    const char* saved;
    testing::SampleMove first;
    Code taken, special;
    const char* loaded;
  } cases[] = {
      {"r3k3/8/8/8/8/8/4P3/4K2R b Kq - 3 40",
       {0, 0, 1, 85, 84, -1},
       "MT",
       "RM",
       "r3k3/8/8/8/8/8/4P3/4K2R b Kq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 10 30",
       {0, 0, 1, 11, 14, -1},
       "MT",
       "RM",
       "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 50",
       {0, 0, 1, 54, 65, -1},
       "BP",
       "EP",
       "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1"},
      {"4k3/8/8/8/8/8/8/R3K3 b Q - 5 60", {0, -1, 0, 0, 0, -1}, "MT", "RM", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    RecordState saved;
    ASSERT_EQ(SetUpGameRecord(saved, c.saved), "");
    const bool moves = c.first.line == 0;
    if (moves) {
      testing::PutMove(saved, c.first, c.taken);
      saved.NodeTable[0].Special = c.special;
    }
    Session u;
    std::ofstream(u.dir.path() / "LOST.GAM", std::ios::binary) << EncodeGam(saved);
    std::ofstream(u.dir.path() / "LOST.HBD", std::ios::binary) << EncodeHbd(saved);
    u.Key("G");
    u.backend.Type("LOST");
    u.Answer("\r");
    u.Then([&] {
      EXPECT_EQ(u.state.GameName, "LOST.HBD");
      EXPECT_EQ(StartFen(u.state.Rec), c.loaded);
      EXPECT_EQ(u.state.Rec.NodeTable, saved.NodeTable);
    });
    EXPECT_EQ(u.Run(), 0);
    EXPECT_EQ(u.WaitsShowing(12, 20, std::string(kBadGameFile)), 0);
    EXPECT_GT(u.WaitsShowing(16, 62, "No FEN tag found:"), 0);
    EXPECT_GT(u.WaitsShowing(17, 62, "castling rights"), 0);
    EXPECT_GT(u.WaitsShowing(18, 62, "from the board,"), 0);
    EXPECT_GT(u.WaitsShowing(19, 62, "clocks 0 and 1"), 0);
    EXPECT_EQ(u.WaitsShowing(20, 62, "(White to move)") > 0, !moves);
  }
}

}  // namespace
}  // namespace gambitry
