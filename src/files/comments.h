// SPDX-License-Identifier: GPL-3.0-or-later
// Comments on positions: one file of 16-byte rows per position, in a
// directory named after the game. The names and the row layout; the editor
// is the shell's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The file beside the comment files that keeps an imported game's tags,
// result and annotation symbols.
inline constexpr std::string_view kTagsFileName = "TAGS.PGN";

// The most bytes a file of a comment directory (a comment file, TAGS.PGN)
// is read with; a larger one is no file of this program's.
inline constexpr size_t kMostCommentFolderFileBytes = size_t{16} << 20;

// Beside the comment files an imported game keeps TAGS.PGN, whose
// "[%nag LINE NODE N...]" commands give the annotation symbols of a move.
// The numbers of the first such command in text (with "$" before a number
// allowed); false when there is none or it holds fewer than three.
bool ParseNagCommand(std::string_view text, std::vector<int>& numbers);

}  // namespace gambitry
