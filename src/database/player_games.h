// SPDX-License-Identifier: GPL-3.0-or-later
// A player's games as the players table keeps them: one list per player
// of the ids of their games, in id order, each a varint of the difference
// to the id before shifted left by one, the low bit set where the player
// had Black. The readers' SQL takes them from the table-valued function
//   gambitry_player_games(part, colour)
// the games (ids, ascending, each once) of every player whose folded name
// contains part (name_fold.h), as White ('w'), Black ('b') or either ('').
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct sqlite3;

namespace gambitry::database {

// The ids of the list that are of that colour ('w', 'b', else either),
// appended to out; false when the list does not read.
bool ReadPlayerGames(std::string_view list, char colour, std::vector<int64_t>& out);

// Registers gambitry_player_games on the connection.
int RegisterPlayerGames(sqlite3* db);

}  // namespace gambitry::database
