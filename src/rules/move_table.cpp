// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/move_table.h"

#include "rules/board.h"

namespace gambitry {
namespace {

constexpr Square kScratchRow = 89;

// The move that produced the position on the board: the current move, or
// right after a line switch (no current move) the line's branch move, the
// move in its parent line numbered BranchNodeNum. Null when there is none
// (the opening position, a line that starts there, a damaged record).
const NodeRecord* MoveShown(const RecordState& rec) {
  const int16_t current = rec.CurrentNode;
  if (current >= 0 && current < NoNode) return &rec.NodeTable[static_cast<size_t>(current)];
  if (current != NoNode || rec.CurrentLine <= 0 || rec.CurrentLine >= kLineCount) return nullptr;
  const LineRecord& line = rec.LineTable[static_cast<size_t>(rec.CurrentLine)];
  if (line.BranchNodeNum <= 0) return nullptr;
  for (int i = 0; i < NoNode; ++i) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(i)];
    if (node.LineNum == line.ParentLine && node.NodeNum == line.BranchNodeNum) return &node;
  }
  return nullptr;
}

// Whether the board shows line 0's start: no move of line 0 made, or a
// line opened there before any move.
bool AtGameStart(const RecordState& rec) {
  const int16_t current = rec.CurrentNode;
  if (current >= 0 && current < NoNode) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(current)];
    return current == 0 && node.NodeNum == 0;
  }
  if (rec.CurrentLine < 0 || rec.CurrentLine >= kLineCount) return false;
  return rec.CurrentLine == 0 || rec.LineTable[static_cast<size_t>(rec.CurrentLine)].BranchNodeNum <= 0;
}

// Appends to row s after the entries already there; a full row keeps its
// 28 (no list is that long).
class Appender {
 public:
  Appender(MoveRows& table, int16_t s) : row_(table[static_cast<size_t>(s)]), n_(ListLength(table, s)) {}
  void operator()(int t) {
    if (n_ < kMaxDestinations) row_[static_cast<size_t>(++n_)] = static_cast<int16_t>(t);
  }

 private:
  std::array<int16_t, kMaxDestinations + 1>& row_;
  int n_;
};

inline bool IsEmpty(const BoardCells& b, int k) {
  return b[static_cast<size_t>(k)] == kEmpty;
}
inline bool IsBorder(const BoardCells& b, int k) {
  return b[static_cast<size_t>(k)] == kBorder;
}

void AddRays(const BoardCells& board, int16_t s, MoveRows& table, const int (&dirs)[4]) {
  Appender append(table, s);
  for (int d : dirs) {
    for (int k = 1; k <= 7; ++k) {
      const int t = s + k * d;
      if (IsBorder(board, t)) break;
      append(t);
      if (!IsEmpty(board, t)) break;
    }
  }
}

}  // namespace

int ListLength(const MoveRows& table, int16_t s) {
  const auto& row = table[static_cast<size_t>(s)];
  int n = 0;
  while (n < kMaxDestinations && row[static_cast<size_t>(n + 1)] != 0) ++n;
  return n;
}

void AddBishopMoves(const BoardCells& board, int16_t s, MoveRows& table) {
  static constexpr int kDirs[4] = {11, 9, -9, -11};
  AddRays(board, s, table, kDirs);
}

void AddRookMoves(const BoardCells& board, int16_t s, MoveRows& table) {
  static constexpr int kDirs[4] = {10, -10, 1, -1};
  AddRays(board, s, table, kDirs);
}

// The bishop list first, then the rook list: the rook entries wait in the
// scratch row while the bishop generator fills the queen's row from entry 1.
void AddQueenMoves(const BoardCells& board, int16_t s, MoveRows& table) {
  AddRookMoves(board, s, table);
  auto& row = table[static_cast<size_t>(s)];
  auto& scratch = table[kScratchRow];
  const int rook_count = ListLength(table, s);
  for (int i = 1; i <= rook_count; ++i) {
    scratch[static_cast<size_t>(i)] = row[static_cast<size_t>(i)];
    row[static_cast<size_t>(i)] = 0;
  }
  AddBishopMoves(board, s, table);
  Appender append(table, s);
  for (int i = 1; i <= rook_count; ++i) append(scratch[static_cast<size_t>(i)]);
}

