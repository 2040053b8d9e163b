// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/lines.h"

#include <optional>

#include "record/game_record.h"
#include "rules/show_move.h"

namespace gambitry {
namespace {

// The side to move follows from the start number and the game's start; the table must
// be rebuilt for the position shown, and no move is current yet.
void FinishSwitch(ChessState& s) {
  RecordState& rec = s.Rec;
  s.Pos.WhiteToMove = WhiteToMoveAfter(rec, StartNumber(rec, rec.CurrentLine));
  s.Moves.MoveTableStale = kTrue;
  rec.CurrentNode = NoNode;
}

// A switch to an existing line attaches nothing: ReturnNode goes to 0.
void SwitchTo(ChessState& s, int16_t line) {
  RecordState& rec = s.Rec;
  rec.LastAppend = AppendUndo{};
  rec.CurrentLine = line;
  rec.ReturnNode = 0;
  ShowLineStart(s, line);
  FinishSwitch(s);
}

// Opens line HighLine + 1 at the move on the board. With no current move
// (right after a switch) the new line branches where the current line does
// (for line 0, and lines opened before any move, at the opening position),
// so no line ever hangs on record 1000.
bool OpenLine(ChessState& s) {
  RecordState& rec = s.Rec;
  if (rec.HighLine >= kLineCount - 1) return false;
  int16_t branch_num = 0;
  int16_t parent = 0;
  int16_t branch_node = 0;
  const int16_t current = rec.CurrentNode;
  if (current == NoNode) {
    const int16_t b = BranchNodeOf(rec, rec.CurrentLine);
    if (b >= 0 && b < NoNode) {
      branch_num = rec.NodeTable[static_cast<size_t>(b)].NodeNum;
      parent = rec.NodeTable[static_cast<size_t>(b)].LineNum;
      branch_node = b;
    } else if (b != -1) {
      return false;  // the current line's branch move is missing: a damaged record
    }
  } else if (HoldsMove(rec, current)) {
    branch_num = rec.NodeTable[static_cast<size_t>(current)].NodeNum;
    parent = rec.NodeTable[static_cast<size_t>(current)].LineNum;
    branch_node = current;
  }
  rec.LastAppend = AppendUndo{};
  const int16_t line = static_cast<int16_t>(rec.HighLine + 1);
  rec.CurrentLine = line;
  rec.ReturnNode = branch_node;
  WriteNewLine(rec, line, branch_num, parent, s.Pos.Board);
  rec.HighLine = line;
  FinishSwitch(s);
  return true;
}

}  // namespace

void WriteNewLine(RecordState& rec, int16_t line, int16_t branch_num, int16_t parent,
                  const BoardCells& start) {
  rec.LineTable[static_cast<size_t>(line)] = LineRecord{kTrue, branch_num, parent};
  auto& cells = rec.LineStartBoards[static_cast<size_t>(line)];
  for (int k = 11; k <= 88; ++k) cells[static_cast<size_t>(k)] = start[static_cast<size_t>(k)];
  SetStartNumber(rec, line, branch_num);
}

void ShowLineStart(ChessState& s, int16_t line) {
  s.View->ShowEmptyBoard();
  const auto& cells = s.Rec.LineStartBoards[static_cast<size_t>(line)];
  for (int k = 11; k <= 88; ++k) {
    const Code code = cells[static_cast<size_t>(k)];
    ShowMove(s, std::nullopt, static_cast<Square>(k), code, kFalse);
    s.Pos.Board[static_cast<size_t>(k)] = code;
    s.Pos.DisplayBoard[static_cast<size_t>(k)] = code;
  }
  s.Rec.NodeBuffer.NodeNum = StartNumber(s.Rec, line);
}

// Line numbers freed by taking moves back are skipped: only lines that
// exist are switched to.
bool NextLine(ChessState& s) {
  const RecordCheck check(s.Rec);
  RecordState& rec = s.Rec;
  if (rec.CurrentLine >= rec.HighLine) return OpenLine(s);
  for (int16_t k = static_cast<int16_t>(rec.CurrentLine + 1); k <= rec.HighLine; ++k) {
    if (LineExists(rec, k)) {
      SwitchTo(s, k);
      return true;
    }
  }
  return false;  // HighLine not in use: a damaged record, nothing to go to
}

bool PreviousLine(ChessState& s) {
  const RecordCheck check(s.Rec);
  RecordState& rec = s.Rec;
  if (rec.CurrentLine <= 0) return false;
  int16_t k = static_cast<int16_t>(rec.CurrentLine - 1);
  while (k > 0 && !LineExists(rec, k)) --k;
  SwitchTo(s, k);
  return true;
}

bool GoToLine(ChessState& s, int16_t n) {
  const RecordCheck check(s.Rec);
  if (n < 0 || n > s.Rec.HighLine || !LineExists(s.Rec, n)) return false;
  SwitchTo(s, n);
  return true;
}

}  // namespace gambitry
