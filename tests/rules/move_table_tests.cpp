// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/build_move_table.h"
#include "rules/board.h"
#include "rules/move_table.h"
#include "support/machine.h"

namespace gambitry {
namespace {

// A board with only the border and the given pieces.
BoardCells EmptyBoard() {
  BoardCells b = OpeningPosition();
  for (int k = 11; k <= 88; ++k) {
    if (IsPlayingSquare(k)) b[k] = kEmpty;
  }
  return b;
}

BoardCells With(BoardCells b, std::initializer_list<std::pair<int, Code>> pieces) {
  for (const auto& [square, code] : pieces) b[square] = code;
  return b;
}

std::vector<int> Row(const MoveRows& table, int s) {
  std::vector<int> out;
  for (int i = 1; i <= kMaxDestinations && table[s][i] != 0; ++i) out.push_back(table[s][i]);
  return out;
}

bool AllZeroExcept(const MoveRows& table, std::initializer_list<int> rows) {
  for (int r = 11; r <= 89; ++r) {
    if (std::find(rows.begin(), rows.end(), r) != rows.end()) continue;
    for (int i = 1; i <= kMaxDestinations; ++i) {
      if (table[r][i] != 0) return false;
    }
  }
  return true;
}

struct ListCase {
  const char* name;
  BoardCells board;
  int16_t white_to_move;
  int16_t last_from;
  int16_t last_to;
  int square;
  std::vector<int> expected;
};

std::vector<ListCase> ListCases() {
  const BoardCells open = OpeningPosition();
  const BoardCells empty = EmptyBoard();
  return {
      {"knight b1 at the start", open, kTrue, 0, 0, 12, {31, 33, 24}},
      {"knight g1 at the start", open, kTrue, 0, 0, 17, {25, 36, 38}},
      {"pawn a2 at the start", open, kTrue, 0, 0, 21, {31, 41}},
      {"pawn h2 at the start", open, kTrue, 0, 0, 28, {38, 48}},
      {"king e1 at the start", open, kTrue, 0, 0, 15, {14, 24, 25, 26, 16}},
      {"queen d1 at the start", open, kTrue, 0, 0, 14, {25, 23, 24, 15, 13}},
      {"black knight b8 at the start", open, kFalse, 0, 0, 82, {74, 63, 61}},
      {"knight in the corner", With(empty, {{11, "WN"}}), kTrue, 0, 0, 11, {32, 23}},
      {"knight h8 never looks past the array", With(empty, {{88, "BN"}}), kFalse, 0, 0, 88, {67, 76}},
      {"rook a1 up to a capture, then right",
       With(empty, {{11, "WR"}, {51, "BP"}, {12, "WN"}}),
       kTrue,
       0,
       0,
       11,
       {21, 31, 41, 51, 12}},
      {"queen d4 on an empty board", With(empty, {{44, "WQ"}}), kTrue, 0, 0, 44, {55, 66, 77, 88, 53, 62, 71,
                                                                                  35, 26, 17, 33, 22, 11, 54,
                                                                                  64, 74, 84, 34, 24, 14, 45,
                                                                                  46, 47, 48, 43, 42, 41}},
      {"bishop rays in order",
       With(empty, {{33, "BB"}, {55, "WP"}}),
       kFalse,
       0,
       0,
       33,
       {44, 55, 42, 51, 24, 15, 22, 11}},
      {"white en passant to the left", With(empty, {{55, "WP"}, {54, "BP"}}), kTrue, 74, 54, 55, {65, 64}},
      {"white en passant to the right", With(empty, {{55, "WP"}, {56, "BP"}}), kTrue, 76, 56, 55, {65, 66}},
      {"no en passant after a one-step advance",
       With(empty, {{55, "WP"}, {54, "BP"}}),
       kTrue,
       64,
       54,
       55,
       {65}},
      {"no en passant for a pawn off rank 5", With(empty, {{45, "WP"}, {44, "BP"}}), kTrue, 74, 54, 45, {55}},
      {"black en passant to the left", With(empty, {{45, "BP"}, {44, "WP"}}), kFalse, 24, 44, 45, {35, 34}},
      {"black en passant to the right", With(empty, {{45, "BP"}, {46, "WP"}}), kFalse, 26, 46, 45, {35, 36}},
      // Only the neighbour's own two-square advance opens en passant.
      {"no en passant after a bishop's move from rank 2 to rank 4",
       With(empty, {{46, "BP"}, {45, "WP"}, {43, "WB"}}),
       kFalse,
       25,
       43,
       46,
       {36}},
      {"no en passant after a knight's move from rank 2 to rank 4",
       With(empty, {{45, "BP"}, {44, "WP"}, {43, "WN"}}),
       kFalse,
       24,
       43,
       45,
       {35}},
      {"no en passant when the pawn that advanced is not beside",
       With(empty, {{45, "BP"}, {44, "WP"}, {47, "WP"}}),
       kFalse,
       27,
       47,
       45,
       {35}},
      {"no en passant after the neighbour's move from rank 7 to rank 5 on another file",
       With(empty, {{55, "WP"}, {54, "BP"}}),
       kTrue,
       73,
       54,
       55,
       {65}},
      {"pawn blocked, captures both ways",
       With(empty, {{34, "WP"}, {44, "BN"}, {43, "BB"}, {45, "WQ"}}),
       kTrue,
       0,
       0,
       34,
       {43, 45}},
      {"double step blocked on the far square", With(empty, {{22, "WP"}, {42, "BP"}}), kTrue, 0, 0, 22, {32}},
      {"black double step", With(empty, {{77, "BP"}}), kFalse, 0, 0, 77, {67, 57}},
      {"white castles both ways",
       With(empty, {{15, "WK"}, {11, "WR"}, {18, "WR"}}),
       kTrue,
       0,
       0,
       15,
       {14, 24, 25, 26, 16, 13, 17}},
      {"black castles both ways",
       With(empty, {{85, "BK"}, {81, "BR"}, {88, "BR"}}),
       kFalse,
       0,
       0,
       85,
       {84, 86, 76, 75, 74, 83, 87}},
      {"no castling through a piece",
       With(empty, {{15, "WK"}, {11, "WR"}, {12, "WN"}, {18, "WR"}, {17, "BB"}}),
       kTrue,
       0,
       0,
       15,
       {14, 24, 25, 26, 16}},
      {"no castling with a foreign rook",
       With(empty, {{15, "WK"}, {18, "BR"}}),
       kTrue,
       0,
       0,
       15,
       {14, 24, 25, 26, 16}},
      {"king off its square does not castle",
       With(empty, {{16, "WK"}, {18, "WR"}}),
       kTrue,
       0,
       0,
       16,
       {15, 25, 26, 27, 17}},
  };
}

TEST(MoveListTest, ListsEveryDestinationInOrder) {
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.name);
    MoveRows table{};
    GenerateMoveTable(c.board, c.white_to_move, c.last_from, c.last_to, table);
    EXPECT_EQ(Row(table, c.square), c.expected);
  }
}

