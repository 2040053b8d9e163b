// SPDX-License-Identifier: GPL-3.0-or-later
// The board poll: dragging, dropping, testing moves.
#pragma once

#include <cstdint>

#include "display/board_geometry.h"
#include "platform/pointer.h"
#include "record/stepping.h"
#include "state/state.h"

namespace gambitry {

// The board's right edge: pixels right of it belong to the panel.
inline constexpr int kBoardRightEdge = 480;

// The board's part of a poll (PollInput): a piece picked up, carried,
// dropped, or put back when released over the panel.
void PollBoard(State& s, PointerState ps);

// What a drop did: the append's outcome (Nothing when the drop was no move
// at all), and whether the move stands (recorded and not taken back).
struct DropOutcome {
  AppendOutcome Append;
  bool Stands = false;
};

// The button released at pixel at, the pointer having rested last at
// (LastPointerX, LastPointerY): dragged is the piece carried there,
// target_colour the colour Board held on the target when the poll began,
// from the square pressed on (0 when the press was off the board) and to
// the square released on. Commits the move, records it, and tests it
// against the table built for the mover, taking a refused move back.
DropOutcome DropPiece(State& s, Pixel at, Code dragged, char target_colour, int16_t from, int16_t to);

// A move given by its squares (and for a promotion its piece, 'Q', 'R',
// 'B' or 'N'; 0 to have the promotion prompt ask as after a drag), made as
// a drag of the piece from from to to would make it: the pictures, the
// record, every rule and message of the drop. The move table must be built
// for the side to move (BuildMoveTable).
DropOutcome PlayDraggedMove(State& s, int16_t from, int16_t to, char promotion = 'Q');

void ShowDestinations(State& s, int16_t square);

}  // namespace gambitry
