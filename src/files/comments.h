// SPDX-License-Identifier: GPL-3.0-or-later
// Comments on positions: one file of 16-byte rows per position, in a
// directory named after the game, and the panel editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/state.h"

namespace gambitry {

// The message of a comment the disk will not take (a read-only directory,
// a full disk); what was typed stays on screen until the editor closes.
inline constexpr std::string_view kCommentNotWritten = "Comment cannot be written";

// "BASE\TXTllnnn.DAT" for a game name, line and node number.
std::string CommentFileName(std::string_view game_name, int line, int node_num);
void EditComment(State& s);

}  // namespace gambitry
