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
  // A row's trailing asterisks read as its filler, so a row never ends in a
  // typed "*": the last row is filled up with blanks instead, and asterisks
  // that would end a full row start the next one, the row filled up with
  // blanks (which read back as one blank before them).
  const auto width = static_cast<size_t>(kCommentRowWidth);
  std::string rows;
  for (size_t at = 0; at < codes.size();) {
    std::string row = codes.substr(at, width);
    size_t take = row.size();
    if (row.back() == kCommentFiller) {
      if (at + row.size() < codes.size() || row.size() == width) {
        const size_t run = row.find_last_not_of(kCommentFiller);
        take = run == std::string::npos ? width - 1 : run + 1;
        row.resize(take);
      }
      row.resize(width, ' ');
    }
    rows += row;
    at += take;
  }
  return CommentRowsFor(rows);
}

}  // namespace gambitry::pgn
