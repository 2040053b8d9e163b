// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/build_move_table.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "rules/move_table.h"
#include "rules/position.h"
#include "support/machine.h"

namespace gambitry {
namespace {

// A board with only the border and the given pieces.
BoardCells EmptyBoard() {
  BoardCells b = OpeningPosition();
  // The range 11 to 88 also runs over border cells such as 19 and 20. Those keep the codes they
  // have in the opening board, because a sliding piece relies on the border to end its ray.
  for (int k = 11; k <= 88; ++k) {
    if (IsPlayingSquare(k)) b[k] = kEmpty;
  }
  return b;
}

// The board comes in by value, so the caller's copy stays as it was and one empty board can serve
// many cases. Pairs are written in order, and a square given twice keeps the later code.
BoardCells With(BoardCells b, std::initializer_list<std::pair<int, Code>> pieces) {
  for (const auto& [square, code] : pieces) b[square] = code;
  return b;
}

// Collects one row as a plain vector. Destinations start at index 1 and a zero ends the list, so
// anything stored behind a gap is not returned. The count limit ends the loop for a full row,
// which has no closing zero.
std::vector<int> Row(const MoveRows& table, int s) {
  std::vector<int> out;
  for (int i = 1; i <= kMaxDestinations && table[s][i] != 0; ++i) out.push_back(table[s][i]);
  return out;
}

// Looks at every entry of rows 11 to 89, the scratch row 89 included. Unlike Row it does not stop
// at a zero, so a leftover value behind an empty first entry is found too.
bool AllZeroExcept(const MoveRows& table, std::initializer_list<int> rows) {
  for (int r = 11; r <= 89; ++r) {
    if (std::find(rows.begin(), rows.end(), r) != rows.end()) continue;
    for (int i = 1; i <= kMaxDestinations; ++i) {
      if (table[r][i] != 0) return false;
    }
  }
  return true;
}

// One board and the row expected for one of its squares. Squares are rank times ten plus file, so
// 12 is b1 and 88 is h8. A last move of 0 to 0 means that no move came before, which rules out en
// passant.
struct ListCase {
  const char* name;
  BoardCells board;
  int16_t white_to_move;
  int16_t last_from;
  int16_t last_to;
  int square;
  std::vector<int> expected;
};

// These cases serve two tests: one compares the row of the named square entry by entry, the other
// compares all pieces of the side to move with the legal moves of a position. A case added here
// must therefore hold for both.
std::vector<ListCase> ListCases() {
  const BoardCells open = OpeningPosition();
  const BoardCells empty = EmptyBoard();
  // The expected lists are in the generator's own order, and they include squares held by the
  // mover's pieces. The knight on 12 gives 12+19=31, 12+21=33 and 12+12=24, although 24 holds a
  // white pawn. A ray includes the first occupied square and ends there: the rook on 11 lists 51,
  // where the black pawn stands, but not 61.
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
    // A fresh zeroed table for each case, so no row can be left over from the case before.
    MoveRows table{};
    GenerateMoveTable(c.board, c.white_to_move, c.last_from, c.last_to, table);
    // Vectors compare element by element, so a right set of squares in a different order fails as
    // well.
    EXPECT_EQ(Row(table, c.square), c.expected);
  }
}

TEST(MoveListTest, OpeningPositionRowsForWhite) {
  MoveRows table{};
  GenerateMoveTable(OpeningPosition(), kTrue, 0, 0, table);
  // The single step comes before the double step, for example 21 gives 31 and then 41.
  for (int s = 21; s <= 28; ++s) EXPECT_EQ(Row(table, s), (std::vector<int>{s + 10, s + 20})) << s;
  // Rook and bishop rows end at once on their own pieces.
  EXPECT_EQ(Row(table, 11), (std::vector<int>{21, 12}));
  // The bishop on c1 meets its own pawns on d2 and b2 at the first step, and both squares are
  // still listed.
  EXPECT_EQ(Row(table, 13), (std::vector<int>{24, 22}));
  // Black is not to move, so its rows hold nothing. The loop also passes the border rows 79 and
  // 80, which must be empty as well.
  for (int r = 71; r <= 88; ++r) EXPECT_TRUE(Row(table, r).empty()) << r;
  // Row 89 keeps the queen's straight moves (d2, e1, c1) as scratch.
  EXPECT_EQ(table[89][1], 24);
  // The queen's own row 14 reads 25, 23, 24, 15, 13: the diagonal squares first, then the same
  // three straight squares that row 89 holds. The zero after them marks the end of the scratch
  // list.
  EXPECT_EQ(table[89][2], 15);
  EXPECT_EQ(table[89][3], 13);
  EXPECT_EQ(table[89][4], 0);
}

// Row 89 is shared by all queens of a build. With one queen on 11 and another on 88 the later
// square wins, and its list is long enough to cover the whole of the earlier one: seven squares
// down the file and seven along the rank.
TEST(MoveListTest, ScratchRowHoldsTheLastQueensStraightListOverEarlierOnes) {
  MoveRows table{};
  BoardCells b = With(EmptyBoard(), {{11, "WQ"}, {88, "WQ"}, {12, "WP"}, {22, "WP"}, {21, "WP"}});
  GenerateMoveTable(b, kTrue, 0, 0, table);
  // a1 queen: no straight moves past its pawns except a2 and b1.
  // h8 queen: 87..81 and 78..18; its 14 straight entries overwrite.
  EXPECT_EQ(Row(table, 89).size(), 14u);
  // Up and right of h8 is the border, so the first straight square is one step down, 88-10=78.
  EXPECT_EQ(table[89][1], 78);
  // The first queen's own row is untouched by the later use of the scratch row. It lists the
  // diagonal 22 and then 21 and 12, each ray ending on its own pawn.
  EXPECT_EQ(Row(table, 11), (std::vector<int>{22, 21, 12}));
}

TEST(MoveListTest, EveryRowIsClearedBeforeABuild) {
  MoveRows table{};
  // A non-zero filler in every entry makes any place the clearing misses show up. A table that
  // starts at zero would pass without being cleared at all.
  for (auto& row : table) row.fill(77);
  GenerateMoveTable(EmptyBoard(), kTrue, 0, 0, table);
  // No piece stands on the board, so the generator writes no destination and every zero comes from
  // the clearing. Row 89 is within the range checked.
  EXPECT_TRUE(AllZeroExcept(table, {}));
  // Rows below 11 are not part of the table and keep their content.
  EXPECT_EQ(table[10][1], 77);
}

// The counterpart of the opening test for White. Black pawns step downwards, so 71 gives 71-10=61
// and 71-20=51, while White's rows stay empty.
TEST(MoveListTest, OnlyTheSideToMoveGetsLists) {
  MoveRows table{};
  GenerateMoveTable(OpeningPosition(), kFalse, 0, 0, table);
  for (int r = 11; r <= 28; ++r) EXPECT_TRUE(Row(table, r).empty()) << r;
  EXPECT_EQ(Row(table, 71), (std::vector<int>{61, 51}));
}

// The result reads as "is off the list": 0 when the destination is in the row and -1 when it is
// not. Row 95 belongs to no playing square and simply answers -1.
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
  // Each test gets its own fixture and starts from a finished build for White. The stale flag
  // forces that first build, and the build clears it, so a later call has work only after the side
  // changes or the flag is set again.
  void SetUp() override {
    s.Pos.Board = OpeningPosition();
    s.Pos.DisplayBoard = s.Pos.Board;
    s.Rec.CurrentNode = 0;
    s.Pos.WhiteToMove = kTrue;
    s.Moves.MoveTableStale = kTrue;
    BuildMoveTable(s);
  }
  // The reference below points into this machine, and members are built in the order they are
  // declared. The machine has to stay first.
  testing::Machine m;
  State& s = m.state;
};