// Jumps can pass the one-cell border, so targets are bounded by value
// before their cell is read.
void AddKnightMoves(const BoardCells& board, int16_t s, MoveRows& table) {
  static constexpr int kJumps[8] = {8, 19, 21, 12, -8, -19, -21, -12};
  Appender append(table, s);
  for (int j : kJumps) {
    const int t = s + j;
    if (j > 8 && t >= 100) continue;
    if (j < 0 && t <= 10) continue;
    if (!IsBorder(board, t)) append(t);
  }
}

void AddKingSteps(const BoardCells& board, int16_t s, MoveRows& table) {
  static constexpr int kSteps[8] = {-1, 9, 10, 11, 1, -9, -10, -11};
  Appender append(table, s);
  for (int d : kSteps) {
    const int t = s + d;
    if (!IsBorder(board, t)) append(t);
  }
}

// Castling needs only the king on its square, the rook in the corner and
// the squares between empty: no history, no attacks.
void AddKingMovesWhite(const BoardCells& board, int16_t s, MoveRows& table) {
  AddKingSteps(board, s, table);
  if (s != 15) return;
  Appender append(table, s);
  if (board[11] == Code("WR") && IsEmpty(board, 12) && IsEmpty(board, 13) && IsEmpty(board, 14)) append(13);
  if (board[18] == Code("WR") && IsEmpty(board, 16) && IsEmpty(board, 17)) append(17);
}

void AddKingMovesBlack(const BoardCells& board, int16_t s, MoveRows& table) {
  AddKingSteps(board, s, table);
  if (s != 85) return;
  Appender append(table, s);
  if (board[81] == Code("BR") && IsEmpty(board, 82) && IsEmpty(board, 83) && IsEmpty(board, 84)) append(83);
  if (board[88] == Code("BR") && IsEmpty(board, 86) && IsEmpty(board, 87)) append(87);
}

void AddPawnMovesWhite(const BoardCells& board, int16_t s, int16_t last_from, int16_t last_to,
                       MoveRows& table) {
  Appender append(table, s);
  if (IsEmpty(board, s + 10)) {
    append(s + 10);
    if (RankOf(s) == 2 && IsEmpty(board, s + 20)) append(s + 20);
  }
  if (!IsEmpty(board, s + 9) && !IsBorder(board, s + 9)) append(s + 9);
  if (!IsEmpty(board, s + 11) && !IsBorder(board, s + 11)) append(s + 11);
  const int16_t victim = EnPassantVictim(board, 'W', s, last_from, last_to);
  if (victim != 0 && victim == s - 1) append(s + 9);
  if (victim != 0 && victim == s + 1) append(s + 11);
}

void AddPawnMovesBlack(const BoardCells& board, int16_t s, int16_t last_from, int16_t last_to,
                       MoveRows& table) {
  Appender append(table, s);
  if (IsEmpty(board, s - 10)) {
    append(s - 10);
    if (RankOf(s) == 7 && IsEmpty(board, s - 20)) append(s - 20);
  }
  if (!IsEmpty(board, s - 9) && !IsBorder(board, s - 9)) append(s - 9);
  if (!IsEmpty(board, s - 11) && !IsBorder(board, s - 11)) append(s - 11);
  const int16_t victim = EnPassantVictim(board, 'B', s, last_from, last_to);
  if (victim != 0 && victim == s - 1) append(s - 11);
  if (victim != 0 && victim == s + 1) append(s - 9);
}

// Not "any move from rank 7 to rank 5 beside the pawn": the last move must
// be the other side's pawn stepping two squares straight onto the
// neighbouring square, or a bishop or a capture could open an en passant.
int16_t EnPassantVictim(const BoardCells& board, char mover, int16_t s, int16_t last_from, int16_t last_to) {
  if (!IsPlayingSquare(s) || !IsPlayingSquare(last_from) || !IsPlayingSquare(last_to)) return 0;
  if (RankOf(last_to) != RankOf(s) || (last_to != s - 1 && last_to != s + 1)) return 0;
  const bool white = mover == 'W';
  if (!white && mover != 'B') return 0;
  const Code victim = board[static_cast<size_t>(last_to)];
  if (victim != Code(white ? "BP" : "WP")) return 0;
  if (last_from != (white ? last_to + 20 : last_to - 20)) return 0;
  return last_to;
}

