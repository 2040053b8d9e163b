// SPDX-License-Identifier: GPL-3.0-or-later
// Random games on the headless machine: listed moves (own-colour captures
// skipped, promotions answered with a random piece), branches, refused
// drops and take-backs; then every line is walked back and forth and each
// position is compared with the one first reached there (boards, side to
// move and the screen), and the record is checked after every operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/build_move_table.h"
#include "record/game_fixture.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/record_replay.h"
#include "record/stepping.h"
#include "rules/board.h"
#include "rules/move_table.h"

namespace gambitry {
namespace {

using testing::Game;
using testing::Look;
using testing::Seen;

struct Move {
  int from;
  int to;
};

class RandomPlay {
 public:
  explicit RandomPlay(uint32_t seed) : rng_(seed) {}

  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  std::vector<Move> ListedMoves() {
    BuildMoveTable(g.s);
    const char side = g.s.Pos.WhiteToMove != 0 ? 'W' : 'B';
    std::vector<Move> moves;
    for (int s = 11; s <= 88; ++s) {
      if (g.At(s).Colour() != side) continue;
      for (int i = 1; i <= kMaxDestinations && g.s.Moves.MoveTable[s][i] != 0; ++i) {
        const int t = g.s.Moves.MoveTable[s][i];
        if (g.At(t).Colour() != side) moves.push_back({s, t});
      }
    }
    return moves;
  }

  // Plays one random listed move; false when the side has none.
  bool PlayRandom() {
    const std::vector<Move> moves = ListedMoves();
    if (moves.empty()) return false;
    const Move m = moves[static_cast<size_t>(Below(static_cast<int>(moves.size())))];
    static const char* kKeys[] = {"Q", "r", "B", "n"};
    const bool promotes = g.At(m.from).Kind() == 'P' && (RankOf(m.to) == 8 || RankOf(m.to) == 1);
    EXPECT_TRUE(g.Play(m.from, m.to, promotes ? kKeys[Below(4)] : "")) << m.from << "-" << m.to;
    EXPECT_EQ(g.Invariants(), "");
    if (g.last.Result == AppendResult::OpenedLine) ++lines_opened;
    first_seen_[g.s.Rec.CurrentNode] = Look(g);
    const Code special = g.Node(g.s.Rec.CurrentNode).Special;
    if (!(special == Code("RM"))) ++specials[special.Str()];
    return true;
  }

  // A drop the table does not list (or onto an own piece) changes nothing.
  void PlayRefused() {
    BuildMoveTable(g.s);
    const char side = g.s.Pos.WhiteToMove != 0 ? 'W' : 'B';
    for (int tries = 0; tries < 50; ++tries) {
      const int from = 11 + Below(78);
      const int to = 11 + Below(78);
      if (!IsPlayingSquare(from) || !IsPlayingSquare(to) || from == to) continue;
      if (g.At(from).Colour() != side || g.At(from).Kind() == 'P') continue;
      const bool listed = IsOffList(g.s.Moves, static_cast<int16_t>(from), static_cast<int16_t>(to)) == 0;
      if (listed && g.At(to).Colour() != side) continue;
      const Seen before = Look(g);
      const RecordState rec = g.s.Rec;
      EXPECT_FALSE(g.Play(from, to)) << from << "-" << to;
      EXPECT_EQ(Look(g), before);
      EXPECT_EQ(g.s.Rec.NodeTable, rec.NodeTable);
      EXPECT_EQ(g.s.Rec.LineTable, rec.LineTable);
      EXPECT_EQ(g.s.Rec.HighLine, rec.HighLine);
      EXPECT_EQ(g.s.Rec.NodeBuffer, rec.NodeBuffer);
      EXPECT_EQ(g.Invariants(), "");
      return;
    }
  }

  void TakeBackOne() {
    g.Take();
    EXPECT_EQ(g.Invariants(), "");
    // Forget positions of records that were freed (their indices come back).
    for (auto it = first_seen_.begin(); it != first_seen_.end();) {
      if (!HoldsMove(g.s.Rec, it->first)) {
        it = first_seen_.erase(it);
      } else {
        ++it;
      }
    }
    if (g.s.Rec.CurrentNode != NoNode) ExpectAsFirstSeen();
  }

  void ExpectAsFirstSeen() {
    const auto it = first_seen_.find(g.s.Rec.CurrentNode);
    ASSERT_NE(it, first_seen_.end()) << "node " << g.s.Rec.CurrentNode;
    const Seen now = Look(g);
    const Seen& then = it->second;
    const int16_t n = g.s.Rec.CurrentNode;
    for (int k = 0; k < 100; ++k) {
      EXPECT_EQ(now.board[k], then.board[k]) << "node " << n << " Board cell " << k;
      EXPECT_EQ(now.display[k], then.display[k]) << "node " << n << " DisplayBoard cell " << k;
    }
    EXPECT_TRUE(now.frame == then.frame) << "node " << n << " screen";
    EXPECT_EQ(now.white_to_move, then.white_to_move) << "node " << n;
    EXPECT_EQ(now.current_line, then.current_line) << "node " << n;
  }

