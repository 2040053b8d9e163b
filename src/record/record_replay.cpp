// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_replay.h"

#include <memory>
#include <vector>

#include "record/game_record.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "rules/move_table.h"
#include "rules/position.h"

namespace gambitry {
namespace {

std::string Why(const char* what, int index) {
  return "record " + std::to_string(index) + ": " + what;
}

bool LastRank(Code pawn, int square) {
  return RankOf(square) == (pawn.Colour() == 'W' ? 8 : 1);
}

// Plays the recorded move x on pos, as stepping forward replays it;
// "" or why the program could not have recorded it there.
std::string Play(const RecordState& rec, int x, chess::Position& pos) {
  const NodeRecord& n = rec.NodeTable[static_cast<size_t>(x)];
  const auto board = [&](int square) { return CodeAt(pos, static_cast<Square>(square)); };
  const Square from = n.FromSquare;
  const Square to = n.ToSquare;
  const Code mover = board(from);
  if (!IsPieceCode(mover)) return Why("a move from an empty square", x);
  if (!IsPlayingSquare(to)) return Why("a move off the board", x);
  const bool white = WhiteMoves(rec, n.NodeNum);
  if ((mover.Colour() == 'W') != white) return Why("a move by the side not to move", x);
  const Code special = n.Special;
  // The side to move is the mover's, whatever the rights and clocks say.
  pos.SetSideToMove(white ? chess::kWhite : chess::kBlack);

  if (special == Code("EP")) {
    // Only right after the other side's pawn advanced two squares onto the
    // file the capture goes to, and only from the fifth (fourth) rank.
    // The game's first move may take the pawn a set-up's en passant square
    // tells of.
    NodeRecord p;
    int16_t start_from = 0;
    int16_t start_to = 0;
    if (n.PrevIndex >= 0 && n.PrevIndex < NoNode) {
      p = rec.NodeTable[static_cast<size_t>(n.PrevIndex)];
    } else if (n.PrevIndex < 0 && n.NodeNum == 1 && StartAdvance(rec, start_from, start_to)) {
      p.FromSquare = start_from;
      p.ToSquare = start_to;
    } else {
      return Why("an en passant without a pawn advance before it", x);
    }
    if (mover.Kind() != 'P') return Why("an en passant without a pawn advance before it", x);
    const Code victim = board(p.ToSquare);
    const Code other_pawn = white ? Code("BP") : Code("WP");
    const int advance = RankOf(p.FromSquare) - RankOf(p.ToSquare);
    const bool shape = RankOf(n.FromSquare) == (white ? 5 : 4) && RankOf(n.ToSquare) == (white ? 6 : 3);
    if (!(victim == other_pawn) || advance != (white ? 2 : -2) ||
        FileOf(p.FromSquare) != FileOf(p.ToSquare) || FileOf(p.ToSquare) != FileOf(n.ToSquare) ||
        RankOf(p.ToSquare) != RankOf(n.FromSquare) || !shape || !(board(to) == kEmpty))
      return Why("an en passant without a pawn advance before it", x);
    if (!(n.Material == other_pawn)) return Why("an en passant that names another piece taken", x);
    pos = pos.Play(MoveOfRecord(pos, from, to, special));
    return "";
  }

  if (!(n.Material == board(to))) return Why("a move that names another piece taken", x);
  if (board(to).Colour() == mover.Colour()) return Why("a move onto a piece of its own side", x);

  if (special == Code("CK") || special == Code("CQ")) {
    const int home = white ? 15 : 85;
    const bool king_side = special == Code("CK");
    const int corner = king_side ? home + 3 : home - 4;
    const int rook_to = king_side ? home + 1 : home - 1;
    const Code rook = white ? Code("WR") : Code("BR");
    if (mover.Kind() != 'K' || n.FromSquare != home || n.ToSquare != (king_side ? home + 2 : home - 2) ||
        !(board(corner) == rook) || !(board(rook_to) == kEmpty))
      return Why("castling without its king and rook at home", x);
  } else if (special.Colour() == 'P') {
    const char kind = special.Kind();
    if (mover.Kind() != 'P' || !LastRank(mover, n.ToSquare) ||
        (kind != 'Q' && kind != 'R' && kind != 'B' && kind != 'N'))
      return Why("a promotion that is none", x);
  } else if (mover.Kind() == 'P' && LastRank(mover, n.ToSquare)) {
    return Why("a pawn left on the last rank", x);
  }
  // Checked: the move is played as stepping plays it.
  pos = pos.Play(MoveOfRecord(pos, from, to, special));
  return "";
}

}  // namespace

bool SameStartBoard(const RecordState& rec, int line, const BoardCells& board) {
  const auto& stored = rec.LineStartBoards[static_cast<size_t>(line)];
  for (size_t k = 11; k <= 88; ++k) {
    if (!(stored[k] == board[k])) return false;
  }
  return true;
}

std::string CheckReplay(const RecordState& rec) {
  if (rec.Start.SetUp != 0) {
    // A set-up start must be a position standard chess can have.
    if (std::string why = StartChessPosition(rec).Validate(); !why.empty())
      return "the start position: " + why;
    return CheckReplay(rec, StartBoard(rec));
  }
  if (!SameStartBoard(rec, 0, OpeningPosition())) return "line 0 does not start at the opening position";
  return CheckReplay(rec, OpeningPosition());
}

std::string CheckReplay(const RecordState& rec, const BoardCells& opening) {
  // The board after each move; a line's parent is always a lower line, so
  // walking the lines in order finds every branch move already played.
  auto after = std::make_unique<std::array<chess::Position, kNodeCount>>();
  const chess::Position start = PositionOfCells(opening, WhiteToMoveAfter(rec, 0) != 0);
  std::vector<bool> played(kNodeCount, false);
  for (int line = 0; line < kLineCount; ++line) {
    const int16_t first = FindNode(rec, -1, static_cast<int16_t>(line));
    if (!HoldsMove(rec, first)) continue;
    const int16_t branch = rec.NodeTable[static_cast<size_t>(first)].PrevIndex;
    chess::Position board = start;
    if (branch >= 0) {
      if (branch >= NoNode || !played[static_cast<size_t>(branch)])
        return "line " + std::to_string(line) + ": its branch move is not played before it";
      board = (*after)[static_cast<size_t>(branch)];
    }
    if (!SameStartBoard(rec, line, CellsOf(board)))
      return "line " + std::to_string(line) + ": the start board is not the position it branches off at";
    int16_t x = first;
    for (int steps = 0; HoldsMove(rec, x) && steps < kNodeCount; ++steps) {
      if (std::string why = Play(rec, x, board); !why.empty()) return why;
      (*after)[static_cast<size_t>(x)] = board;
      played[static_cast<size_t>(x)] = true;
      const int16_t next = rec.NodeTable[static_cast<size_t>(x)].NextIndex;
      if (next == NoNode) break;
      x = next;
    }
  }
  return "";
}

}  // namespace gambitry
