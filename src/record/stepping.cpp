// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/stepping.h"

#include <array>
#include <optional>

#include "record/game_record.h"
#include "record/lines.h"
#include "rules/board.h"
#include "rules/show_move.h"
#include "rules/special_moves.h"

namespace gambitry {
namespace {

NodeRecord& At(RecordState& rec, int i) {
  return rec.NodeTable[static_cast<size_t>(i)];
}
Code& Cell(BoardCells& b, int k) {
  return b[static_cast<size_t>(k)];
}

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

// The move the board shows and what follows it in the current line.
struct Position {
  bool ok = true;                 // false: the record holds no place for a move here
  int16_t here = -1;              // the move shown, -1 at the opening position
  int16_t continuation = NoNode;  // the next move of the current line, NoNode when none
};

Position Locate(const RecordState& rec) {
  Position pos;
  const int16_t current = rec.CurrentNode;
  if (current == NoNode) {
    // Right after a line switch: the board shows the line's start, the
    // position after its branch move. A line just opened keeps that move in
    // ReturnNode; ReturnNode serves only that first move, every other move
    // attaches to the current move.
    pos.here = rec.ReturnNode != 0 ? rec.ReturnNode : BranchNodeOf(rec, rec.CurrentLine);
    if (pos.here != -1 && !HoldsMove(rec, pos.here)) pos.ok = false;
    const int16_t first = FindNode(rec, -1, rec.CurrentLine);
    if (HoldsMove(rec, first)) pos.continuation = first;
    return pos;
  }
  if (current == 0 && !HoldsMove(rec, 0)) return pos;  // a new game: nothing played yet
  if (!HoldsMove(rec, current) || rec.NodeTable[static_cast<size_t>(current)].LineNum != rec.CurrentLine) {
    pos.ok = false;
    return pos;
  }
  pos.here = current;
  const int16_t next = rec.NodeTable[static_cast<size_t>(current)].NextIndex;
  if (HoldsMove(rec, next)) pos.continuation = next;
  return pos;
}

AppendUndo Snapshot(const RecordState& rec) {
  AppendUndo u;
  u.CurrentLine = rec.CurrentLine;
  u.CurrentNode = rec.CurrentNode;
  u.HighLine = rec.HighLine;
  u.ReturnNode = rec.ReturnNode;
  u.NodeBuffer = rec.NodeBuffer;
  return u;
}

// A promotion piece was chosen for a move that then found no room: the
// pawn comes back on the to-square, so the caller can undo a plain move.
void RevertPromotion(ChessState& s, int16_t to, Code pawn) {
  ShowMove(s, std::nullopt, to, Cell(s.Pos.Board, to), kFalse);
  ShowMove(s, std::nullopt, to, pawn, kFalse);
  Cell(s.Pos.Board, to) = pawn;
  Cell(s.Pos.DisplayBoard, to) = pawn;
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

namespace {

// What AppendMove finds before it changes anything: where the move goes and
// whether there is room for it.
struct AppendPlan {
  Position pos;
  const NodeRecord* here = nullptr;  // the move it follows; null at the opening position
  int16_t number = 1;                // its NodeNum
  Code captured;                     // what stood on the to-square
  Code mover;                        // the piece moved
  bool may_follow = false;           // the line already goes on with this very move
  bool into_first_record = false;    // the game's first move, into record 0
  bool node_room = false;
  bool needs_line = false;  // the line goes on: another move opens a line
  bool line_room = false;
};

// The same move as the line's continuation only steps along the line: the
// same squares, capture and special (for a promotion, any piece: the one
// chosen decides later).
bool MayFollow(const RecordState& rec, const Position& pos, int16_t from, int16_t to, Code predicted,
               Code captured) {
  if (pos.continuation == NoNode) return false;
  const NodeRecord& c = rec.NodeTable[static_cast<size_t>(pos.continuation)];
  if (c.FromSquare != from || c.ToSquare != to) return false;
  if (predicted == Code("P?")) return c.Special.Colour() == 'P' && c.Material == captured;
  return c.Special == predicted && (predicted == Code("EP") || c.Material == captured);
}

AppendPlan PlanAppend(const ChessState& s, const Position& pos, int16_t from, int16_t to) {
  const RecordState& rec = s.Rec;
  AppendPlan plan;
  plan.pos = pos;
  plan.here = pos.here >= 0 ? &rec.NodeTable[static_cast<size_t>(pos.here)] : nullptr;
  plan.number = static_cast<int16_t>(plan.here != nullptr ? plan.here->NodeNum + 1 : 1);
  plan.captured = s.Pics.CapturedCode;
  plan.mover = s.Pos.Board[static_cast<size_t>(to)];
  const Code predicted = PredictSpecial(s, from, to, pos.here);
  plan.may_follow = MayFollow(rec, pos, from, to, predicted, plan.captured);
  plan.into_first_record = pos.here == -1 && rec.CurrentLine == 0 && !HoldsMove(rec, 0);
  plan.node_room = plan.into_first_record || FindFreeNode(rec) < NoNode;
  plan.needs_line = pos.continuation != NoNode;
  plan.line_room = !plan.needs_line || rec.HighLine < kLineCount - 1;
  return plan;
}

// The record of the move, not yet linked; NodeBuffer takes its fields.
NodeRecord NewNode(RecordState& rec, const AppendPlan& plan, int16_t from, int16_t to) {
  NodeRecord node;
  node.NodeNum = plan.number;
  node.LineNum = rec.CurrentLine;
  node.FromSquare = from;
  node.ToSquare = to;
  node.Material = plan.captured;
  node.Special = Code("RM");
  node.NextIndex = NoNode;
  node.PrevIndex = plan.pos.here;
  NodeRecord& buffer = rec.NodeBuffer;
  buffer.NodeNum = node.NodeNum;
  buffer.LineNum = node.LineNum;
  buffer.FromSquare = from;
  buffer.ToSquare = to;
  buffer.Material = plan.captured;
  buffer.Special = node.Special;
  return node;
}

// The move is the line's continuation: its special part is made (a
// promotion asks for the piece), and when it comes out as the line has it
// the record steps along the line. Otherwise (another promotion piece) a new
// line is needed: nothing when there is room for it, else the refusal, the
// pawn back on its square.
std::optional<AppendOutcome> FollowLine(ChessState& s, const AppendPlan& plan, NodeRecord& node,
                                        AppendUndo& undo, int16_t to) {
  RecordState& rec = s.Rec;
  ApplySpecialMoveTo(s, node);
  const NodeRecord& c = At(rec, plan.pos.continuation);
  if (node.Special == c.Special) {
    rec.CurrentNode = plan.pos.continuation;
    rec.NodeBuffer = c;
    rec.ReturnNode = 0;
    undo.Kind = AppendKind::Followed;
    undo.Node = plan.pos.continuation;
    undo.Line = rec.CurrentLine;
    undo.NodeAfter = c;
    rec.LastAppend = undo;
    return AppendOutcome{AppendResult::Followed};
  }
  if (!plan.node_room || !plan.line_room) {
    RevertPromotion(s, to, plan.mover);
    rec.NodeBuffer = undo.NodeBuffer;
    return AppendOutcome{plan.node_room ? AppendResult::NoLine : AppendResult::NoRoom};
  }
  return std::nullopt;
}

// A line numbered HighLine + 1 from whichever line is current, branching at
// the current move (or at the opening position), starting at the position
// before the drop; it becomes current and holds the move.
void OpenLineForMove(RecordState& rec, const AppendPlan& plan, const BoardCells& start, NodeRecord& node,
                     AppendUndo& undo) {
  const int16_t line = static_cast<int16_t>(rec.HighLine + 1);
  undo.LineBefore = rec.LineTable[static_cast<size_t>(line)];
  undo.StartBefore = rec.LineStartBoards[static_cast<size_t>(line)];
  const int16_t branch_num = plan.here != nullptr ? plan.here->NodeNum : int16_t{0};
  const int16_t parent = plan.here != nullptr ? plan.here->LineNum : int16_t{0};
  WriteNewLine(rec, line, branch_num, parent, start);
  rec.HighLine = line;
  rec.CurrentLine = line;
  node.LineNum = line;
  rec.NodeBuffer.LineNum = line;
}

// Puts the node into its record and links it: a move in the line of the
// move it follows is linked from it; a line's first move hangs on its
// branch move, whose NextIndex stays in its line. The special part is made
// here unless following the line already made it. Returns the index.
int16_t LinkNode(ChessState& s, const AppendPlan& plan, const NodeRecord& node, bool applied,
                 AppendUndo& undo) {
  RecordState& rec = s.Rec;
  const int16_t index = plan.into_first_record ? int16_t{0} : FindFreeNode(rec);
  if (plan.here != nullptr && plan.here->LineNum == rec.CurrentLine) At(rec, plan.pos.here).NextIndex = index;
  undo.Replaced = At(rec, index);
  At(rec, index) = node;
  rec.CurrentNode = index;
  if (!applied) ApplySpecialMove(s);
  At(rec, index).NextIndex = NoNode;
  rec.ReturnNode = 0;
  rec.NodeBuffer.NextIndex = NoNode;
  rec.NodeBuffer.PrevIndex = node.PrevIndex;
  return index;
}

}  // namespace

AppendOutcome AppendMove(ChessState& s, int16_t from, int16_t to) {
  const RecordCheck check(s.Rec);
  if (from == 0) return {AppendResult::Nothing};
  RecordState& rec = s.Rec;
  const Position pos = Locate(rec);
  // A drop on a border cell (the pointer at the board's right edge) is
  // recorded like any other: the move table never lists it, so the board
  // input takes it back at once.
  if (!pos.ok || from < 0 || from > 99 || to < 0 || to > 99) return {AppendResult::NoRoom};

  // Decide.
  const AppendPlan plan = PlanAppend(s, pos, from, to);
  if (!plan.may_follow && !plan.node_room) return {AppendResult::NoRoom};
  if (!plan.may_follow && !plan.line_room) return {AppendResult::NoLine};

  // Snapshot: what TakeBack needs to withdraw the append, and the position
  // before the drop, should the move open a line there.
  AppendUndo undo = Snapshot(rec);
  BoardCells start = s.Pos.Board;
  Cell(start, from) = plan.mover;
  Cell(start, to) = plan.captured;
  NodeRecord node = NewNode(rec, plan, from, to);

  // Follow the line, or record the move in it or in a new line.
  if (plan.may_follow) {
    if (const auto done = FollowLine(s, plan, node, undo, to)) return *done;
  }
  AppendResult result = AppendResult::Recorded;
  if (plan.needs_line) {
    OpenLineForMove(rec, plan, start, node, undo);
    result = AppendResult::OpenedLine;
  }
  const int16_t index = LinkNode(s, plan, node, plan.may_follow, undo);

  undo.Kind = result == AppendResult::OpenedLine ? AppendKind::OpenedLine : AppendKind::Appended;
  undo.Node = index;
  undo.Line = rec.CurrentLine;
  undo.NodeAfter = At(rec, index);
  rec.LastAppend = undo;
  return {result};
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
