// SPDX-License-Identifier: GPL-3.0-or-later
// The game record as a PGN tree: line 0 as the main line, every other line
// as a variation at its branch move (nested inside its parent's variation),
// or as the continuation of its parent when it branches after the parent's
// last move. Lines keep their numbers through [%line N] marks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pgn/pgn_tree.h"
#include "state/state.h"

namespace gambitry::pgn {

// The comment text on a position: line and node number (0 for the line's
// start position); "" when it has none.
using CommentLookup = std::function<std::string(int line, int node_num)>;
// The annotation symbols of a move: line and node number; none when empty.
using NagLookup = std::function<std::vector<int>(int line, int node_num)>;

// The engine's evaluation after a move, as [%eval] writes it ("+0.35");
// none when empty.
using EvalLookup = std::function<std::string(int line, int node_num)>;

struct ExportChoices {
  NagLookup Nags;
  EvalLookup Evals;
  // [%line N] and [%linestart N] keep the line numbers; without them a
  // reader that shows unknown commands as text shows none, and an import
  // numbers the lines in the order of the variations.
  bool LineMarks = true;
};

// The record (as read from its files, line table rebuilt) with the comments
// of its positions. A move that standard chess refuses ends its line there,
// with a comment saying so; lines branching off the part left out are left
// out too.
PgnGame RecordToPgn(const RecordState& rec, const CommentLookup& comments, const ExportChoices& choices = {});

}  // namespace gambitry::pgn
