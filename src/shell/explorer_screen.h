// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer screen ("O"): the moves the reference database knows in the
// position on the board, how they scored, and the first games through it,
// on the text screen. A digit plays a move as a drag would, B steps back,
// Up and Down choose a row and Enter plays it or opens its game; Q or Esc
// gives the board screen back at the position reached.
#pragma once

#include <string>

#include "state/state.h"

namespace gambitry {

struct ExplorerOptions {
  // The database; "" is the one the environment names (GAMBITRY_DATABASE,
  // else $XDG_DATA_HOME/gambitry/reference.db).
  std::string DatabasePath;
  // A filter in force from the start, in the words "/" takes ("elo 2200-").
  std::string Filter;
};

void ShowExplorerScreen(State& s);  // "O", with the database from the environment
void ShowExplorerScreen(State& s, const ExplorerOptions& options);

// The rows the explorer shows for the position on the board (rows 1..25 of
// the text screen), drawn without waiting: for the benchmark of its drawing.
void DrawExplorerOnce(State& s, const ExplorerOptions& options);

}  // namespace gambitry