TEST_F(BuildMoveTableTest, RebuildsOnceAfterAChangeOfSideAndBeeps) {
  // Beeps are counted from here, after the setup, whose build has already run. The tests compare
  // differences and not totals.
  const int beeps = m.backend.beeps;
  s.P.MovePointer(123, 45);
  // Only the side changes; the stale flag is still clear from the setup. The rebuild therefore
  // comes from comparing the side to move with the side the table was built for.
  s.Pos.WhiteToMove = kFalse;
  BuildMoveTable(s);
  EXPECT_EQ(m.backend.beeps, beeps + 1);
  EXPECT_EQ(s.Moves.MoveTableSide, kFalse);
  EXPECT_EQ(s.Moves.MoveTableStale, 0);
  // Both halves matter: Black's rows are filled, and the rows White had from the setup are gone.
  EXPECT_EQ(Row(s.Moves.MoveTable, 71), (std::vector<int>{61, 51}));
  EXPECT_TRUE(Row(s.Moves.MoveTable, 21).empty());
  // The pointer comes back where it was, visible.
  EXPECT_EQ(s.P.pointer().Live().x, 123);
  EXPECT_EQ(s.P.pointer().Live().y, 45);
  EXPECT_TRUE(s.P.pointer().Visible());

  // A copy and not a reference, or the comparison at the end would hold the table against itself.
  const auto before = s.Moves.MoveTable;
  // The pointer is hidden before the second call, in which nothing has changed. A call that did
  // any of the rebuild's pointer work would leave it visible, and one that rebuilt would add a
  // beep.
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
  // White is still to move, so the flag is the only reason for this build. It takes the path that
  // neither moves nor hides the pointer for good.
  s.Moves.MoveTableStale = kTrue;
  const int beeps = m.backend.beeps;
  BuildMoveTable(s);
  EXPECT_EQ(m.backend.beeps, beeps + 1);
  EXPECT_EQ(s.P.pointer().Live().x, 600);
  EXPECT_EQ(s.P.pointer().Live().y, 100);
  EXPECT_TRUE(s.P.pointer().Visible());
}

