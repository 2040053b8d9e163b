// SPDX-License-Identifier: GPL-3.0-or-later
// Recording moves and stepping through a line.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace gambitry {

enum class AppendResult : int16_t {
  Nothing,     // from-square 0: no move
  Recorded,    // a new node at the end of the current line
  Followed,    // the line already went on with this very move: stepped along it
  OpenedLine,  // the line went on otherwise: a new line holds the move
  NoRoom,      // every record 1..999 in use (or the record is damaged)
  NoLine,      // a new line was needed and line 99 is taken
};

struct AppendOutcome {
  AppendResult Result = AppendResult::Nothing;
  // False when nothing was recorded (NoRoom, NoLine).
  operator bool() const {  // NOLINT(google-explicit-constructor)
    return Result != AppendResult::NoRoom && Result != AppendResult::NoLine;
  }
  bool LineChanged() const { return Result == AppendResult::OpenedLine; }
};

// Records the move just dropped (Board already holds its from- and
// to-square, CapturedCode what stood on to) and applies castling, en
// passant and promotion. The caller flips WhiteToMove afterwards.
//
// Where it goes:
// - at the end of the current line: a new node after the current move (the
//   game's first move into record 0; another line's first move after its
//   branch move, or with PrevIndex -1 when the line starts at the opening
//   position);
// - when the current move already has a continuation in the line: the same
//   move (squares and, for a promotion, piece) just steps along the line;
//   any other move opens line HighLine + 1, branching at the current move,
//   and is recorded there (the line becomes current).
// When it returns false nothing was recorded and the record is unchanged;
// Board, DisplayBoard and the pictures still show the dropped move (a
// promotion piece already chosen is turned back into the pawn) and the
// caller puts them back and tells the user.
// TakeBack right after AppendMove withdraws exactly what it did.
AppendOutcome AppendMove(ChessState& s, int16_t from, int16_t to);

// Replays the next move of the current line; nothing at its end.
void StepForward(ChessState& s);
// Steps forward to the last move of the current line, also right after a
// line switch (no current move yet); nothing when already there.
void GoToLineEnd(ChessState& s);
// Undoes the current move on the board, keeping it in the record. Nothing
// at the game's first move or right after a line switch (no current move).
// Over the first move of a line that starts at the opening position it
// returns to that line's start (CurrentNode NoNode).
void StepBack(ChessState& s);
// Undoes the current move and deletes it, the rest of its line and every
// line branching (directly or further down) from the deleted moves; HighLine
// becomes the highest line still in use. Right after AppendMove it withdraws
// that append exactly: a line opened by the drop goes, the game's first move
// is withdrawn too, and a followed continuation stays as long as the move
// table has not yet been rebuilt for the reply (a refused drop).
void TakeBack(ChessState& s);
// Frees every line in use that branches, directly or further down, from
// node or a later move of node's line. HighLine is not changed here.
void DeleteBranchLines(ChessState& s, int16_t node);
// Replays a recorded move on the screen and in Board (move, drop, copy).
void ShowRecordedMove(ChessState& s, int16_t from, int16_t to);
// A game just put on the board at line 0's start: its first move (record
// 0) shown as stepping onto it shows it, castling's rook, the pawn taken en
// passant and the promoted piece included, with NodeBuffer and the side to
// move after it. A game without a first move keeps its start and the
// start's side to move.
void ShowFirstMove(ChessState& s);

}  // namespace gambitry
