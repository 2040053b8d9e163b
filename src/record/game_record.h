// SPDX-License-Identifier: GPL-3.0-or-later
// The node table, the line table, the start boards and their low-level
// operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/position.h"
#include "state/state.h"

namespace gambitry {

// The empty-game state (from the opening position: Start is reset too): records 1..1000 free (record 1000
// keeps NextIndex 0, never NoNode), record 0 and NodeBuffer the empty first record, line 0 alone in use with
// the board as its start position.
void ResetGameRecord(RecordState& rec, const BoardCells& board);
// NodeBuffer takes over the fields of the move a step reaches: NodeNum,
// LineNum, the squares and the links (Material and Special stay).
void TakeIntoNodeBuffer(RecordState& rec, const NodeRecord& node);
// Lowest free index 1..999; 1000 when every record is in use (1000 is
// never handed out: its index means no move).
int16_t FindFreeNode(const RecordState& rec);
// Frees start and every record after it along NextIndex; start >= 1000
// (or negative) frees nothing. Record 1000's NextIndex is not touched.
void FreeChain(RecordState& rec, int16_t start);
// key -1: the first move of line; else the move of line numbered key.
// kNodeNotFound when none.
int16_t FindNode(const RecordState& rec, int16_t key, int16_t line);

// The game's start. Node numbers count plies from line 0's start; the
// side that plays a move and its move number follow from the side to move
// and the move number there.
// Plies from White's first move of move 1 to line 0's start.
int PlyBase(const RecordState& rec);
// Whether White plays the move numbered node_num (1 up).
bool WhiteMoves(const RecordState& rec, int node_num);
// The side to move after plies moves from line 0's start, as a flag.
int16_t WhiteToMoveAfter(const RecordState& rec, int plies);
// The move number of the move numbered node_num: 40 for Black's reply at
// move 40.
int MoveNumberOf(const RecordState& rec, int node_num);
// "40. " for White's move, "40... " for Black's.
std::string MovePrefix(const RecordState& rec, int node_num);

// Line 0's start as standard chess has it: the placement of its start
// board with the side, rights, en passant square and clocks of Start.
chess::Position StartChessPosition(const RecordState& rec);
// Its FEN.
std::string StartFen(const RecordState& rec);
// Line 0's start board with its border: the board the game starts from.
BoardCells StartBoard(const RecordState& rec);
// Why the record cannot start a game at pos, "" when it can: the set-up
// checks (Validate), and a move number and half-move clock the record's
// 16-bit counts hold (at most 9999 each, refused above, never cut).
std::string SetUpRefusal(const chess::Position& pos);
// The counts' part of it alone: "" when the move number and the half-move
// clock fit the record.
std::string CountsRefusal(const chess::Position& pos);
// An empty record whose line 0 starts at pos; "" when standard chess can
// have pos (Validate), else why not, and rec is left as it was. The opening
// position itself (move 1, clocks 0) is no set-up: SetUp stays 0.
std::string SetUpGameRecord(RecordState& rec, const chess::Position& pos);
// The same for a FEN, whose fields are read strictly.
std::string SetUpGameRecord(RecordState& rec, std::string_view fen);
// Start from pos, which must have passed Validate.
GameStart GameStartOf(const chess::Position& pos);

// Start number of a line, kept as decimal text in cells 89 and 90.
int16_t StartNumber(const RecordState& rec, int line);
void SetStartNumber(RecordState& rec, int line, int16_t number);

// True when record index holds a move (record 0 before the game's first
// move is the empty first record and holds none).
bool HoldsMove(const RecordState& rec, int index);
// A line that exists: marked in use, or holding moves.
bool LineExists(const RecordState& rec, int line);
// The highest line in use (0 when only line 0 is).
int16_t HighestLineInUse(const RecordState& rec);
// The branch move of a line: the record its first move hangs on. -1 when
// the line starts at the opening position (line 0, or a line opened
// before any move), kNodeNotFound when the record does not hold it.
int16_t BranchNodeOf(const RecordState& rec, int line);

// Checks the record's invariants over the whole table; returns "" when they
// hold, else a description of the first one broken.
std::string CheckRecordInvariants(const RecordState& rec);

// Held over a record operation: in debug builds, a record that was sound
// when the operation began and is broken when it ends stops the program
// with the broken invariant (as a consistency check asserted after every
// change). Nothing in release builds.
class RecordCheck {
 public:
  explicit RecordCheck(const RecordState& rec);
  ~RecordCheck();
  RecordCheck(const RecordCheck&) = delete;
  RecordCheck& operator=(const RecordCheck&) = delete;

 private:
  const RecordState& rec_;
  bool sound_before_ = false;
  int exceptions_ = 0;
};

}  // namespace gambitry