  // Walks every line: its start, forward to its end, back to where it
  // branched (or the game's first move), and forward again.
  void WalkEveryLine() {
    for (int16_t line = 0; line <= g.s.Rec.HighLine; ++line) {
      if (g.s.Rec.LineTable[line].InUse == 0) {
        EXPECT_FALSE(GoToLine(g.s, line));
        continue;
      }
      SCOPED_TRACE(::testing::Message() << "line " << line);
      ASSERT_TRUE(GoToLine(g.s, line));
      BuildMoveTable(g.s);
      for (int k = 11; k <= 88; ++k) ASSERT_EQ(g.At(k), g.s.Rec.LineStartBoards[line][k]) << k;
      const int16_t branch = BranchNodeOf(g.s.Rec, line);
      if (branch >= 0 && branch < NoNode) {
        const Seen& at_branch = first_seen_.at(branch);
        EXPECT_EQ(g.s.Pos.Board, at_branch.board);
        EXPECT_EQ(g.Screen(), at_branch.frame);
        EXPECT_EQ(g.s.Pos.WhiteToMove, at_branch.white_to_move);
      }
      std::vector<int16_t> path;
      while (g.Node(g.s.Rec.CurrentNode).NextIndex != NoNode) {
        const int16_t was = g.s.Rec.CurrentNode;
        g.Forward();
        if (g.s.Rec.CurrentNode == was) break;
        EXPECT_EQ(g.Invariants(), "");
        ExpectAsFirstSeen();
        path.push_back(g.s.Rec.CurrentNode);
      }
      // Back over the whole line and on into the lines it hangs on.
      while (g.s.Rec.CurrentNode != NoNode && g.s.Rec.CurrentNode != 0) {
        g.Back();
        EXPECT_EQ(g.Invariants(), "");
        if (g.s.Rec.CurrentNode != NoNode) ExpectAsFirstSeen();
      }
    }
  }

  Game g;
  std::map<int16_t, Seen> first_seen_;
  std::map<std::string, int> specials;
  int lines_opened = 0;

 private:
  std::mt19937 rng_;
};

// Pawns near promotion, kings and rooks at home, pawns that can take en
// passant: random play meets every special move there.
BoardCells SpecialsPosition() {
  return testing::With(testing::EmptyBoard(), {{15, "WK"},
                                               {11, "WR"},
                                               {18, "WR"},
                                               {85, "BK"},
                                               {81, "BR"},
                                               {88, "BR"},
                                               {72, "WP"},
                                               {77, "WP"},
                                               {22, "BP"},
                                               {26, "BP"},
                                               {45, "BP"},
                                               {44, "WP"},
                                               {55, "WP"},
                                               {74, "BP"},
                                               {76, "BP"},
                                               {24, "WP"},
                                               {27, "WP"},
                                               {12, "WN"},
                                               {63, "BN"}});
}

void PlayAndWalk(RandomPlay& r, int plies) {
  for (int ply = 0; ply < plies && r.PlayRandom(); ++ply) {
    if (r.Below(5) == 0) r.PlayRefused();
  }
  // Back to the game's first move and forward to the end again.
  while (r.g.s.Rec.CurrentNode != 0) {
    r.g.Back();
    ASSERT_EQ(r.g.Invariants(), "");
    r.ExpectAsFirstSeen();
  }
  while (r.g.Node(r.g.s.Rec.CurrentNode).NextIndex != NoNode) {
    r.g.Forward();
    ASSERT_EQ(r.g.Invariants(), "");
    r.ExpectAsFirstSeen();
  }
  // Branches: back a few plies, a random move (a new line unless it is the
  // line's own), a few more; now and then a take-back or a refusal.
  for (int branch = 0; branch < 10; ++branch) {
    const int back = 1 + r.Below(6);
    for (int i = 0; i < back && r.g.s.Rec.CurrentNode != 0; ++i) r.g.Back();
    if (r.g.s.Rec.CurrentNode != NoNode && r.g.s.Rec.CurrentNode != 0) r.ExpectAsFirstSeen();
    for (int ply = 0; ply < 1 + r.Below(8) && r.PlayRandom(); ++ply) {
      if (r.Below(6) == 0) r.PlayRefused();
      if (r.Below(7) == 0) r.TakeBackOne();
    }
  }
  // Lines were opened (take-backs may have deleted them again since).
  EXPECT_GT(r.lines_opened, 0);
  r.WalkEveryLine();
}

TEST(RandomPlayTest, EveryPositionComesBackAsItWasFirstReached) {
  std::map<std::string, int> specials;
  for (uint32_t seed : {7u, 1234u, 20261222u, 99u, 5u, 77u, 4242u, 31337u, 8u, 600u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    RandomPlay opening(seed);
    PlayAndWalk(opening, 40);
    // A game from the opening position replays to every start board it
    // keeps: the load's check never refuses what the program recorded.
    EXPECT_EQ(CheckReplay(opening.g.s.Rec), "");
    RandomPlay special(seed + 1);
    special.g.SetPosition(SpecialsPosition(), true);  // line 0 starts with White
    PlayAndWalk(special, 40);
    EXPECT_EQ(CheckReplay(special.g.s.Rec, SpecialsPosition()), "");
    for (const auto* r : {&opening, &special}) {
      for (const auto& [code, n] : r->specials) specials[code] += n;
    }
  }
  // The games met every kind of special move.
  for (const char* code : {"CK", "CQ", "EP"}) EXPECT_GT(specials[code], 0) << code;
  int promotions = 0;
  for (const auto& [code, n] : specials) promotions += code[0] == 'P' ? n : 0;
  EXPECT_GT(promotions, 0);
}

}  // namespace
}  // namespace gambitry
