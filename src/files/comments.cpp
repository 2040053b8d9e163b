// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/comments.h"

#include <charconv>

#include "text/text.h"

namespace gambitry {
namespace {

std::string Padded(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

std::string CommentDirectory(std::string_view game_name) {
  const std::string name = Trim(game_name);
  return name.substr(0, name.find('.'));
}

std::string CommentFileName(std::string_view game_name, int line, int node_num) {
  return CommentDirectory(game_name) + "\\TXT" + Padded(line, 2) + Padded(node_num, 3) + ".DAT";
}

std::string UnwrittenCommentRow(int k, int n) {
  return k <= n ? std::string(kUnwrittenCommentRow) : std::string(kCommentRowWidth, ' ');
}

std::string ShownCommentRow(std::string_view row) {
  std::string shown(row);
  for (char& c : shown) {
    if (c == '\0') c = kCommentFiller;
  }
  return shown;
}

std::vector<std::string> CommentFileRows(std::string_view file_bytes) {
  std::vector<std::string> rows;
  const size_t width = kCommentRowWidth;
  for (size_t start = 0; start + width <= file_bytes.size(); start += width)
    rows.push_back(ShownCommentRow(file_bytes.substr(start, width)));
  return rows;
}

std::string_view TypedPartOfRow(std::string_view row) {
  const size_t end = row.find_last_not_of(kCommentFiller);
  return end == std::string_view::npos ? std::string_view{} : row.substr(0, end + 1);
}

std::string CommentRowsFor(std::string_view pc_text) {
  std::string rows(pc_text);
  const size_t rest = rows.size() % kCommentRowWidth;
  if (rest != 0) rows.append(kCommentRowWidth - rest, kCommentFiller);
  return rows;
}

bool ParseNagCommand(std::string_view text, std::vector<int>& numbers) {
  const size_t open = text.find("[%nag");
  if (open == std::string_view::npos) return false;
  const size_t close = text.find(']', open);
  if (close == std::string_view::npos) return false;
  std::string_view body = text.substr(open + 5, close - open - 5);
  numbers.clear();
  while (!body.empty()) {
    const size_t skip = body.find_first_not_of(" \t\r\n$");
    if (skip == std::string_view::npos) break;
    body.remove_prefix(skip);
    int n = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), n);
    if (ec != std::errc{} || n < 0) return false;
    numbers.push_back(n);
    body.remove_prefix(static_cast<size_t>(end - body.data()));
  }
  return numbers.size() >= 3;
}

}  // namespace gambitry