// A press is queued and the pointer then moves before anyone reads it. The build for the other
// side handles the pointer itself and must not drop that press: it is still pending afterwards,
// and the next read reports button 1.
TEST_F(BuildMoveTableTest, AChangeOfSideKeepsQueuedButtonTransitions) {
  s.P.pointer().Buttons(1, 90, 160);
  s.P.pointer().Motion(90, 110);
  s.Pos.WhiteToMove = kFalse;
  BuildMoveTable(s);
  EXPECT_TRUE(s.P.pointer().Pending());
  EXPECT_EQ(s.P.ReadPointer().buttons, 1);
}

TEST_F(BuildMoveTableTest, NoPieceOfTheSideStillBeeps) {
  // White is to move and only a black king stands on the board, so no row gets an entry. The beep
  // belongs to the build itself and not to finding a move.
  s.Pos.Board = With(EmptyBoard(), {{55, "BK"}});
  const int beeps = m.backend.beeps;
  s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(s);
  EXPECT_EQ(m.backend.beeps, beeps + 1);
  EXPECT_TRUE(AllZeroExcept(s.Moves.MoveTable, {}));
}

TEST_F(BuildMoveTableTest, EnPassantComesFromTheCurrentNode) {
  s.Pos.Board = With(EmptyBoard(), {{55, "WP"}, {54, "BP"}});
  // The build takes the last move from the record of the current node. Here it is 74 to 54, a
  // two-square advance beside the pawn on 55, so the passed square 64 joins the plain step 65.
  s.Rec.CurrentNode = 7;
  s.Rec.NodeTable[7].FromSquare = 74;
  s.Rec.NodeTable[7].ToSquare = 54;
  s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(s);
  EXPECT_EQ(Row(s.Moves.MoveTable, 55), (std::vector<int>{65, 64}));
  // Without a current move (record 1000) there is no en passant.
  s.Rec.CurrentNode = NoNode;
  // The build before this one cleared the flag and the side is the same, so without setting it
  // again the call would keep the old row with 64 in it.
  s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(s);
  EXPECT_EQ(Row(s.Moves.MoveTable, 55), (std::vector<int>{65}));
}

