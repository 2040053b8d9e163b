// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/san.h"

#include "rules/notation.h"

namespace gambitry::pgn {

// Turns moves into SAN and back through the chess rules library: the position becomes a
// chess::Position, whose legal moves are matched or whose parser is asked, and MoveOf translates
// the result to a ChessMove.
std::string MoveToSan(const ChessPosition& pos, const ChessMove& move) {
  const chess::Position model = ModelOf(pos);
  chess::MoveList legal;
  model.LegalMoves(legal);
  for (const chess::Move& m : legal) {
    if (MoveOf(pos, m) == move) return chess::ToSan(model, m);
  }
  return {};
}

std::string ParseSan(const ChessPosition& pos, std::string_view text, ChessMove& out) {
  // "--" (and "Z0" of some programs) passes the move to the other side.
  std::string_view s = text;
  while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?'))
    s.remove_suffix(1);
  if (s == "--" || s == "Z0") return "is a null move, which the record cannot hold";
  chess::Move m;
  // FromSan gets text with its suffixes; s serves the null-move test alone. On failure out stays
  // untouched.
  if (std::string why = chess::FromSan(ModelOf(pos), text, m); !why.empty()) return why;
  out = MoveOf(pos, m);
  return "";
}

}  // namespace gambitry::pgn