void GenerateMoveTable(const BoardCells& board, int16_t white_to_move, int16_t last_from, int16_t last_to,
                       MoveRows& table) {
  for (int r = 11; r <= 89; ++r) table[static_cast<size_t>(r)].fill(0);
  const char side = white_to_move != 0 ? 'W' : 'B';
  for (int16_t s = 11; s <= 88; ++s) {
    const Code code = board[static_cast<size_t>(s)];
    if (code.Colour() != side) continue;
    switch (code.c[1]) {
      case 'P':
        if (side == 'W')
          AddPawnMovesWhite(board, s, last_from, last_to, table);
        else
          AddPawnMovesBlack(board, s, last_from, last_to, table);
        break;
      case 'N': AddKnightMoves(board, s, table); break;
      case 'B': AddBishopMoves(board, s, table); break;
      case 'R': AddRookMoves(board, s, table); break;
      case 'Q': AddQueenMoves(board, s, table); break;
      case 'K':
        if (side == 'W')
          AddKingMovesWhite(board, s, table);
        else
          AddKingMovesBlack(board, s, table);
        break;
      default: break;
    }
  }
}

bool StartAdvance(const RecordState& rec, int16_t& from, int16_t& to) {
  const int16_t ep = rec.Start.EnPassant;
  if (rec.Start.SetUp == 0 || !IsPlayingSquare(ep) || (RankOf(ep) != 3 && RankOf(ep) != 6)) return false;
  const int16_t step = RankOf(ep) == 3 ? 10 : -10;  // towards the side that advanced
  from = static_cast<int16_t>(ep - step);
  to = static_cast<int16_t>(ep + step);
  return true;
}

// A set-up game's start may have given up castling: a right it lacks is
// lost on every path from it. Castling is the only way a king on its home
// square reaches c1/g1 (c8/g8), so those are the entries that go; the
// placement decides the rest, as in a game from the opening position.
void DropCastlingTheStartGaveUp(const GameStart& start, const BoardCells& board, MoveRows& table) {
  if (start.SetUp == 0) return;
  const auto drop = [&table](int16_t home, int16_t to) {
    auto& row = table[static_cast<size_t>(home)];
    for (int i = 1; i <= kMaxDestinations; ++i) {
      if (row[static_cast<size_t>(i)] != to) continue;
      for (int k = i; k < kMaxDestinations; ++k)
        row[static_cast<size_t>(k)] = row[static_cast<size_t>(k + 1)];
      row[kMaxDestinations] = 0;
      return;
    }
  };
  if (board[15] == Code("WK")) {
    if (start.WhiteKingSide == 0) drop(15, 17);
    if (start.WhiteQueenSide == 0) drop(15, 13);
  }
  if (board[85] == Code("BK")) {
    if (start.BlackKingSide == 0) drop(85, 87);
    if (start.BlackQueenSide == 0) drop(85, 83);
  }
}

bool MoveTableNeedsBuild(const ChessState& s) {
  return s.Moves.MoveTableStale != 0 || s.Pos.WhiteToMove != s.Moves.MoveTableSide;
}

void RebuildMoveTable(ChessState& s) {
  auto& moves = s.Moves;
  int16_t last_from = 0;
  int16_t last_to = 0;
  const NodeRecord* last = MoveShown(s.Rec);
  if (last != nullptr && last->FromSquare != 0) {
    last_from = last->FromSquare;
    last_to = last->ToSquare;
  } else if (AtGameStart(s.Rec)) {
    StartAdvance(s.Rec, last_from, last_to);
  }
  GenerateMoveTable(s.Pos.Board, s.Pos.WhiteToMove, last_from, last_to, moves.MoveTable);
  DropCastlingTheStartGaveUp(s.Rec.Start, s.Pos.Board, moves.MoveTable);
  moves.MoveTableSide = s.Pos.WhiteToMove;
  moves.MoveTableStale = kFalse;
}

int16_t IsOffList(const MoveTableState& moves, int16_t from, int16_t to) {
  if (from < 0 || from > 89) return kTrue;
  const auto& row = moves.MoveTable[static_cast<size_t>(from)];
  for (int i = 1; i <= kMaxDestinations; ++i) {
    if (row[static_cast<size_t>(i)] == to) return kFalse;
  }
  return kTrue;
}

}  // namespace gambitry
