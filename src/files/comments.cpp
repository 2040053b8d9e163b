// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/comments.h"

#include "platform/text.h"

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

}  // namespace gambitry
