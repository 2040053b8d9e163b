// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/comment_text.h"

#include "charset/pc_charset.h"
#include "files/comments.h"

namespace gambitry::pgn {
std::string NormalComment(std::string_view text, int* replaced) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = NextUtf8(text, i);
    // Controls are layout in a PGN comment, never the PC's low glyphs
    // (those come as their own Unicode characters).
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    if (UnicodeToPcCode(c) > 0) {
      AppendUtf8(out, c);
    } else {
      out += '?';
      if (replaced) ++*replaced;
    }
  }
  return out;
}

std::string CommentRowsToText(std::string_view file_bytes) {
  std::string text;
  bool run_on = true;  // the previous row was full
  for (const std::string& shown : CommentFileRows(file_bytes)) {
    const std::string_view row = TypedPartOfRow(shown);
    if (row.find_first_not_of(' ') == std::string_view::npos) {
      run_on = false;
      continue;
    }
    if (!run_on) text += ' ';
    for (const char c : row) AppendUtf8(text, PcCodeToUnicode(static_cast<uint8_t>(c)));
    run_on = row.size() == shown.size();
  }
  return NormalComment(text);
}

std::string CommentTextToRows(std::string_view text) {
  const std::string normal = NormalComment(text);
  std::string codes;
  for (size_t i = 0; i < normal.size();) {
    const int code = UnicodeToPcCode(NextUtf8(normal, i));
    codes += static_cast<char>(code > 0 ? code : '?');
  }
  return CommentRowsFor(codes);
}

}  // namespace gambitry::pgn
