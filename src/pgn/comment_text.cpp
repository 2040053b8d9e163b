#include "pgn/comment_text.h"

namespace gambitry::pgn {
namespace {

bool IsFiller(char c) {
  return c == '*' || c == '\0';
}

}  // namespace

std::string NormalComment(std::string_view text) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    char c = static_cast<char>(u);
    if (u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v') {
      c = ' ';
    } else if (u >= 0x80) {
      // One "?" per UTF-8 character: skip its continuation bytes.
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
      c = '?';
    } else if (u < 32 || u == 127) {
      c = ' ';
    }
    if (c == ' ') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string CommentRowsToText(std::string_view file_bytes) {
  std::string text;
  bool run_on = true;  // the previous row was full
  for (size_t start = 0; start + kCommentRow <= file_bytes.size(); start += kCommentRow) {
    std::string row(file_bytes.substr(start, kCommentRow));
    for (char& c : row) {
      const auto u = static_cast<unsigned char>(c);
      if (u != 0 && (u < 32 || u == 127)) c = ' ';
      if (u >= 0x80) c = '?';
    }
    size_t end = row.size();
    while (end > 0 && IsFiller(row[end - 1])) --end;
    const bool full = end == row.size();
    row.resize(end);
    if (row.find_first_not_of(' ') == std::string::npos) {
      run_on = false;
      continue;
    }
    for (char& c : row) {
      if (c == '\0') c = ' ';
    }
    if (!run_on) text += ' ';
    text += row;
    run_on = full;
  }
  return NormalComment(text);
}

std::string CommentTextToRows(std::string_view text) {
  std::string rows = NormalComment(text);
  if (rows.empty()) return rows;
  const size_t rest = rows.size() % kCommentRow;
  if (rest != 0) rows.append(kCommentRow - rest, '*');
  return rows;
}

}  // namespace gambitry::pgn
