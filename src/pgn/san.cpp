// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/san.h"

#include <cctype>

namespace gambitry::pgn {
namespace {

bool IsPieceLetter(char c) {
  return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N';
}

char FileLetter(Square s) {
  return SquareName(s)[0];
}
char RankDigit(Square s) {
  return SquareName(s)[1];
}

std::string_view StripSuffixes(std::string_view s) {
  for (;;) {
    if (s.size() >= 4 && s.substr(s.size() - 4) == "e.p.") {
      s.remove_suffix(4);
    } else if (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?')) {
      s.remove_suffix(1);
    } else {
      return s;
    }
  }
}

}  // namespace

std::string MoveToSan(const ChessPosition& pos, const ChessMove& move) {
  std::string san;
  const Code piece = pos.Board[move.From];
  const bool capture = move.Captured != kEmpty;
  if (move.Special == Code{"CK"}) {
    san = "O-O";
  } else if (move.Special == Code{"CQ"}) {
    san = "O-O-O";
  } else if (piece.Kind() == 'P') {
    if (capture) {
      san += FileLetter(move.From);
      san += 'x';
    }
    san += SquareName(move.To);
    if (move.Promotion() != '\0') {
      san += '=';
      san += move.Promotion();
    }
  } else {
    san += piece.Kind();
    bool rivals = false;
    bool same_file = false;
    bool same_rank = false;
    for (const ChessMove& m : LegalMoves(pos)) {
      if (m.To != move.To || m.From == move.From || pos.Board[m.From] != piece) continue;
      rivals = true;
      same_file = same_file || FileOf(m.From) == FileOf(move.From);
      same_rank = same_rank || RankOf(m.From) == RankOf(move.From);
    }
    if (rivals) {
      if (!same_file) {
        san += FileLetter(move.From);
      } else if (!same_rank) {
        san += RankDigit(move.From);
      } else {
        san += FileLetter(move.From);
        san += RankDigit(move.From);
      }
    }
    if (capture) san += 'x';
    san += SquareName(move.To);
  }
  const ChessPosition after = AfterMove(pos, move);
  if (InCheck(after)) san += LegalMoves(after).empty() ? '#' : '+';
  return san;
}

std::string ParseSan(const ChessPosition& pos, std::string_view text, ChessMove& out) {
  std::string_view s = StripSuffixes(text);
  // "--" (and "Z0" of some programs) passes the move to the other side.
  if (s == "--" || s == "Z0") return "is a null move, which the record cannot hold";
  if (s == "O-O" || s == "0-0" || s == "O-O-O" || s == "0-0-0") {
    const Code wanted = s.size() == 3 ? Code{"CK"} : Code{"CQ"};
    for (const ChessMove& m : LegalMoves(pos)) {
      if (m.Special == wanted) {
        out = m;
        return "";
      }
    }
    return "is not a legal move here";
  }
  char piece = 'P';
  if (!s.empty() && (IsPieceLetter(s.front()) || s.front() == 'P')) {
    piece = s.front();
    s.remove_prefix(1);
  }
  char promotion = '\0';
  if (s.size() >= 2) {
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    const char before = s[s.size() - 2];
    if (IsPieceLetter(last) && last != 'K' && (before == '=' || before == '1' || before == '8')) {
      promotion = last;
      s.remove_suffix(before == '=' ? 2 : 1);
    }
  }
  std::string squares;
  for (const char c : s) {
    if (c == 'x' || c == ':' || c == '-') continue;
    squares += c;
  }
  if (squares.size() < 2 || squares.size() > 4) return "is not a move";
  const Square to = ParseSquareName(squares[squares.size() - 2], squares[squares.size() - 1]);
  if (to == 0) return "is not a move";
  int from_file = 0;
  int from_rank = 0;
  for (size_t i = 0; i + 2 < squares.size(); ++i) {
    const char c = squares[i];
    if (c >= 'a' && c <= 'h' && from_file == 0 && from_rank == 0) {
      from_file = c - 'a' + 1;
    } else if (c >= '1' && c <= '8' && from_rank == 0) {
      from_rank = c - '0';
    } else {
      return "is not a move";
    }
  }
  int found = 0;
  bool needs_promotion = false;
  for (const ChessMove& m : LegalMoves(pos)) {
    if (m.To != to || pos.Board[m.From].Kind() != piece) continue;
    if (from_file != 0 && FileOf(m.From) != from_file) continue;
    if (from_rank != 0 && RankOf(m.From) != from_rank) continue;
    if (m.Promotion() != promotion) {
      needs_promotion = needs_promotion || (promotion == '\0' && m.Promotion() != '\0');
      continue;
    }
    ++found;
    out = m;
  }
  if (found == 1) return "";
  if (found > 1) return "is ambiguous here";
  return needs_promotion ? "needs a promotion piece" : "is not a legal move here";
}

}  // namespace gambitry::pgn
