// SPDX-License-Identifier: GPL-3.0-or-later
// Comments on positions: one file of 16-byte rows per position, in a
// directory named after the game. The names and the row layout; the editor
// is the shell's.
#pragma once

#include <string>
#include <string_view>

namespace gambitry {

inline constexpr int kCommentRowWidth = 16;
// A row the file does not hold (past its end, or unreadable) shows as this.
inline constexpr std::string_view kUnwrittenCommentRow = "****************";
static_assert(kUnwrittenCommentRow.size() == kCommentRowWidth);

// The directory a game name gives: its part before the first ".".
std::string CommentDirectory(std::string_view game_name);
// The message of a comment the disk will not take (a read-only directory,
// a full disk); what was typed stays on screen until the editor closes.
inline constexpr std::string_view kCommentNotWritten = "Comment cannot be written";

// "BASE\TXTllnnn.DAT" for a game name, line and node number.
std::string CommentFileName(std::string_view game_name, int line, int node_num);

}  // namespace gambitry
