// SPDX-License-Identifier: GPL-3.0-or-later
// A game of the database as PGN: read again from its source file when that
// is unchanged since the index (so with its comments and variations), else
// made from what the database keeps (its tags and main line).
#pragma once

#include "database/reference_db.h"
#include "pgn/pgn_tree.h"

namespace gambitry::database {

// True and the game from its file at its offset, when the file has the size
// and time it had when indexed and the game there has the players kept.
bool ReadSourceGame(const GameRow& row, pgn::PgnGame& out);

// The game from the database's own columns: its tags and main line.
pgn::PgnGame StoredGame(const GameRow& row);

}  // namespace gambitry::database
