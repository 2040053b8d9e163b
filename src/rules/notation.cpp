// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/notation.h"

#include <cctype>
#include <vector>

namespace gambitry::chess {
namespace {

std::string Name(int square) {
  return SquareName(SquareOf64(square));
}

// ParseSquareName answers 0 for a bad name, which no cell square uses. Index 0 is a1, so failure
// needs the separate value kNoSquare.
int ParseSquare(char file, char rank) {
  const Square s = ParseSquareName(file, rank);
  return s == 0 ? kNoSquare : Index64(s);
}

// Loops because suffixes can be stacked: "exd6e.p.+" loses the "+" first, then "e.p.", and leaves
// "exd6".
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

// The move must be legal in pos, the position before it, since the capture, the rivals and the
// check sign are all worked out from there.
std::string ToSan(const Position& pos, const Move& move) {
  std::string san;
  const Piece piece = pos.At(move.from);
  if (move.IsCastle()) {
    san = move.to > move.from ? "O-O" : "O-O-O";
  } else if (KindOf(piece) == kPawn) {
    if (move.IsCapture()) {
      // A pawn capture names its file of origin, and that is enough: two pawns on one file cannot
      // take on the same square. So pawns skip the search for rivals.
      san += static_cast<char>('a' + move.from % 8);
      san += 'x';
    }
    san += Name(move.to);
    if (move.promotion != kNoKind) {
      san += '=';
      san += KindLetter(move.promotion);
    }
  } else {
    san += KindLetter(KindOf(piece));
    bool rivals = false;
    bool same_file = false;
    bool same_rank = false;
    MoveList moves;
    // Rivals come from the legal moves, so a pinned piece that could not really go there adds
    // nothing to the text.
    pos.LegalMoves(moves);
    for (const Move& m : moves) {
      if (m.to != move.to || m.from == move.from || pos.At(m.from) != piece) continue;
      rivals = true;
      same_file = same_file || m.from % 8 == move.from % 8;
      same_rank = same_rank || m.from / 8 == move.from / 8;
    }
    const std::string from = Name(move.from);
    // The file is preferred, then the rank, then both. Rooks on a1 and h1 going to d1 give "Rad1";
    // on a1 and a5 going to a3 they share the file, so "R1a3". Knights on b1 and f3 share neither,
    // yet d2 still needs "Nbd2", which is why rivals is kept apart from the other two flags.
    if (rivals) {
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
  // After Play the opponent is to move, so the check asked about is the one this move gives.
  if (after.InCheck()) san += after.IsCheckmate() ? '#' : '+';
  return san;
}

std::string FromSan(const Position& pos, std::string_view text, Move& out) {
  MoveList moves;
  pos.LegalMoves(moves);
  return FromSan(pos, moves, text, out);
}

namespace {

// What a SAN text says of its move: the piece, the target, whatever it
// gives of the origin, the promotion piece; castling as the king's side.
struct SanParts {
  bool Castle = false;
  bool KingSide = false;
  // A pawn unless a piece letter says otherwise, as SAN writes none for pawns. Below, -1 means the
  // text gave no file or rank.
  Kind Piece = kPawn;
  Kind Promotion = kNoKind;
  int To = kNoSquare;
  int FromFile = -1;
  int FromRank = -1;
};

// "" and the parts, or "is not a move".
std::string ParseSan(std::string_view text, SanParts& parts) {
  std::string_view s = StripSuffixes(text);
  if (s == "O-O" || s == "0-0" || s == "O-O-O" || s == "0-0-0") {
    parts.Castle = true;
    // Without suffixes the short form has three characters and the long one five.
    parts.KingSide = s.size() == 3;
    return "";
  }
  if (!s.empty() && KindOfLetter(s.front()) != kNoKind) {
    parts.Piece = KindOfLetter(s.front());
    s.remove_prefix(1);
  }
  if (s.size() >= 2) {
    const Kind last = KindOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(s.back()))));
    const char before = s[s.size() - 2];
    // The character before the letter must be "=" or a last rank, so "e8=Q", "e8Q" and "e8q" all
    // promote. King and pawn are refused as promotion pieces.
    if (last != kNoKind && last != kKing && last != kPawn &&
        (before == '=' || before == '1' || before == '8')) {
      parts.Promotion = last;
      s.remove_suffix(before == '=' ? 2 : 1);
    }
  }
  std::string squares;
  for (const char c : s) {
    // Separators are dropped unchecked: "exd5" and "ed5" read alike, and a capture sign on a quiet
    // move is not refused.
    if (c == 'x' || c == ':' || c == '-') continue;
    squares += c;
  }
  // Two characters name the target and up to two more the origin.
  if (squares.size() < 2 || squares.size() > 4) return "is not a move";
  parts.To = ParseSquare(squares[squares.size() - 2], squares[squares.size() - 1]);
  if (parts.To == kNoSquare) return "is not a move";
  // The origin must be a file, a rank, or a file then a rank. "Ng1-f3" arrives as "g1f3": g sets
  // FromFile 6, 1 sets FromRank 0, and f3 is already in To.
  for (size_t i = 0; i + 2 < squares.size(); ++i) {
    const char c = squares[i];
    if (c >= 'a' && c <= 'h' && parts.FromFile < 0 && parts.FromRank < 0) {
      parts.FromFile = c - 'a';
    } else if (c >= '1' && c <= '8' && parts.FromRank < 0) {
      parts.FromRank = c - '1';
    } else {
      return "is not a move";
    }
  }
  return "";
}

// The moves parts may mean, whatever their promotion piece.
std::vector<Move> MatchingMoves(const Position& pos, const MoveList& moves, const SanParts& parts) {
  // Promotion pieces are not compared here, so that FromSan can tell a missing piece from an
  // illegal move.
  std::vector<Move> found;
  for (const Move& m : moves) {
    if (parts.Castle) {
      if (m.IsCastle() && (m.to > m.from) == parts.KingSide) found.push_back(m);
      continue;
    }
    if (m.to != parts.To || KindOf(pos.At(m.from)) != parts.Piece) continue;
    if (parts.FromFile >= 0 && m.from % 8 != parts.FromFile) continue;
    if (parts.FromRank >= 0 && m.from / 8 != parts.FromRank) continue;
    found.push_back(m);
  }
  return found;
}

}  // namespace

// The list must hold the legal moves of pos. Trust out only when the result is "": with several
// matches it holds the last of them, with none it is untouched.
std::string FromSan(const Position& pos, const MoveList& moves, std::string_view text, Move& out) {
  SanParts parts;
  const std::string why = ParseSan(text, parts);
  if (!why.empty()) return why;
  int found = 0;
  bool needs_promotion = false;
  for (const Move& m : MatchingMoves(pos, moves, parts)) {
    if (!parts.Castle && m.promotion != parts.Promotion) {
      // For "e8" with a pawn on e7 every match is a promotion and none has kNoKind, so found stays
      // 0 and the answer asks for the piece.
      needs_promotion = needs_promotion || (parts.Promotion == kNoKind && m.promotion != kNoKind);
      continue;
    }
    ++found;
    out = m;
  }
  if (found == 1) return "";
  if (found > 1) return "is ambiguous here";
  return needs_promotion ? "needs a promotion piece" : "is not a legal move here";
}

std::vector<Move> SanMatches(const Position& pos, std::string_view text) {
  SanParts parts;
  if (!ParseSan(text, parts).empty()) return {};
  MoveList moves;
  pos.LegalMoves(moves);
  std::vector<Move> found = MatchingMoves(pos, moves, parts);
  // With no piece named, every promotion stays in: "e8" returns the queen, rook, bishop and knight
  // moves, where FromSan reports an error. Unreadable text and illegal moves both give an empty
  // list.
  if (parts.Promotion != kNoKind) {
    std::erase_if(found, [&parts](const Move& m) { return m.promotion != parts.Promotion; });
  }
  return found;
}

std::string ToUci(const Move& move) {
  // Castling needs no case of its own: it comes out as the king's two squares, such as "e1g1".
  std::string uci = Name(move.from) + Name(move.to);
  if (move.promotion != kNoKind) {
    uci += static_cast<char>(std::tolower(static_cast<unsigned char>(KindLetter(move.promotion))));
  }
  return uci;
}

std::string FromUci(const Position& pos, std::string_view text, Move& out) {
  if (text.size() != 4 && text.size() != 5) return "is not a move";
  const int from = ParseSquare(text[0], text[1]);
  const int to = ParseSquare(text[2], text[3]);
  Kind promotion = kNoKind;
  if (text.size() == 5) {
    promotion = KindOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(text[4]))));
    if (promotion == kNoKind || promotion == kPawn || promotion == kKing) return "is not a move";
  }
  if (from == kNoSquare || to == kNoSquare) return "is not a move";
  MoveList moves;
  pos.LegalMoves(moves);
  for (const Move& m : moves) {
    // The promotion must match exactly, so "e7e8" without a letter finds nothing for a promoting
    // pawn. Copying the listed move brings its capture, castling and en passant flags, which the
    // text does not carry; out changes only on success.
    if (m.from == from && m.to == to && m.promotion == promotion) {
      out = m;
      return "";
    }
  }
  return "is not a legal move here";
}

}  // namespace gambitry::chess
