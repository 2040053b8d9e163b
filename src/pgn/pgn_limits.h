// SPDX-License-Identifier: GPL-3.0-or-later
// The one set of limits on PGN that import and export share, so that what
// one accepts the other can write back. Each has a name, the name the
// manual page gambitry-pgn(6) lists and the messages use.
#pragma once

#include <cstddef>
#include <string>

#include "files/comments.h"

namespace gambitry::pgn {

// A game's text in a PGN file, and the tags file TAGS.PGN.
inline constexpr size_t kMostGameBytes = size_t{16} << 20;
inline constexpr const char* kGameTextLimit = "game text";
// One position's comment, after its PGN comments are joined: the rows a
// comment file holds and the editor keeps (30000 of 16 characters).
inline constexpr size_t kMostCommentChars = size_t{kMostCommentRows} * kCommentRowWidth;
inline constexpr const char* kCommentLimit = "comment";
// Moves of a game, its variations' included: far more than a record holds
// (1000 moves), and few enough to read quickly.
inline constexpr size_t kMostMoves = 4000;
inline constexpr const char* kMovesLimit = "moves";
// Variations inside variations: few enough that the tree's depth stays
// harmless to walk.
inline constexpr size_t kDeepestVariation = 200;
inline constexpr const char* kDepthLimit = "variation depth";

// "over the limit \"game text\" (16777216 bytes)", as messages end.
inline std::string OverLimit(const char* name, size_t most, const char* unit) {
  return std::string("over the limit \"") + name + "\" (" + std::to_string(most) + " " + unit + ")";
}

}  // namespace gambitry::pgn