// The move table against the position type of standard chess. The table is
// the board's own pseudo-legal list and differs on purpose in four ways,
// each checked here as the only reason for a difference: it lists squares
// held by the mover's own pieces and by the other king; it offers castling
// by the placement alone (king and rook at home, squares between empty),
// without asking whether the king stands in, passes or lands in check; and
// it does not ask whether a move leaves the mover's own king attacked. The
// position gets the castling rights the placement allows and the en passant
// square of the last move, as the record path would give them.
chess::Position PositionOf(const BoardCells& board, int16_t white_to_move, int16_t last_from,
                           int16_t last_to) {
  // The cells carry only placement, so the position starts without castling rights or an en
  // passant square. Both are worked out below and added.
  chess::Position pos = PositionOfCells(board, white_to_move != 0);
  struct Home {
    uint8_t right;
    int king;
    int rook;
    Code king_code;
    Code rook_code;
  };
  // King and rook both have to match for a right to count. A king on 15 with rooks on 11 and 18
  // matches two entries, and the loop joins both bits.
  const Home homes[] = {{chess::kWhiteKingSide, 15, 18, "WK", "WR"},
                        {chess::kWhiteQueenSide, 15, 11, "WK", "WR"},
                        {chess::kBlackKingSide, 85, 88, "BK", "BR"},
                        {chess::kBlackQueenSide, 85, 81, "BK", "BR"}};
  uint8_t rights = 0;
  for (const Home& h : homes) {
    if (board[h.king] == h.king_code && board[h.rook] == h.rook_code) rights |= h.right;
  }
  pos.SetCastlingRights(rights);
  // The playing-square tests come first and keep a last move of 0 to 0 out of the board lookups. A
  // move counts only when a pawn of the side not to move now stands on the target, on the same
  // file and 20 away: 74 to 54 passes, 73 to 54 fails on the file.
  const bool passed = IsPlayingSquare(last_to) && IsPlayingSquare(last_from) &&
                      board[last_to].Kind() == 'P' && FileOf(last_from) == FileOf(last_to) &&
                      std::abs(last_to - last_from) == 20 && board[last_to].IsWhite() != (white_to_move != 0);
  // The square passed over lies midway, for example (74+54)/2=64, which is d6.
  if (passed) pos.SetEnPassant(Index64((last_from + last_to) / 2));
  return pos;
}

// Why standard chess has no move for a (from, to) the table lists, or ""
// when it should have one.
std::string KnownDifference(const chess::Position& pos, const BoardCells& board, int from, int to) {
  // The reasons are tried in order and the first that fits is returned. An empty text means none
  // fits, and the caller then reports the listed move as a real mismatch.
  const Code mover = board[from];
  const Code target = board[to];
  if (target.Colour() == mover.Colour()) return "takes its own piece";
  if (target.Kind() == 'K' && IsPieceCode(target)) return "takes the king";
  const chess::Colour us = pos.SideToMove();
  const chess::Colour them = chess::Other(us);
  // A king steps at most one file otherwise, so a distance of 2 can only be castling. For 15 to 17
  // the squares 15, 16 and 17 are tested, each of which must be free of attack.
  if (mover.Kind() == 'K' && std::abs(to - from) == 2) {
    const int step = to > from ? 1 : -1;
    for (const int s : {from, from + step, to}) {
      if (pos.Attacked(Index64(s), them)) return "castles in, through or into check";
    }
    return "";
  }
  // The promotion piece is left out even for a pawn reaching the last rank. Only attacks on the
  // mover's own king are asked about next, and any piece on the target blocks a line equally.
  chess::Move m{static_cast<int8_t>(Index64(from)), static_cast<int8_t>(Index64(to)), chess::kNoKind, 0};
  // A pawn moving diagonally to an empty square takes en passant. Without the flag the taken pawn
  // would stay on the board and could hide a check that its removal opens.
  if (mover.Kind() == 'P' && FileOf(from) != FileOf(to) && target == kEmpty)
    m.flags = chess::Move::kEnPassant;
  const chess::Position after = pos.Play(m);
  // The king is looked up after the move, since the king itself may be the piece that moved.
  if (after.Attacked(after.KingSquare(us), them)) return "leaves its own king in check";
  return "";
}

