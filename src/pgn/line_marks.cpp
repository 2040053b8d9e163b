// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/line_marks.h"

#include <charconv>

namespace gambitry::pgn {
namespace {

// A whole decimal number, 0..9999; -1 otherwise.
int NumberOf(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Four digits at most, which keeps the value within 9999 and far from overflow.
  if (text.empty() || text.size() > 4) return -1;
  int n = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text has to be used up, so "12a" is refused, not read as 12.
  if (ec != std::errc{} || end != text.data() + text.size()) return -1;
  return n;
}

}  // namespace

std::string LineMark(int line) {
  return "[%line " + std::to_string(line) + "]";
}
std::string LineStartMark(int line) {
  return "[%linestart " + std::to_string(line) + "]";
}

CommentCommands ReadCommentCommands(std::string_view comment) {
  CommentCommands result;
  // Points to where plain text is going: the main text until a [%linestart N] turns it to that
  // line's own text.
  std::string* text = &result.Text;
  size_t i = 0;
  while (i < comment.size()) {
    const size_t open = comment.find("[%", i);
    const size_t close = open == std::string_view::npos ? open : comment.find(']', open);
    // With no further command, or one that lacks its "]", the rest is kept as text.
    if (close == std::string_view::npos) {
      *text += comment.substr(i);
      break;
    }
    *text += comment.substr(i, open - i);
    // A reader may have wrapped the command: any run of blanks or line ends
    // counts as one blank.
    std::string body;
    for (const char c : comment.substr(open + 2, close - open - 2)) {
      const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
      if (!blank) {
        body += c;
      } else if (!body.empty() && body.back() != ' ') {
        body += ' ';
      }
    }
    const size_t blank = body.find(' ');
    const std::string_view name = std::string_view(body).substr(0, blank);
    // Without a blank there are no arguments, and NumberOf gives -1, so a bare "[%line]" is
    // dropped.
    const std::string_view args =
        blank == std::string::npos ? std::string_view{} : std::string_view(body).substr(blank);
    const int n = NumberOf(args);
    // The first valid [%line N] wins; later ones are dropped.
    if (name == "line" && n >= 0 && result.Line < 0) {
      result.Line = n;
    } else if (name == "linestart" && n >= 0) {
      result.LineStarts.emplace_back(n, std::string{});
      // Set anew after every emplace_back, since growing the vector may move the strings and leave
      // the old pointer dangling.
      text = &result.LineStarts.back().second;
    }
    i = close + 1;
  }
  return result;
}

}  // namespace gambitry::pgn
