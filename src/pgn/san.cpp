// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/san.h"

#include "rules/notation.h"

namespace gambitry::pgn {

std::string ParseSan(const chess::Position& pos, std::string_view text, chess::Move& out) {
  // "--" (and "Z0" of some programs) passes the move to the other side.
  std::string_view s = text;
  while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?'))
    s.remove_suffix(1);
  if (s == "--" || s == "Z0") return "is a null move, which the record cannot hold";
  return chess::FromSan(pos, text, out);
}

}  // namespace gambitry::pgn
