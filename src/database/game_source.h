// SPDX-License-Identifier: GPL-3.0-or-later
// A game of the database as PGN: read again from its source file when that
// is unchanged since the index (so with its comments and variations), else
// made from what the database keeps (its tags and main line).
#pragma once

#include <string>
#include <vector>

#include "database/reference_db.h"
#include "pgn/pgn_tree.h"

namespace gambitry::database {

// True and the game from its file at its offset, when the file has the size
// and time it had when indexed and the game read there is the one indexed
// (its tags, start and main line are the stored ones).
bool ReadSourceGame(const GameRow& row, pgn::PgnGame& out);
// The same, and when false why not, in words that follow "main line only:"
// ("its file ... is gone", "its file has changed since it was indexed").
bool ReadSourceGame(const GameRow& row, pgn::PgnGame& out, std::string& why);

// The stored main line from its start position; false (with the moves
// read up to there) when the start or the line does not read.
bool MainLine(const GameRow& row, chess::Position& start, std::vector<chess::Move>& line);

// The game from the database's own columns: its tags and main line.
pgn::PgnGame StoredGame(const GameRow& row);

}  // namespace gambitry::database
