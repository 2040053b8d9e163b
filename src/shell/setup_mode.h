// SPDX-License-Identifier: GPL-3.0-or-later
// Set-up mode (U): a position put together on the board with the pointer
// and keys, and a new game started from it; and the start of a game from a
// position of standard chess, which pasting a FEN shares.
#pragma once

#include <string>

#include "rules/position.h"
#include "state/state.h"

namespace gambitry {

// Runs set-up mode until Enter accepts a legal position (a new game then
// starts from it) or Esc leaves with the game unchanged. The panel shows
// the palette, the chosen piece, the side to move, the castling rights and
// the keys; a position that cannot arise keeps the mode going with the
// reason on the panel.
void SetUpMode(State& s);

// The game on the board is kept as the UNSAVED pair when it changed since
// its last save or load, as before every other replacement; the panel then
// says so. False when it could not be kept (nothing is replaced then).
bool KeepBeforeReplacing(State& s);

// A new game from pos, which must pass Validate: the record starts there,
// the board shows it, the game has no name yet. The position is the user's
// work, so it counts as changed (it is kept as UNSAVED at the end).
void StartGameFrom(State& s, const chess::Position& pos);

}  // namespace gambitry
