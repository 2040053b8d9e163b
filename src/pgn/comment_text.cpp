// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/comment_text.h"

#include "charset/pc_charset.h"

namespace gambitry::pgn {
namespace {

bool IsFiller(char c) {
  return c == '*' || c == '\0';
}

}  // namespace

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
  for (size_t start = 0; start + kCommentRow <= file_bytes.size(); start += kCommentRow) {
    std::string_view row = file_bytes.substr(start, kCommentRow);
    size_t end = row.size();
    while (end > 0 && IsFiller(row[end - 1])) --end;
    const bool full = end == row.size();
    row = row.substr(0, end);
    if (row.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) {
      run_on = false;
      continue;
    }
    if (!run_on) text += ' ';
    for (const char c : row) AppendUtf8(text, c == '\0' ? U' ' : PcCodeToUnicode(static_cast<uint8_t>(c)));
    run_on = full;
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
  std::string rows;
  for (size_t at = 0; at < codes.size();) {
    std::string row = codes.substr(at, kCommentRow);
    size_t take = row.size();
    if (row.back() == '*') {
      if (at + row.size() < codes.size() || row.size() == kCommentRow) {
        const size_t run = row.find_last_not_of('*');
        take = run == std::string::npos ? kCommentRow - 1 : run + 1;
        row.resize(take);
      }
      row.resize(kCommentRow, ' ');
    }
    rows += row;
    at += take;
  }
  const size_t rest = rows.size() % kCommentRow;
  if (rest != 0) rows.append(kCommentRow - rest, '*');
  return rows;
}

}  // namespace gambitry::pgn
