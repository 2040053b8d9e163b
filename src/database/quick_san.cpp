// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/quick_san.h"

namespace gambitry::database {
namespace {

using chess::kBishop;
using chess::kKing;
using chess::kKnight;
using chess::kQueen;
using chess::kRook;

// Reads a SAN move mostly from its end: check marks go first, then promotion, target square,
// capture sign, origin rank and origin file, with the piece letter taken off the front on the way.
// Text left over means the form is not a plain one. No position is consulted, and out may be
// partly filled when the answer is false.
uint8_t PieceLetter(char c) {
  switch (c) {
    case 'N': return kKnight;
    case 'B': return kBishop;
    case 'R': return kRook;
    case 'Q': return kQueen;
    case 'K': return kKing;
    default: return chess::kNoKind;
  }
}

bool IsFile(char c) {
  return c >= 'a' && c <= 'h';
}
bool IsRank(char c) {
  return c >= '1' && c <= '8';
}

}  // namespace

bool ParsePlain(std::string_view s, San& out) {
  while (!s.empty() && (s.back() == '+' || s.back() == '#')) s.remove_suffix(1);
  if (s == "O-O" || s == "0-0" || s == "O-O-O" || s == "0-0-0") {
    out.Castle = true;
    out.KingSide = s.size() == 3;
    return true;
  }
  if (!s.empty() && PieceLetter(s.front()) != chess::kNoKind) {
    out.Kind = PieceLetter(s.front());
    s.remove_prefix(1);
  }
  if (s.size() >= 2 && PieceLetter(s.back()) != chess::kNoKind && s.back() != 'K') {
    out.Promotion = PieceLetter(s.back());
    s.remove_suffix(1);
    // The equals sign is optional: "e8=Q" and "e8Q" both leave "e8".
    if (!s.empty() && s.back() == '=') s.remove_suffix(1);
    if (s.empty() || (s.back() != '1' && s.back() != '8')) return false;
  }
  if (s.size() < 2 || !IsFile(s[s.size() - 2]) || !IsRank(s.back())) return false;
  // Squares count from a1 as 0, rank by rank: "e4" gives 3 * 8 + 4 = 28.
  out.To = (s.back() - '1') * 8 + (s[s.size() - 2] - 'a');
  s.remove_suffix(2);
  if (!s.empty() && s.back() == 'x') s.remove_suffix(1);
  // Read backwards, the rank comes before the file: "Nb1d2" has "b1" left here.
  if (!s.empty() && IsRank(s.back())) {
    out.FromRank = s.back() - '1';
    s.remove_suffix(1);
  }
  if (!s.empty() && IsFile(s.back())) {
    out.FromFile = s.back() - 'a';
    s.remove_suffix(1);
  }
  return s.empty();
}

}  // namespace gambitry::database
