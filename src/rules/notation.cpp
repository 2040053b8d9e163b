// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/notation.h"

#include <cctype>

namespace gambitry::chess {
namespace {

// Turns moves into SAN or UCI text and back. The readers never build a move from the text: they
// reduce it to criteria and look for a match among the position's legal moves, so an accepted move
// brings its own capture, castle and en passant flags. An empty string means success; after any
// other result the move in out must not be used, since an ambiguous SAN text has already written
// to it.
constexpr char kKindLetters[] = " PNBRQK";

// Upper case only, because a lower-case b at the start of a SAN move is a file.
Kind KindOfLetter(char c) {
  switch (c) {
    case 'P': return kPawn;
    case 'N': return kKnight;
    case 'B': return kBishop;
    case 'R': return kRook;
    case 'Q': return kQueen;
    case 'K': return kKing;
    default: return kNoKind;
  }
}

std::string Name(int square) {
  return SquareName(SquareOf64(square));
}

int ParseSquare(char file, char rank) {
  const Square s = ParseSquareName(file, rank);
  return s == 0 ? kNoSquare : Index64(s);
}

// Loops because suffixes can be stacked in any order, as in "exd6e.p.+!".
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

std::string ToSan(const Position& pos, const Move& move) {
  std::string san;
  const Piece piece = pos.At(move.from);
  if (move.IsCastle()) {
    san = move.to > move.from ? "O-O" : "O-O-O";
  } else if (KindOf(piece) == kPawn) {
    if (move.IsCapture()) {
      // A pawn capture names the file it starts from, so e5 takes d6 gives "exd6".
      san += static_cast<char>('a' + move.from % 8);
      san += 'x';
    }
    san += Name(move.to);
    if (move.promotion != kNoKind) {
      san += '=';
      san += kKindLetters[move.promotion];
    }
  } else {
    san += kKindLetters[KindOf(piece)];
    bool rivals = false;
    bool same_file = false;
    bool same_rank = false;
    MoveList moves;
    // Legal moves, not pseudo-legal ones: a pinned piece that could otherwise reach the square is
    // no rival and adds no letter.
    pos.LegalMoves(moves);
    for (const Move& m : moves) {
      if (m.to != move.to || m.from == move.from || pos.At(m.from) != piece) continue;
      rivals = true;
      same_file = same_file || m.from % 8 == move.from % 8;
      same_rank = same_rank || m.from / 8 == move.from / 8;
    }
    const std::string from = Name(move.from);
    if (rivals) {
      // The file is preferred, then the rank, then both. Knights on b1 and f3 give "Nbd2"; rooks
      // on a1 and a5 give "R1a3".
      if (!same_file) {
        san += from[0];
      } else if (!same_rank) {
        san += from[1];
      } else {
        san += from;
      }
    }
    if (move.IsCapture()) san += 'x';
    san += Name(move.to);
  }
  const Position after = pos.Play(move);
  // After Play the opponent is to move, so InCheck and IsCheckmate speak of the side that was just
  // moved against.
  if (after.InCheck()) san += after.IsCheckmate() ? '#' : '+';
  return san;
}

std::string FromSan(const Position& pos, std::string_view text, Move& out) {
  MoveList moves;
  pos.LegalMoves(moves);
  return FromSan(pos, moves, text, out);
}

std::string FromSan(const Position& pos, const MoveList& moves, std::string_view text, Move& out) {
  std::string_view s = StripSuffixes(text);
  if (s == "O-O" || s == "0-0" || s == "O-O-O" || s == "0-0-0") {
    // The three-character spellings are the short side; there the king's destination number is
    // above its start.
    const bool king_side = s.size() == 3;
    for (const Move& m : moves) {
      if (m.IsCastle() && (m.to > m.from) == king_side) {
        out = m;
        return "";
      }
    }
    return "is not a legal move here";
  }
  Kind piece = kPawn;
  if (!s.empty() && KindOfLetter(s.front()) != kNoKind) {
    piece = KindOfLetter(s.front());
    s.remove_prefix(1);
  }
  Kind promotion = kNoKind;
  if (s.size() >= 2) {
    const Kind last = KindOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(s.back()))));
    const char before = s[s.size() - 2];
    // A letter counts as a promotion only after "=" or an end rank, so "e8=Q", "e8Q" and "e8q" all
    // reduce to "e8". King and pawn are refused as promotion pieces.
    if (last != kNoKind && last != kKing && last != kPawn &&
        (before == '=' || before == '1' || before == '8')) {
      promotion = last;
      s.remove_suffix(before == '=' ? 2 : 1);
    }
  }
  std::string squares;
  for (const char c : s) {
    if (c == 'x' || c == ':' || c == '-') continue;
    squares += c;
  }
  // Two characters are the destination; up to two more before it name the start, so "g1f3" from
  // "Ng1f3" is the longest form.
  if (squares.size() < 2 || squares.size() > 4) return "is not a move";
  const int to = ParseSquare(squares[squares.size() - 2], squares[squares.size() - 1]);
  if (to == kNoSquare) return "is not a move";
  int from_file = -1;
  int from_rank = -1;
  for (size_t i = 0; i + 2 < squares.size(); ++i) {
    const char c = squares[i];
    // The start's file must come before its rank and each may appear once: "1gf3" is rejected.
    if (c >= 'a' && c <= 'h' && from_file < 0 && from_rank < 0) {
      from_file = c - 'a';
    } else if (c >= '1' && c <= '8' && from_rank < 0) {
      from_rank = c - '1';
    } else {
      return "is not a move";
    }
  }
  int found = 0;
  bool needs_promotion = false;
  for (const Move& m : moves) {
    if (m.to != to || KindOf(pos.At(m.from)) != piece) continue;
    if (from_file >= 0 && m.from % 8 != from_file) continue;
    if (from_rank >= 0 && m.from / 8 != from_rank) continue;
    if (m.promotion != promotion) {
      // Remembers that the move would fit with a promotion piece, so that a bare "e8" gets the
      // more precise message.
      needs_promotion = needs_promotion || (promotion == kNoKind && m.promotion != kNoKind);
      continue;
    }
    ++found;
    out = m;
  }
  if (found == 1) return "";
  if (found > 1) return "is ambiguous here";
  return needs_promotion ? "needs a promotion piece" : "is not a legal move here";
}

// Castling needs no case of its own, as its Move holds the king's start and destination.
std::string ToUci(const Move& move) {
  std::string uci = Name(move.from) + Name(move.to);
  if (move.promotion != kNoKind) {
    uci += static_cast<char>(std::tolower(static_cast<unsigned char>(kKindLetters[move.promotion])));
  }
  return uci;
}

std::string FromUci(const Position& pos, std::string_view text, Move& out) {
  if (text.size() != 4 && text.size() != 5) return "is not a move";
  const int from = ParseSquare(text[0], text[1]);
  const int to = ParseSquare(text[2], text[3]);
  Kind promotion = kNoKind;
  if (text.size() == 5) {
    // Either case is accepted for the fifth letter.
    promotion = KindOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(text[4]))));
    if (promotion == kNoKind || promotion == kPawn || promotion == kKing) return "is not a move";
  }
  if (from == kNoSquare || to == kNoSquare) return "is not a move";
  MoveList moves;
  pos.LegalMoves(moves);
  for (const Move& m : moves) {
    // The promotion must match too, so "e7e8" without a piece does not find a promoting move.
    if (m.from == from && m.to == to && m.promotion == promotion) {
      out = m;
      return "";
    }
  }
  return "is not a legal move here";
}

}  // namespace gambitry::chess
