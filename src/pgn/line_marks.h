// SPDX-License-Identifier: GPL-3.0-or-later
// The comment commands that carry line numbers through PGN:
//   [%line N]       on the first move of line N (other than line 0);
//   [%linestart N]  opens a comment whose text is the comment on the start
//                   position of line N, where that line is written as the
//                   continuation of its parent (no variation to hold it).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gambitry::pgn {

std::string LineMark(int line);
std::string LineStartMark(int line);

struct CommentCommands {
  std::string Text;                                     // the comment without any [%...] command
  int Line = -1;                                        // N of the first [%line N], -1 when none
  std::vector<std::pair<int, std::string>> LineStarts;  // N and its text
};

// Splits a brace comment into its text and its commands. Commands other
// than the two above (clock times, evaluations, ...) are dropped: the
// record has no place for them.
CommentCommands ReadCommentCommands(std::string_view comment);

}  // namespace gambitry::pgn
