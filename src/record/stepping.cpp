// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/stepping.h"

#include <array>
#include <optional>

#include "record/game_record.h"
#include "record/lines.h"
#include "record/record_cells.h"
#include "rules/board.h"
#include "rules/show_move.h"
#include "rules/special_moves.h"

namespace gambitry {
namespace {

using record_cells::At;
using record_cells::Cell;

// The square of an en passant victim: one rank behind the capture's
// to-square, seen from the capturing side.
Square VictimSquare(int to, Code victim) {
  return static_cast<Square>(victim.Colour() == 'B' ? to - 10 : to + 10);
}

void FlipSide(ChessState& s) {
  s.Pos.WhiteToMove = Complement(s.Pos.WhiteToMove);
}

// Special moves change cells beside the from- and to-square; those cells
// are put back in step with Board so that no square looks like a dropped
// piece to the board poll.
void Resync(ChessState& s, int k) {
  Cell(s.Pos.DisplayBoard, k) = Cell(s.Pos.Board, k);
}

// The square of the pawn an en passant capture takes: where the move before
// it went; for the game's first move (a set-up with an en passant square)
// beside the capturing pawn on the file it goes to. -1 for none.
int16_t TakenPawnSquare(RecordState& rec, const NodeRecord& r) {
  if (r.PrevIndex >= 0 && r.PrevIndex < NoNode) return At(rec, r.PrevIndex).ToSquare;
  if (r.PrevIndex >= 0 || rec.Start.SetUp == 0) return -1;
  return SquareAt(RankOf(r.FromSquare), FileOf(r.ToSquare));
}

// The first half of stepping back and taking back: the piece returns, a
// captured piece reappears, Board follows.
void UndoMoveOnBoard(ChessState& s, const NodeRecord& r) {
  auto& board = s.Pos.Board;
  const int16_t f = r.FromSquare;
  const int16_t t = r.ToSquare;
  const Code code = Cell(board, t);
  ShowMove(s, t, f, code, kFalse);
  ShowMove(s, f, f, code, kTrue);
  const bool en_passant = r.Special == Code("EP");
  if (!(r.Material == kEmpty)) Place(s, r.Material, en_passant ? VictimSquare(t, r.Material) : t);
  Cell(board, f) = Cell(board, t);
  if (!en_passant) {
    Cell(board, t) = r.Material;
    return;
  }
  Cell(board, t) = kEmpty;
  const int16_t victim = TakenPawnSquare(s.Rec, r);
  if (victim >= 0 && victim <= 99) Cell(board, victim) = r.Material;
}

void FinishCastling(ChessState& s, const NodeRecord& r, bool forward) {
  const bool white = r.FromSquare == 15;
  if (!white && r.FromSquare != 85) return;
  const Code rook = white ? Code("WR") : Code("BR");
  const int home = r.FromSquare;
  int corner = 0;
  int castled = 0;
  if (r.Special == Code("CK")) {
    corner = home + 3;
    castled = home + 1;
    Place(s, rook, static_cast<Square>(corner));
    Place(s, rook, static_cast<Square>(castled));
  } else {
    corner = home - 4;
    castled = home - 1;
    Place(s, rook, static_cast<Square>(castled));
    Place(s, rook, static_cast<Square>(corner));
  }
  Cell(s.Pos.Board, corner) = forward ? kEmpty : rook;
  Cell(s.Pos.Board, castled) = forward ? rook : kEmpty;
  Resync(s, corner);
  Resync(s, castled);
}

// The rest of a special move when the record is walked: the rook of a
// castling, the pawn taken en passant (forward), the promoted piece.
void FinishSpecialMove(ChessState& s, const NodeRecord& r, bool forward) {
  auto& board = s.Pos.Board;
  const Code special = r.Special;
  if (special == Code("CK") || special == Code("CQ")) {
    FinishCastling(s, r, forward);
    return;
  }
  if (special == Code("EP")) {
    if (!forward) return;
    const Square taken = VictimSquare(r.ToSquare, r.Material);
    Place(s, r.Material, taken);
    const int16_t victim = TakenPawnSquare(s.Rec, r);
    if (victim >= 0 && victim <= 99) {
      Cell(board, victim) = kEmpty;
      Resync(s, victim);
    }
    Resync(s, taken);
    return;
  }
  if (special.Colour() != 'P') return;
  const int16_t f = r.FromSquare;
  const int16_t t = r.ToSquare;
  if (forward) {
    const Code promoted(Cell(board, t).Colour(), special.Kind());
    ShowMove(s, std::nullopt, t, Cell(board, t), kFalse);
    ShowMove(s, std::nullopt, t, promoted, kFalse);
    Cell(board, t) = promoted;
    return;
  }
  ShowMove(s, std::nullopt, f, Cell(board, f), kFalse);
  const Code pawn = RankOf(t) == 8 ? Code("WP") : Code("BP");
  ShowMove(s, std::nullopt, f, pawn, kFalse);
  Cell(board, t) = r.Material;
  Cell(s.Pos.DisplayBoard, t) = Cell(board, t);
  Cell(board, f) = pawn;
  Cell(s.Pos.DisplayBoard, f) = Cell(board, f);
}

// NodeBuffer and the globals for the position at the start of line (no
// current move): after stepping back over the first move of a line that
// starts at the opening position.
void StandAtLineStart(RecordState& rec, int16_t line) {
  rec.CurrentNode = NoNode;
  rec.CurrentLine = line;
  NodeRecord& b = rec.NodeBuffer;
  b.NodeNum = StartNumber(rec, line);
  b.LineNum = line;
  b.FromSquare = 0;
  b.ToSquare = 0;
  b.NextIndex = NoNode;
  b.PrevIndex = -1;
}

// Makes p (a move, or -1 for none) the current move after an undo.
void StandAt(RecordState& rec, int16_t p, int16_t line_of_undone) {
  if (!HoldsMove(rec, p)) {
    StandAtLineStart(rec, line_of_undone);
    return;
  }
  const NodeRecord& n = At(rec, p);
  rec.CurrentNode = p;
  if (n.LineNum != rec.CurrentLine) rec.CurrentLine = n.LineNum;
  TakeIntoNodeBuffer(rec, n);
}

void WithdrawAppend(ChessState& s, const AppendUndo& undo) {
  RecordState& rec = s.Rec;
  const NodeRecord r = At(rec, undo.Node);
  UndoMoveOnBoard(s, r);
  // Every record and line the append took is put back byte for byte, so
  // a refused drop leaves no trace (a saved game is the same as before).
  if (undo.Kind == AppendKind::Appended || undo.Kind == AppendKind::OpenedLine) {
    if (r.PrevIndex >= 0 && r.PrevIndex < NoNode && At(rec, r.PrevIndex).LineNum == r.LineNum)
      At(rec, r.PrevIndex).NextIndex = NoNode;
    At(rec, undo.Node) = undo.Replaced;
  }
  if (undo.Kind == AppendKind::OpenedLine) {
    rec.LineTable[static_cast<size_t>(undo.Line)] = undo.LineBefore;
    rec.LineStartBoards[static_cast<size_t>(undo.Line)] = undo.StartBefore;
  }
  rec.CurrentLine = undo.CurrentLine;
  rec.CurrentNode = undo.CurrentNode;
  rec.HighLine = undo.HighLine;
  rec.ReturnNode = undo.ReturnNode;
  rec.NodeBuffer = undo.NodeBuffer;
  FlipSide(s);
  FinishSpecialMove(s, r, false);
}

}  // namespace

void ShowRecordedMove(ChessState& s, int16_t from, int16_t to) {
  const Code code = Cell(s.Pos.Board, from);
  ShowMove(s, from, to, code, kFalse);
  ShowMove(s, to, to, code, kTrue);
  Cell(s.Pos.Board, from) = Cell(s.Pos.DisplayBoard, from);
  Cell(s.Pos.Board, to) = Cell(s.Pos.DisplayBoard, to);
}

void StepForward(ChessState& s) {
  const RecordCheck check(s.Rec);
  RecordState& rec = s.Rec;
  rec.LastAppend = AppendUndo{};
  const int16_t current = rec.CurrentNode;
  int16_t next = NoNode;
  if (current < 0 || current >= NoNode || At(rec, current).LineNum != rec.CurrentLine) {
    next = FindNode(rec, -1, rec.CurrentLine);
  } else {
    next = At(rec, current).NextIndex;
  }
  // The empty first record of a new game holds no move to replay.
  if (!HoldsMove(rec, next)) return;
  rec.CurrentNode = next;
  const NodeRecord r = At(rec, next);
  TakeIntoNodeBuffer(rec, r);
  ShowRecordedMove(s, r.FromSquare, r.ToSquare);
  FlipSide(s);
  FinishSpecialMove(s, r, true);
}

void ShowFirstMove(ChessState& s) {
  RecordState& rec = s.Rec;
  const NodeRecord first = rec.NodeTable[0];
  TakeIntoNodeBuffer(rec, first);
  s.Pos.WhiteToMove = WhiteToMoveAfter(rec, first.NodeNum);
  if (first.NodeNum == 0) return;
  ShowRecordedMove(s, first.FromSquare, first.ToSquare);
  FinishSpecialMove(s, first, true);
}

// With no current move (right after a line switch) there is nothing to
// undo; the game's first move is not stepped over.
void StepBack(ChessState& s) {
  const RecordCheck check(s.Rec);
  RecordState& rec = s.Rec;
  rec.LastAppend = AppendUndo{};
  const int16_t current = rec.CurrentNode;
  if (current == NoNode || current == 0 || !HoldsMove(rec, current)) return;
  const NodeRecord r = At(rec, current);
  UndoMoveOnBoard(s, r);
  StandAt(rec, r.PrevIndex, r.LineNum);
  FlipSide(s);
  FinishSpecialMove(s, r, false);
}

void TakeBack(ChessState& s) {
  const RecordCheck check(s.Rec);
  RecordState& rec = s.Rec;
  const AppendUndo undo = rec.LastAppend;
  rec.LastAppend = AppendUndo{};
  // The board input takes a refused drop back before the main loop has
  // rebuilt the move table for the reply. A drop that only followed the
  // line is withdrawn then, keeping the line; once the move stands, "T"
  // deletes it and the rest of its line like any other move.
  const bool refused_drop = s.Moves.MoveTableSide != s.Pos.WhiteToMove;
  if (undo.Kind != AppendKind::None && (undo.Kind != AppendKind::Followed || refused_drop) &&
      undo.Node >= 0 && undo.Node < NoNode && rec.CurrentNode == undo.Node && rec.CurrentLine == undo.Line &&
      At(rec, undo.Node) == undo.NodeAfter) {
    WithdrawAppend(s, undo);
    return;
  }
  const int16_t current = rec.CurrentNode;
  if (current == NoNode || current == 0 || !HoldsMove(rec, current)) return;
  const NodeRecord r = At(rec, current);
  UndoMoveOnBoard(s, r);
  // Only the taken-back move, the rest of its line and the lines hanging
  // on those moves go; a branch line's parent line and lines branching
  // earlier stay whole.
  DeleteBranchLines(s, current);
  FreeChain(rec, current);
  if (HoldsMove(rec, r.PrevIndex) && At(rec, r.PrevIndex).LineNum == r.LineNum)
    At(rec, r.PrevIndex).NextIndex = NoNode;
  StandAt(rec, r.PrevIndex, r.LineNum);
  rec.HighLine = HighestLineInUse(rec);
  FlipSide(s);
  FinishSpecialMove(s, r, false);
}

void DeleteBranchLines(ChessState& s, int16_t node) {
  RecordState& rec = s.Rec;
  if (!HoldsMove(rec, node)) return;
  const int16_t line = At(rec, node).LineNum;
  const int16_t from_num = At(rec, node).NodeNum;
  std::array<bool, kLineCount> gone{};
  // A line's parent has a lower number, so one pass upwards sees every
  // parent decided before its children.
  for (int k = line + 1; k < kLineCount; ++k) {
    const LineRecord& l = rec.LineTable[static_cast<size_t>(k)];
    if (l.InUse == 0) continue;
    const bool on_deleted_move = l.ParentLine == line && l.BranchNodeNum >= from_num;
    const bool on_deleted_line =
        l.ParentLine > line && l.ParentLine < k && gone[static_cast<size_t>(l.ParentLine)];
    gone[static_cast<size_t>(k)] = on_deleted_move || on_deleted_line;
  }
  for (int k = kLineCount - 1; k > line; --k) {
    if (!gone[static_cast<size_t>(k)]) continue;
    FreeChain(rec, FindNode(rec, -1, static_cast<int16_t>(k)));
    rec.LineTable[static_cast<size_t>(k)].InUse = kFalse;
  }
}

void GoToLineEnd(ChessState& s) {
  // Also right after a line switch (no current move yet): step into the
  // line. Stops when a step makes no progress; bounded by the table size.
  RecordState& rec = s.Rec;
  for (int steps = 0; steps < kNodeCount; ++steps) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(rec.CurrentNode)];
    if (rec.CurrentNode != NoNode && node.LineNum == rec.CurrentLine && node.NextIndex == NoNode) break;
    const int16_t before = rec.CurrentNode;
    StepForward(s);
    if (rec.CurrentNode == before) break;
  }
}

}  // namespace gambitry
