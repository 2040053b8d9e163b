// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/game_record.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "record/record_cells.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "text/text.h"

namespace gambitry {
namespace {

using record_cells::At;
const LineRecord& Line(const RecordState& rec, int k) {
  return rec.LineTable[static_cast<size_t>(k)];
}

std::string Describe(const char* what, int index) {
  return std::string(what) + " (" + std::to_string(index) + ")";
}

}  // namespace

// Copies the numbers, squares and links only; the buffer's Material and Special keep what they
// held before.
void TakeIntoNodeBuffer(RecordState& rec, const NodeRecord& node) {
  NodeRecord& b = rec.NodeBuffer;
  b.NodeNum = node.NodeNum;
  b.LineNum = node.LineNum;
  b.FromSquare = node.FromSquare;
  b.ToSquare = node.ToSquare;
  b.NextIndex = node.NextIndex;
  b.PrevIndex = node.PrevIndex;
}

// Records are freed by LineNum -1 alone and lines by InUse alone, so their other fields may still
// hold the previous game's values. Code that reads them has to test those two marks first.
void ResetGameRecord(RecordState& rec, const BoardCells& board) {
  for (int i = 1; i <= NoNode; ++i) At(rec, i).LineNum = -1;
  // Record 1000 stands for "no move"; its NextIndex stays 0 so that a walk
  // to the end of a line starting there takes its first step into the line.
  NodeRecord& none = At(rec, NoNode);
  none.NodeNum = 0;
  none.PrevIndex = -1;
  none.NextIndex = 0;

  NodeRecord& buffer = rec.NodeBuffer;
  buffer.NodeNum = 0;
  buffer.LineNum = 0;
  buffer.FromSquare = 0;
  buffer.ToSquare = 0;
  buffer.NextIndex = NoNode;
  buffer.PrevIndex = -1;
  NodeRecord& first = At(rec, 0);
  first.NodeNum = 0;
  first.LineNum = 0;
  first.FromSquare = 0;
  first.ToSquare = 0;
  first.NextIndex = NoNode;
  first.PrevIndex = -1;

  rec.LineTable[0] = LineRecord{kTrue, -1, -1};
  for (int k = 1; k < kLineCount; ++k) rec.LineTable[static_cast<size_t>(k)].InUse = kFalse;
  auto& start = rec.LineStartBoards[0];
  for (int k = 11; k <= 88; ++k) start[static_cast<size_t>(k)] = board[static_cast<size_t>(k)];
  start[89] = Code("00");
  start[90] = Code("00");

  rec.CurrentLine = 0;
  rec.HighLine = 0;
  rec.CurrentNode = 0;
  rec.LastAppend = AppendUndo{};
  rec.Start = GameStart{};
}

// The plies that came before the recorded game. A start at move 12 with Black to move gives 2 * 11
// + 1 = 23; a move number below 1 counts as 1.
int PlyBase(const RecordState& rec) {
  const int move = rec.Start.MoveNumber < 1 ? 1 : rec.Start.MoveNumber;
  return 2 * (move - 1) + (rec.Start.WhiteToMove != 0 ? 0 : 1);
}

// Node numbers start at 1, hence the - 1. With a base of 23, node 1 gives 23, odd, so Black moves;
// node 2 gives 24 and White moves.
bool WhiteMoves(const RecordState& rec, int node_num) {
  return (PlyBase(rec) + node_num - 1) % 2 == 0;
}

// No - 1 here, because the question is who plays next once that many plies are made: from a base
// of 0, one ply leaves an odd sum and Black to move.
int16_t WhiteToMoveAfter(const RecordState& rec, int plies) {
  return Flag((PlyBase(rec) + plies) % 2 == 0);
}

// With a base of 23, node 1 gives 23 / 2 + 1 = 12 and node 2 gives 24 / 2 + 1 = 13: Black
// completes move 12 and White opens move 13.
int MoveNumberOf(const RecordState& rec, int node_num) {
  return (PlyBase(rec) + node_num - 1) / 2 + 1;
}

std::string MovePrefix(const RecordState& rec, int node_num) {
  return MoveNumberPrefix(MoveNumberOf(rec, node_num), WhiteMoves(rec, node_num));
}

// Border cells come from the opening position and only playing squares from the record, so nothing
// but pieces is taken from the stored start board.
BoardCells StartBoard(const RecordState& rec) {
  BoardCells board = OpeningPosition();
  const auto& start = rec.LineStartBoards[0];
  for (int k = 11; k <= 88; ++k) {
    if (IsPlayingSquare(k)) board[static_cast<size_t>(k)] = start[static_cast<size_t>(k)];
  }
  return board;
}

chess::Position StartChessPosition(const RecordState& rec) {
  const GameStart& g = rec.Start;
  chess::Position pos = PositionOfCells(StartBoard(rec), g.WhiteToMove != 0);
  pos.SetCastlingRights(CastlingRightsOf(g));
  // Square 0 stands for no en passant target and is no playing square, so the position then keeps
  // its own default.
  if (IsPlayingSquare(g.EnPassant)) pos.SetEnPassant(Index64(g.EnPassant));
  pos.SetClocks(g.HalfMoveClock < 0 ? 0 : g.HalfMoveClock, g.MoveNumber < 1 ? 1 : g.MoveNumber);
  return pos;
}

std::string StartFen(const RecordState& rec) {
  return StartChessPosition(rec).ToFen();
}

GameStart GameStartOf(const chess::Position& pos) {
  GameStart g;
  g.WhiteToMove = Flag(pos.SideToMove() == chess::kWhite);
  SetCastlingRights(g, pos.CastlingRights());
  g.EnPassant = pos.EnPassant() == chess::kNoSquare ? Square{0} : SquareOf64(pos.EnPassant());
  // The cap keeps the narrowing to 16 bits from overflowing. SetUpGameRecord has already refused
  // larger counts, so it matters to callers that come here directly.
  g.HalfMoveClock = static_cast<int16_t>(pos.HalfMoveClock() > 9999 ? 9999 : pos.HalfMoveClock());
  g.MoveNumber = static_cast<int16_t>(pos.MoveNumber() > 9999 ? 9999 : pos.MoveNumber());
  g.SetUp = Flag(!(pos == chess::Position::Start()));
  return g;
}

// An empty string means the position is accepted. Its validity is tested before its counts, so an
// invalid position is reported as such first.
std::string SetUpRefusal(const chess::Position& pos) {
  if (std::string why = pos.Validate(); !why.empty()) return why;
  return CountsRefusal(pos);
}

// At move 9999 with Black to move PlyBase is 19997, so even a full table of a thousand moves added
// to it stays below the 16-bit limit of 32767.
std::string CountsRefusal(const chess::Position& pos) {
  // Counts the record cannot keep: node numbers are 16-bit plies.
  if (pos.MoveNumber() > 9999)
    return "the move number " + std::to_string(pos.MoveNumber()) + " is above 9999";
  if (pos.HalfMoveClock() > 9999)
    return "the half-move clock " + std::to_string(pos.HalfMoveClock()) + " is above 9999";
  return "";
}

// The refusal comes before the reset, so a refused position leaves the record as it was. Start is
// set after the reset because the reset clears it.
std::string SetUpGameRecord(RecordState& rec, const chess::Position& pos) {
  if (std::string why = SetUpRefusal(pos); !why.empty()) return why;
  ResetGameRecord(rec, CellsOf(pos));
  rec.Start = GameStartOf(pos);
  return "";
}

std::string SetUpGameRecord(RecordState& rec, std::string_view fen) {
  chess::Position pos;
  if (std::string why = chess::Position::FromFen(fen, pos); !why.empty()) return why;
  return SetUpGameRecord(rec, pos);
}

// Record 0 belongs to the game's first move and is never handed out.
int16_t FindFreeNode(const RecordState& rec) {
  // The lowest free index wins, so freed records are used again before higher ones. NoNode as the
  // result means the table is full, which PlanAppend tests with < NoNode.
  for (int16_t i = 1; i < NoNode; ++i) {
    if (At(rec, i).LineNum == -1) return i;
  }
  return NoNode;
}

// Frees the record at start and whatever follows it by NextIndex. Lines that branch off these
// moves are not visited, and the move before start keeps its link to it, so the caller has to deal
// with both. A start outside the table, or NoNode, does nothing.
void FreeChain(RecordState& rec, int16_t start) {
  if (start < 0 || start >= NoNode) return;
  int k = start;
  // A damaged chain (a cycle, a link out of the table) cannot keep the
  // walk going: at most every record once.
  for (int steps = 0; steps < kNodeCount && k >= 0 && k < NoNode; ++steps) {
    NodeRecord& r = At(rec, k);
    r.NodeNum = 0;
    r.LineNum = -1;
    r.PrevIndex = -1;
    // Read before the field is overwritten, or the walk would end after one record.
    const int next = r.NextIndex;
    r.NextIndex = NoNode;
    k = next;
  }
  // Puts record 1000 back into the state CheckFixedRecords expects. Its NextIndex is left alone,
  // since it has a meaning of its own there.
  NodeRecord& none = At(rec, NoNode);
  none.NodeNum = 0;
  none.LineNum = -1;
  none.PrevIndex = -1;
}

int16_t FindNode(const RecordState& rec, int16_t key, int16_t line) {
  for (int16_t x = 0; x <= NoNode; ++x) {
    const NodeRecord& r = At(rec, x);
    if (r.LineNum != line) continue;
    if (key == -1) {
      // A line's first move is the one whose previous move lies in another line. Without a
      // previous move the value stays -1, which differs from every real line, so record 0 and the
      // first move of a line from the opening position qualify too.
      int previous_line = -1;
      if (x != 0 && r.PrevIndex >= 0 && r.PrevIndex <= NoNode) previous_line = At(rec, r.PrevIndex).LineNum;
      if (previous_line != line) return x;
    } else if (r.NodeNum == key) {
      return x;
    }
  }
  return kNodeNotFound;
}

// The number's decimal text: its first two characters in cell 89, the rest
// blank-padded in cell 90. Four characters fit; a number of four digits
// drops its leading blank so that it still reads back whole.
void SetStartNumber(RecordState& rec, int line, int16_t number) {
  std::string text = DecimalText(number);
  if (text.size() > 4 && text[0] == ' ') text.erase(0, 1);
  text.resize(4, ' ');
  auto& cells = rec.LineStartBoards[static_cast<size_t>(line)];
  cells[89] = Code(text[0], text[1]);
  cells[90] = Code(text[2], text[3]);
}

// Undoes SetStartNumber. The number 12 is stored as " 1" and "2 "; trimming the first cell and
// joining gives "12 ", which reads as 12. Without the trim the two cells would still join, but
// with the leading blank kept.
int16_t StartNumber(const RecordState& rec, int line) {
  const auto& cells = rec.LineStartBoards[static_cast<size_t>(line)];
  const std::string text = Trim(cells[89].Str()) + cells[90].Str();
  return static_cast<int16_t>(RoundToInt16(NumericValue(text)));
}

// Accepts any index, so links can be tested before they are followed: negative values, NoNode,
// free records and the empty first record all give false.
bool HoldsMove(const RecordState& rec, int index) {
  if (index < 0 || index >= NoNode) return false;
  const NodeRecord& r = At(rec, index);
  return r.LineNum != -1 && r.NodeNum >= 1;
}

// A line not marked in use still exists while a move is recorded in it.
bool LineExists(const RecordState& rec, int line) {
  if (line < 0 || line >= kLineCount) return false;
  if (Line(rec, line).InUse != 0) return true;
  return HoldsMove(rec, FindNode(rec, -1, static_cast<int16_t>(line)));
}

int16_t HighestLineInUse(const RecordState& rec) {
  for (int16_t k = kLineCount - 1; k > 0; --k) {
    if (Line(rec, k).InUse != 0) return k;
  }
  return 0;
}

int16_t BranchNodeOf(const RecordState& rec, int line) {
  if (line <= 0 || line >= kLineCount) return -1;
  const LineRecord& l = Line(rec, line);
  if (l.BranchNodeNum <= 0) return -1;
  const int16_t n = FindNode(rec, l.BranchNodeNum, l.ParentLine);
  return HoldsMove(rec, n) ? n : kNodeNotFound;
}

namespace {

// Record 1000 (no move) and record 0 (the game's first move, or the empty
// first record of a new game).
std::string CheckFixedRecords(const RecordState& rec) {
  const NodeRecord& none = At(rec, NoNode);
  if (none.LineNum != -1 || none.NodeNum != 0 || none.PrevIndex != -1) return "record 1000 is not free";
  if (none.NextIndex == NoNode) return "record 1000 has NextIndex 1000";

  const NodeRecord& first = At(rec, 0);
  if (first.LineNum != 0) return "record 0 is not in line 0";
  if (first.NodeNum == 0) {
    if (first.NextIndex != NoNode || first.PrevIndex != -1) return "the empty first record has links";
  } else if (first.NodeNum != 1 || first.PrevIndex != -1) {
    return "record 0 is not the game's first move";
  }
  return "";
}

// The line table: line 0 the main line, every other line in use below
// HighLine, hanging on a lower line at a move that exists.
std::string CheckLineTable(const RecordState& rec) {
  if (rec.HighLine < 0 || rec.HighLine >= kLineCount) return "HighLine out of range";
  const LineRecord& main_line = Line(rec, 0);
  if (main_line.InUse == 0 || main_line.BranchNodeNum != -1 || main_line.ParentLine != -1)
    return "line 0 is not the main line";
  if (StartNumber(rec, 0) != 0) return "line 0 has a start number";
  if (Line(rec, rec.HighLine).InUse == 0) return "HighLine is not in use";
  for (int k = 1; k < kLineCount; ++k) {
    const LineRecord& l = Line(rec, k);
    if (l.InUse == 0) continue;
    if (k > rec.HighLine) return Describe("a line in use above HighLine", k);
    if (l.ParentLine < 0 || l.ParentLine >= k) return Describe("a line's parent is not a lower line", k);
    if (Line(rec, l.ParentLine).InUse == 0) return Describe("a line's parent is not in use", k);
    if (l.BranchNodeNum < 0) return Describe("a line without a branch number", k);
    // The branch number is kept twice, in the line table and in cells 89 and 90 of the start
    // board; code that changes one must change the other.
    if (StartNumber(rec, k) != l.BranchNodeNum) return Describe("a start number differs from the branch", k);
    if (l.BranchNodeNum == 0) {
      if (l.ParentLine != 0) return Describe("a line from the opening does not hang on line 0", k);
    } else if (!HoldsMove(rec, FindNode(rec, l.BranchNodeNum, l.ParentLine))) {
      return Describe("a line's branch move is missing", k);
    }
  }
  return "";
}

// What the walk over the records counts per line, for the chain check.
struct LineCounts {
  std::array<int, kLineCount> used{};
  std::array<int, kLineCount> firsts{};
  // Meaningful only where firsts is 1, which CheckChains tests before using it.
  std::array<int, kLineCount> first_of{};
};

// One used record i: its fields and both of its links.
std::string CheckMove(const RecordState& rec, int i, LineCounts& counts) {
  const NodeRecord& r = At(rec, i);
  if (r.NodeNum < 1) return Describe("a used record without a move number", i);
  const int line = r.LineNum;
  if (line < 0 || line >= kLineCount) return Describe("a record's line is out of range", i);
  if (Line(rec, line).InUse == 0) return Describe("a record's line is not in use", i);
  if (!IsPlayingSquare(r.FromSquare) || !IsPlayingSquare(r.ToSquare))
    return Describe("a move's square is off the board", i);
  const int next = r.NextIndex;
  if (next != NoNode) {
    // Record 0 is the game's first move, so no move can lead to it.
    if (!HoldsMove(rec, next) || next == 0) return Describe("NextIndex names no move", i);
    const NodeRecord& n = At(rec, next);
    if (n.LineNum != line) return Describe("NextIndex links two lines", i);
    if (n.NodeNum != r.NodeNum + 1) return Describe("NodeNum does not grow by one", i);
    if (n.PrevIndex != i) return Describe("the next move does not point back", i);
  }
  const int prev = r.PrevIndex;
  bool is_first = false;
  if (prev == -1) {
    // Only the game's first move, or the first move of a line opened at
    // the opening position, hangs on no move.
    if (i != 0 && (line == 0 || Line(rec, line).BranchNodeNum != 0))
      return Describe("a move without a previous move", i);
    if (r.NodeNum != 1) return Describe("a first move is not move 1", i);
    is_first = true;
  } else {
    if (!HoldsMove(rec, prev)) return Describe("PrevIndex names no move", i);
    const NodeRecord& p = At(rec, prev);
    if (r.NodeNum != p.NodeNum + 1) return Describe("NodeNum does not follow the previous move", i);
    if (p.LineNum == line) {
      if (p.NextIndex != i) return Describe("the previous move does not point here", i);
    } else {
      if (line == 0) return Describe("line 0 hangs on another line", i);
      const LineRecord& l = Line(rec, line);
      if (p.LineNum != l.ParentLine || p.NodeNum != l.BranchNodeNum)
        return Describe("a first move does not hang on its branch move", i);
      is_first = true;
    }
  }
  ++counts.used[static_cast<size_t>(line)];
  if (is_first) {
    ++counts.firsts[static_cast<size_t>(line)];
    counts.first_of[static_cast<size_t>(line)] = i;
  }
  return "";
}

// Every line's moves are one chain from its one first move.
std::string CheckChains(const RecordState& rec, const LineCounts& counts) {
  for (int k = 0; k < kLineCount; ++k) {
    const int count = counts.used[static_cast<size_t>(k)];
    if (count == 0) continue;
    if (counts.firsts[static_cast<size_t>(k)] != 1)
      return Describe("a line has not exactly one first move", k);
    const int start = counts.first_of[static_cast<size_t>(k)];
    if (FindNode(rec, -1, static_cast<int16_t>(k)) != start)
      return Describe("FindNode misses a first move", k);
    int length = 0;
    // The bound ends the walk even if the links go round in a circle. The length must equal the
    // moves counted for the line: with 7 counted and 4 reached, 3 lie off the chain.
    for (int x = start; x != NoNode && length <= NoNode; x = At(rec, x).NextIndex) ++length;
    if (length != count) return Describe("a line's moves are not one chain", k);
  }
  return "";
}

// CurrentLine in use, CurrentNode one of its moves (or none).
std::string CheckCurrent(const RecordState& rec) {
  if (rec.CurrentLine < 0 || rec.CurrentLine >= kLineCount || Line(rec, rec.CurrentLine).InUse == 0)
    return "CurrentLine is not in use";
  const int current = rec.CurrentNode;
  // NoNode is allowed: it is the state right after a line switch, before a move of the line is
  // current.
  if (current != NoNode) {
    if (current == 0 && At(rec, 0).NodeNum == 0) {
      if (rec.CurrentLine != 0) return "CurrentNode is the empty first record outside line 0";
    } else if (!HoldsMove(rec, current) || At(rec, current).LineNum != rec.CurrentLine) {
      return "CurrentNode is not a move of CurrentLine";
    }
  }
  return "";
}

}  // namespace

// Returns the first broken rule, or an empty string for a sound record. The order matters:
// CheckMove relies on the line table being checked, and CheckChains follows links that CheckMove
// has found to be within the table.
std::string CheckRecordInvariants(const RecordState& rec) {
  if (std::string why = CheckFixedRecords(rec); !why.empty()) return why;
  if (std::string why = CheckLineTable(rec); !why.empty()) return why;
  LineCounts counts;
  for (int i = 0; i < NoNode; ++i) {
    const NodeRecord& r = At(rec, i);
    if (r.LineNum == -1) continue;
    if (i == 0 && r.NodeNum == 0) continue;
    if (std::string why = CheckMove(rec, i, counts); !why.empty()) return why;
  }
  if (std::string why = CheckChains(rec, counts); !why.empty()) return why;
  return CheckCurrent(rec);
}

// Declared at the top of an operation, as in AppendMove, so that the destructor checks the record
// on every way out. A record already broken on entry is remembered, so the operation is not blamed
// for it. With NDEBUG defined neither check runs.
RecordCheck::RecordCheck(const RecordState& rec) : rec_(rec) {
#ifndef NDEBUG
  sound_before_ = CheckRecordInvariants(rec).empty();
  // The count is kept rather than a yes or no, so an operation started while another exception is
  // already unwinding is still checked when it ends normally.
  exceptions_ = std::uncaught_exceptions();
#endif
}

RecordCheck::~RecordCheck() {
#ifndef NDEBUG
  // A program end unwinding from inside an operation (a prompt) leaves it
  // half done on purpose.
  if (!sound_before_ || std::uncaught_exceptions() > exceptions_) return;
  const std::string why = CheckRecordInvariants(rec_);
  if (!why.empty()) {
    std::fprintf(stderr, "gambitry: a record operation broke the record: %s\n", why.c_str());
    std::abort();
  }
#endif
}

}  // namespace gambitry
