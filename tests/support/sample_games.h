// SPDX-License-Identifier: GPL-3.0-or-later
// Small game records built move by move, the way the record keeps them, for
// the file tests (golden files, fuzz seeds, damaged copies).
#pragma once

#include <memory>
#include <string>

#include "record/game_record.h"
#include "rules/board.h"
#include "state/state.h"

namespace gambitry::testing {

struct SampleMove {
  int16_t index, line, num, from, to, prev;
};

// Writes the move into the table and links it behind prev when prev is a
// move of the same line.
inline void PutMove(RecordState& rec, const SampleMove& m, Code material = "MT") {
  NodeRecord& n = rec.NodeTable[m.index];
  n = NodeRecord{m.num, m.line, m.from, m.to, material, Code("RM"), NoNode, m.prev};
  if (m.prev >= 0 && rec.NodeTable[m.prev].LineNum == m.line) rec.NodeTable[m.prev].NextIndex = m.index;
}

inline void Play(BoardCells& board, int from, int to) {
  board[to] = board[from];
  board[from] = kEmpty;
}

inline void OpenLine(RecordState& rec, int line, int16_t branch_num, int16_t parent,
                     const BoardCells& board) {
  rec.LineTable[line] = LineRecord{kTrue, branch_num, parent};
  for (int k = 11; k <= 88; ++k) rec.LineStartBoards[line][k] = board[k];
  SetStartNumber(rec, line, branch_num);
  if (line > rec.HighLine) rec.HighLine = static_cast<int16_t>(line);
}

// The empty game: the opening position, no move.
inline std::unique_ptr<RecordState> EmptyGame() {
  auto rec = std::make_unique<RecordState>();
  ResetGameRecord(*rec, OpeningPosition());
  return rec;
}

// Line 0: e2-e4 e7-e5 g1-f3. Line 1 after e7-e5: b1-c3 b8-c6.
// Line 2 after b1-c3: d7-d5. Records 0..5; HighLine 2.
inline std::unique_ptr<RecordState> SmallGame() {
  auto rec = EmptyGame();
  BoardCells board = OpeningPosition();
  PutMove(*rec, {0, 0, 1, 25, 45, -1});
  Play(board, 25, 45);
  PutMove(*rec, {1, 0, 2, 75, 55, 0});
  Play(board, 75, 55);
  PutMove(*rec, {2, 0, 3, 17, 36, 1});
  OpenLine(*rec, 1, 2, 0, board);
  PutMove(*rec, {3, 1, 3, 12, 33, 1});
  Play(board, 12, 33);
  OpenLine(*rec, 2, 3, 1, board);
  PutMove(*rec, {4, 1, 4, 82, 63, 3});
  PutMove(*rec, {5, 2, 4, 74, 54, 3});
  return rec;
}

// One move, e2-e4, nothing else.
inline std::unique_ptr<RecordState> OneMoveGame() {
  auto rec = EmptyGame();
  PutMove(*rec, {0, 0, 1, 25, 45, -1});
  return rec;
}

// A capture and a line opened at the opening position (before any move,
// so its first move hangs on no move): line 0 e2-e4 d7-d5 e4xd5, line 1
// from the opening d2-d4. Line 1's moves sit below line 0's in the table.
inline std::unique_ptr<RecordState> CaptureGame() {
  auto rec = EmptyGame();
  PutMove(*rec, {0, 0, 1, 25, 45, -1});
  PutMove(*rec, {2, 0, 2, 74, 54, 0});
  PutMove(*rec, {3, 0, 3, 45, 54, 2}, Code("BP"));
  OpenLine(*rec, 1, 0, 0, OpeningPosition());
  PutMove(*rec, {1, 1, 1, 24, 44, -1});
  return rec;
}

// Set-up games whose first move is special, as PGN: castling (its rook),
// en passant (the pawn it takes stands beside it) and a promotion (the new
// piece), each with a reply for Black that only the right position allows
// to be told as below.
struct SpecialFirstMove {
  const char* fen;        // the start
  const char* first;      // its first move, in the movetext
  const char* fen_after;  // the position after it
  const char* reply;      // Black's answer, from and to square ("e8c8")
  const char* moves;      // the movetext with the reply
  std::string Pgn() const { return std::string("[SetUp \"1\"]\n[FEN \"") + fen + "\"]\n\n" + first + " *\n"; }
};

inline constexpr SpecialFirstMove kSpecialFirstMoves[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 9", "9. O-O", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 9", "e8c8",
     "9. O-O O-O-O *"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 30", "30. exd6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 30", "e8d7",
     "30. exd6 Kd7 *"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 50", "50. axb8=N", "1N2k3/8/8/8/8/8/8/4K3 b - - 0 50", "e8d8",
     "50. axb8=N Kd8 *"},
};

}  // namespace gambitry::testing
