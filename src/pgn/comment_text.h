// SPDX-License-Identifier: GPL-3.0-or-later
// A position's comment between its file form (the rows of files/comments.h,
// as the editor writes them) and the one-paragraph UTF-8 text of a PGN
// comment.
#pragma once

#include <string>
#include <string_view>

namespace gambitry::pgn {

// The text of a comment file, in UTF-8: every code as the character the
// screen shows for it. A row ends where its filler starts (TypedPartOfRow:
// cells never typed into, zero bytes among them); a
// full row runs on into the next one as typed, a shorter one ends a
// phrase, so a blank joins it to the next. Rows of filler or blanks only
// are absent. A final part row is not a row (the editor never reads it).
// The result is in NormalComment form; "" when nothing was written.
std::string CommentRowsToText(std::string_view file_bytes);

// The rows of a comment file for a UTF-8 text: its NormalComment form in
// PC codes, cut into 16-character rows as if typed in one go, the last row
// filled up with asterisks like the cells the editor shows untyped. "" for
// an empty text.
std::string CommentTextToRows(std::string_view text);

// UTF-8 text in one paragraph of characters the PC character set holds:
// line ends, tabs and other control characters become blanks, runs of
// blanks one, no blanks at either end; any other character (or a damaged
// UTF-8 byte) becomes "?", counted in replaced when given.
std::string NormalComment(std::string_view text, int* replaced = nullptr);

}  // namespace gambitry::pgn
