// SPDX-License-Identifier: GPL-3.0-or-later
// AppendMove: where a dropped move goes in the record (the current line's
// end, the line's own continuation, or a new line), and its recording.
#include <optional>

#include "record/game_record.h"
#include "record/lines.h"
#include "record/record_cells.h"
#include "record/stepping.h"
#include "rules/show_move.h"
#include "rules/special_moves.h"

namespace gambitry {
namespace {

using record_cells::At;
using record_cells::Cell;

// The move the board shows and what follows it in the current line.
struct RecordCursor {
  bool ok = true;                 // false: the record holds no place for a move here
  int16_t here = -1;              // the move shown, -1 at the opening position
  int16_t continuation = NoNode;  // the next move of the current line, NoNode when none
};

RecordCursor FindCursor(const RecordState& rec) {
  RecordCursor cursor;
  const int16_t current = rec.CurrentNode;
  if (current == NoNode) {
    // Right after a line switch: the board shows the line's start, the
    // position after its branch move. A line just opened keeps that move in
    // ReturnNode; ReturnNode serves only that first move, every other move
    // attaches to the current move.
    cursor.here = rec.ReturnNode != 0 ? rec.ReturnNode : BranchNodeOf(rec, rec.CurrentLine);
    if (cursor.here != -1 && !HoldsMove(rec, cursor.here)) cursor.ok = false;
    const int16_t first = FindNode(rec, -1, rec.CurrentLine);
    if (HoldsMove(rec, first)) cursor.continuation = first;
    return cursor;
  }
  if (current == 0 && !HoldsMove(rec, 0)) return cursor;  // a new game: nothing played yet
  if (!HoldsMove(rec, current) || rec.NodeTable[static_cast<size_t>(current)].LineNum != rec.CurrentLine) {
    cursor.ok = false;
    return cursor;
  }
  cursor.here = current;
  const int16_t next = rec.NodeTable[static_cast<size_t>(current)].NextIndex;
  if (HoldsMove(rec, next)) cursor.continuation = next;
  return cursor;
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

// What AppendMove finds before it changes anything: where the move goes and
// whether there is room for it.
struct AppendPlan {
  RecordCursor cursor;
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
bool MayFollow(const RecordState& rec, const RecordCursor& cursor, int16_t from, int16_t to, Code predicted,
               Code captured) {
  if (cursor.continuation == NoNode) return false;
  const NodeRecord& c = rec.NodeTable[static_cast<size_t>(cursor.continuation)];
  if (c.FromSquare != from || c.ToSquare != to) return false;
  if (predicted == Code("P?")) return c.Special.Colour() == 'P' && c.Material == captured;
  return c.Special == predicted && (predicted == Code("EP") || c.Material == captured);
}

AppendPlan PlanAppend(const ChessState& s, const RecordCursor& cursor, int16_t from, int16_t to) {
  const RecordState& rec = s.Rec;
  AppendPlan plan;
  plan.cursor = cursor;
  plan.here = cursor.here >= 0 ? &rec.NodeTable[static_cast<size_t>(cursor.here)] : nullptr;
  plan.number = static_cast<int16_t>(plan.here != nullptr ? plan.here->NodeNum + 1 : 1);
  plan.captured = s.Pics.CapturedCode;
  plan.mover = s.Pos.Board[static_cast<size_t>(to)];
  const Code predicted = PredictSpecial(s, from, to, cursor.here);
  plan.may_follow = MayFollow(rec, cursor, from, to, predicted, plan.captured);
  plan.into_first_record = cursor.here == -1 && rec.CurrentLine == 0 && !HoldsMove(rec, 0);
  plan.node_room = plan.into_first_record || FindFreeNode(rec) < NoNode;
  plan.needs_line = cursor.continuation != NoNode;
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
  node.PrevIndex = plan.cursor.here;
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
  const NodeRecord& c = At(rec, plan.cursor.continuation);
  if (node.Special == c.Special) {
    rec.CurrentNode = plan.cursor.continuation;
    rec.NodeBuffer = c;
    rec.ReturnNode = 0;
    undo.Kind = AppendKind::Followed;
    undo.Node = plan.cursor.continuation;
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
  if (plan.here != nullptr && plan.here->LineNum == rec.CurrentLine)
    At(rec, plan.cursor.here).NextIndex = index;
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
  const RecordCursor cursor = FindCursor(rec);
  // A drop on a border cell (the pointer at the board's right edge) is
  // recorded like any other: the move table never lists it, so the board
  // input takes it back at once.
  if (!cursor.ok || from < 0 || from > 99 || to < 0 || to > 99) return {AppendResult::NoRoom};

  // Decide.
  const AppendPlan plan = PlanAppend(s, cursor, from, to);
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

}  // namespace gambitry