TEST(MoveListTest, OpeningPositionRowsForWhite) {
  MoveRows table{};
  GenerateMoveTable(OpeningPosition(), kTrue, 0, 0, table);
  for (int s = 21; s <= 28; ++s) EXPECT_EQ(Row(table, s), (std::vector<int>{s + 10, s + 20})) << s;
  // Rook and bishop rows end at once on their own pieces.
  EXPECT_EQ(Row(table, 11), (std::vector<int>{21, 12}));
  EXPECT_EQ(Row(table, 13), (std::vector<int>{24, 22}));
  for (int r = 71; r <= 88; ++r) EXPECT_TRUE(Row(table, r).empty()) << r;
  // Row 89 keeps the queen's straight moves (d2, e1, c1) as scratch.
  EXPECT_EQ(table[89][1], 24);
  EXPECT_EQ(table[89][2], 15);
  EXPECT_EQ(table[89][3], 13);
  EXPECT_EQ(table[89][4], 0);
}

TEST(MoveListTest, ScratchRowHoldsTheLastQueensStraightListOverEarlierOnes) {
  MoveRows table{};
  BoardCells b = With(EmptyBoard(), {{11, "WQ"}, {88, "WQ"}, {12, "WP"}, {22, "WP"}, {21, "WP"}});
  GenerateMoveTable(b, kTrue, 0, 0, table);
  // a1 queen: no straight moves past its pawns except a2 and b1.
  // h8 queen: 87..81 and 78..18; its 14 straight entries overwrite.
  EXPECT_EQ(Row(table, 89).size(), 14u);
  EXPECT_EQ(table[89][1], 78);
  EXPECT_EQ(Row(table, 11), (std::vector<int>{22, 21, 12}));
}

TEST(MoveListTest, EveryRowIsClearedBeforeABuild) {
  MoveRows table{};
  for (auto& row : table) row.fill(77);
  GenerateMoveTable(EmptyBoard(), kTrue, 0, 0, table);
  EXPECT_TRUE(AllZeroExcept(table, {}));
  // Rows below 11 are not part of the table and keep their content.
  EXPECT_EQ(table[10][1], 77);
}

TEST(MoveListTest, OnlyTheSideToMoveGetsLists) {
  MoveRows table{};
  GenerateMoveTable(OpeningPosition(), kFalse, 0, 0, table);
  for (int r = 11; r <= 28; ++r) EXPECT_TRUE(Row(table, r).empty()) << r;
  EXPECT_EQ(Row(table, 71), (std::vector<int>{61, 51}));
}

