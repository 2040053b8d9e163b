// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "files/comments.h"
#include "state/state.h"

namespace gambitry {

// The comment editor of the position on the board: the panel columns 62 to
// 80 become a scrolling window over the rows of its comment file.
void EditComment(State& s);

// Deletes the comment files of positions the record no longer has, and
// their annotation symbols in the game's TAGS.PGN, so a move recorded later
// under the same numbers starts with none. Errors go to the handler.
void ForgetComments(State& s, const std::vector<CommentPosition>& gone);

}  // namespace gambitry