// Compares both ways. Every listed destination must be legal or have a known reason not to be, and
// every legal move must be listed. The order within a row plays no part here.
void ExpectTableMatchesPosition(const BoardCells& board, int16_t white_to_move, int16_t last_from,
                                int16_t last_to) {
  MoveRows table{};
  GenerateMoveTable(board, white_to_move, last_from, last_to, table);
  const chess::Position pos = PositionOf(board, white_to_move, last_from, last_to);
  chess::MoveList legal;
  pos.LegalMoves(legal);
  // Only the two squares are compared, because the table stores no promotion piece. Four
  // promotions on one square thus match a single entry.
  auto is_legal = [&](int from, int to) {
    for (const chess::Move& m : legal) {
      if (m.from == Index64(from) && m.to == Index64(to)) return true;
    }
    return false;
  };
  const char colour = white_to_move != 0 ? 'W' : 'B';
  for (int from = 11; from <= 88; ++from) {
    // Leaves the pieces of the side to move. The last test keeps out cells whose code is no piece,
    // such as border cells.
    if (!IsPlayingSquare(from) || board[from].Colour() != colour || !IsPieceCode(board[from])) continue;
    const std::vector<int> row = Row(table, from);
    for (const int to : row) {
      if (is_legal(from, to)) continue;
      EXPECT_NE(KnownDifference(pos, board, from, to), "")
          << pos.ToFen() << ": the table lists " << SquareName(from) << SquareName(to)
          << " but it is missing";
    }
    for (const chess::Move& m : legal) {
      if (SquareOf64(m.from) != from) continue;
      EXPECT_NE(std::find(row.begin(), row.end(), SquareOf64(m.to)), row.end())
          << pos.ToFen() << ": " << SquareName(from) << SquareName(SquareOf64(m.to))
          << " is not in the table";
    }
  }
}

TEST(MoveTableAgainstPosition, EveryListCase) {
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.name);
    // The case's own square and expected row are not used here; all pieces of the side to move are
    // compared.
    ExpectTableMatchesPosition(c.board, c.white_to_move, c.last_from, c.last_to);
  }
}

// The well-known perft positions and every position two plies on: castling
// both ways, en passant, promotions, pins and checks.
TEST(MoveTableAgainstPosition, ThePerftPositionsAndTheirTwoPlyTrees) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
  };
  // Going through cells drops the castling rights of the FEN, and the comparison derives them
  // again from placement. A king and rook at home count as able to castle even where the FEN gives
  // no right.
  auto check = [](const chess::Position& pos, int16_t last_from, int16_t last_to) {
    ExpectTableMatchesPosition(CellsOf(pos), Flag(pos.SideToMove() == chess::kWhite), last_from, last_to);
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    chess::Position start;
    ASSERT_EQ(chess::Position::FromFen(fen, start), "");
    // None of these FENs names an en passant square, so no last move is needed for the root.
    check(start, 0, 0);
    chess::MoveList first;
    start.LegalMoves(first);
    for (const chess::Move& a : first) {
      const chess::Position one = start.Play(a);
      // The squares of the move just played are handed on, since a double step here is what allows
      // en passant in the next position.
      check(one, SquareOf64(a.from), SquareOf64(a.to));
      chess::MoveList second;
      one.LegalMoves(second);
      // The second ply is compared but not expanded further. From the opening this makes
      // 1+20+400=421 boards.
      for (const chess::Move& b : second) check(one.Play(b), SquareOf64(b.from), SquareOf64(b.to));
    }
  }
}

}  // namespace
}  // namespace gambitry
