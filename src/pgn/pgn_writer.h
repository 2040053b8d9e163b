// SPDX-License-Identifier: GPL-3.0-or-later
// PGN in export format: tag pairs, then movetext wrapped at 79 columns with
// move numbers where the format asks for them.
#pragma once

#include <string>

#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

// The game as PGN text, ending with a blank line. Every node's San is
// written as it stands; "}" in a comment, which a brace comment cannot
// hold, is written as ")".
std::string WritePgn(const PgnGame& game);

}  // namespace gambitry::pgn