TEST(IsOffListTest, ScansAllEntriesOfTheRow) {
  MoveTableState moves;
  moves.MoveTable[12][1] = 31;
  moves.MoveTable[12][3] = 24;  // past a gap: still found, all 28 are compared
  EXPECT_EQ(IsOffList(moves, 12, 31), 0);
  EXPECT_EQ(IsOffList(moves, 12, 24), 0);
  EXPECT_EQ(IsOffList(moves, 12, 33), -1);
  EXPECT_EQ(IsOffList(moves, 95, 33), -1);
}

// The table on a headless machine, built once for White at the start.
class BuildMoveTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.Pos.Board = OpeningPosition();
    s.Pos.DisplayBoard = s.Pos.Board;
    s.Rec.CurrentNode = 0;
    s.Pos.WhiteToMove = kTrue;
    s.Moves.MoveTableStale = kTrue;
    BuildMoveTable(s);
  }
  testing::Machine m;
  State& s = m.state;
};

TEST_F(BuildMoveTableTest, RebuildsOnceAfterAChangeOfSideAndBeeps) {
  const int beeps = m.backend.beeps;
  s.P.MovePointer(123, 45);
  s.Pos.WhiteToMove = kFalse;
  BuildMoveTable(s);
  EXPECT_EQ(m.backend.beeps, beeps + 1);
  EXPECT_EQ(s.Moves.MoveTableSide, kFalse);
  EXPECT_EQ(s.Moves.MoveTableStale, 0);
  EXPECT_EQ(Row(s.Moves.MoveTable, 71), (std::vector<int>{61, 51}));
  EXPECT_TRUE(Row(s.Moves.MoveTable, 21).empty());
  // The pointer comes back where it was, visible.
  EXPECT_EQ(s.P.pointer().Live().x, 123);
  EXPECT_EQ(s.P.pointer().Live().y, 45);
  EXPECT_TRUE(s.P.pointer().Visible());

  const auto before = s.Moves.MoveTable;
  s.P.HidePointer();
  BuildMoveTable(s);
  EXPECT_EQ(m.backend.beeps, beeps + 1);
  EXPECT_FALSE(s.P.pointer().Visible());
  EXPECT_EQ(s.Moves.MoveTable, before);
}

// A forced rebuild (a line switch, a load) leaves the pointer where the
// user has it, over the panel here.
TEST_F(BuildMoveTableTest, ForcedRebuildLeavesThePointerWhereItIs) {
  s.P.MovePointer(600, 100);
  s.Moves.MoveTableStale = kTrue;
  const int beeps = m.backend.beeps;
  BuildMoveTable(s);
  EXPECT_EQ(m.backend.beeps, beeps + 1);
  EXPECT_EQ(s.P.pointer().Live().x, 600);
  EXPECT_EQ(s.P.pointer().Live().y, 100);
  EXPECT_TRUE(s.P.pointer().Visible());
}

TEST_F(BuildMoveTableTest, AChangeOfSideKeepsQueuedButtonTransitions) {
  s.P.pointer().Buttons(1, 90, 160);
  s.P.pointer().Motion(90, 110);
  s.Pos.WhiteToMove = kFalse;
  BuildMoveTable(s);
  EXPECT_TRUE(s.P.pointer().Pending());
  EXPECT_EQ(s.P.ReadPointer().buttons, 1);
}

TEST_F(BuildMoveTableTest, NoPieceOfTheSideStillBeeps) {
  s.Pos.Board = With(EmptyBoard(), {{55, "BK"}});
  const int beeps = m.backend.beeps;
  s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(s);
  EXPECT_EQ(m.backend.beeps, beeps + 1);
  EXPECT_TRUE(AllZeroExcept(s.Moves.MoveTable, {}));
}

TEST_F(BuildMoveTableTest, EnPassantComesFromTheCurrentNode) {
  s.Pos.Board = With(EmptyBoard(), {{55, "WP"}, {54, "BP"}});
  s.Rec.CurrentNode = 7;
  s.Rec.NodeTable[7].FromSquare = 74;
  s.Rec.NodeTable[7].ToSquare = 54;
  s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(s);
  EXPECT_EQ(Row(s.Moves.MoveTable, 55), (std::vector<int>{65, 64}));
  // Without a current move (record 1000) there is no en passant.
  s.Rec.CurrentNode = NoNode;
  s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(s);
  EXPECT_EQ(Row(s.Moves.MoveTable, 55), (std::vector<int>{65}));
}

}  // namespace
}  // namespace gambitry
