// SPDX-License-Identifier: GPL-3.0-or-later
// The plain data of the domain: cell codes, square numbers, node and line
// records. Shared by every library; no behaviour beyond tiny accessors.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gambitry {

// A cell code: exactly two ASCII characters, colour then kind ("WP", "BB",
// "MT" empty, "KO" border). Also the on-disk form in node records and start
// boards, so it is a data format, not only an in-memory encoding.
struct Code {
  std::array<char, 2> c{'M', 'T'};

  constexpr Code() = default;
  constexpr Code(char a, char b) : c{a, b} {}
  // From a two-character literal such as "WP".
  constexpr Code(const char (&s)[3]) : c{s[0], s[1]} {}  // NOLINT(google-explicit-constructor)

  // First two characters of text, blank-padded when shorter.
  static Code FromText(std::string_view text) {
    return Code(text.size() > 0 ? text[0] : ' ', text.size() > 1 ? text[1] : ' ');
  }

  constexpr char Colour() const { return c[0]; }
  // The last non-blank character.
  constexpr char Kind() const { return c[1] != ' ' ? c[1] : c[0]; }
  constexpr bool IsWhite() const { return c[0] == 'W'; }
  constexpr bool IsBlack() const { return c[0] == 'B'; }
  std::string Str() const { return std::string(c.data(), 2); }

  friend constexpr bool operator==(const Code& a, const Code& b) { return a.c == b.c; }
};

inline constexpr Code kEmpty{"MT"};
inline constexpr Code kBorder{"KO"};

// True for the twelve piece codes, false for "MT", "KO" and anything else.
constexpr bool IsPieceCode(Code code) {
  if (code.c[0] != 'W' && code.c[0] != 'B') return false;
  switch (code.c[1]) {
    case 'P':
    case 'R':
    case 'N':
    case 'B':
    case 'Q':
    case 'K': return true;
    default: return false;
  }
}

// Square number 10 * rank + file; a1 = 11, h8 = 88; border cells hold "KO".
using Square = int16_t;
constexpr int16_t RankOf(int s) {
  return static_cast<int16_t>(s / 10);
}
constexpr int16_t FileOf(int s) {
  return static_cast<int16_t>(s % 10);
}
constexpr Square SquareAt(int rank, int file) {
  return static_cast<Square>(10 * rank + file);
}

// A square of the 8 x 8 playing area: 11..88 with file 1..8; border cells
// (file 0 or 9) and anything off the array are not.
constexpr bool IsPlayingSquare(int square) {
  return square >= 11 && square <= 88 && FileOf(square) >= 1 && FileOf(square) <= 8;
}

// The same squares in the 0..63 numbering of standard chess programs:
// a1 = 0, b1 = 1, ..., h8 = 63 (8 * rank + file, both counted from 0).
constexpr int Index64(int square) {
  return (RankOf(square) - 1) * 8 + FileOf(square) - 1;
}
constexpr Square SquareOf64(int index) {
  return SquareAt(index / 8 + 1, index % 8 + 1);
}

// The one spelling of square names: "e4" for square 45 (PGN, FEN, UCI),
// "E4" as the line listing and the analysis screen write it.
inline std::string SquareName(int square) {
  return std::string{static_cast<char>('a' + FileOf(square) - 1), static_cast<char>('0' + RankOf(square))};
}
// The listing writes the rank's digits as a number, so a damaged record's
// square still reads as what it holds.
inline std::string ListingSquare(int square) {
  return static_cast<char>('A' + FileOf(square) - 1) + std::to_string(RankOf(square));
}

// The one spelling of a move in the listing's notation: "E2-E4", a capture
// alike ("E4-D5"), castling as the king's move ("E1-G1"), en passant as the
// pawn's ("E5-D6"), a promotion by its squares, followed by the piece's
// letter when one is given ("E7-E8", "E7-E8Q"). The printed listing spaces
// Black's moves: between " - " gives "E7 - E5".
inline std::string ListingMove(int from, int to, char promotion = 0, std::string_view between = "-") {
  std::string text = ListingSquare(from);
  text += between;
  text += ListingSquare(to);
  if (promotion != 0) text += promotion;
  return text;
}

// The move number as PGN writes it, a word of its own: "12." before
// White's twelfth move, "12..." before Black's.
inline std::string MoveNumberText(int number, bool white) {
  std::string text = std::to_string(number);
  text += white ? "." : "...";
  return text;
}
// The same as the program's texts put it before a move: "12. ", "12... ".
inline std::string MoveNumberPrefix(int number, bool white) {
  return MoveNumberText(number, white) + ' ';
}
// 45 for 'e', '4'; 0 when the characters name no square.
constexpr Square ParseSquareName(char file, char rank) {
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 0;
  return SquareAt(rank - '0', file - 'a' + 1);
}

// A move typed from square to square, either case, with "-" or "x" between
// them if liked: "g1f3", "G1-F3", "e7xd8", "e7e8q", "e7e8=Q". True with
// both squares and the promotion letter in upper case (0 for none).
constexpr bool ParseSquareMove(std::string_view text, Square& from, Square& to, char& promotion) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (text.size() < 4) return false;
  from = ParseSquareName(lower(text[0]), text[1]);
  size_t at = 2;
  if (text[at] == '-' || text[at] == 'x' || text[at] == 'X') ++at;
  if (text.size() < at + 2) return false;
  to = ParseSquareName(lower(text[at]), text[at + 1]);
  at += 2;
  const bool equals = at < text.size() && text[at] == '=';
  if (equals) ++at;
  promotion = 0;
  if (equals && at == text.size()) return false;
  if (at + 1 == text.size()) {
    const char piece = static_cast<char>(lower(text[at]) - 'a' + 'A');
    if (piece != 'Q' && piece != 'R' && piece != 'B' && piece != 'N') return false;
    promotion = piece;
  } else if (at != text.size()) {
    return false;
  }
  return from != 0 && to != 0;
}

using BoardCells = std::array<Code, 100>;

// The node table's two answers that name no move: NoNode, the index of
// record 1000, ends a line's links ("no next move", "no current move");
// kNodeNotFound, past the table, is what a search finds when nothing
// matches.
inline constexpr int16_t NoNode = 1000;
inline constexpr int16_t kNodeNotFound = 1001;
inline constexpr int kNodeCount = 1001;  // records 0..1000

// One move of the record; 16 bytes on disk, field by field, little-endian.
struct NodeRecord {
  int16_t NodeNum = 0;   // ply number from line 0's start, 0 in a free record
  int16_t LineNum = -1;  // 0..99; -1 marks a free record
  int16_t FromSquare = 0;
  int16_t ToSquare = 0;
  Code Material{"MT"};         // what the move captured; "MT" for nothing
  Code Special{"RM"};          // "RM", "EP", "CK", "CQ" or "P" + piece letter
  int16_t NextIndex = NoNode;  // next move of the same line; NoNode when last
  int16_t PrevIndex = -1;      // previous move, or the branch move for a line's first move

  friend bool operator==(const NodeRecord&, const NodeRecord&) = default;
};
static_assert(sizeof(NodeRecord) == 16, "NodeRecord is the 16-byte disk record");

// The letter of the piece a recorded promotion makes ('Q', 'R', 'B', 'N'),
// 0 for any other move.
constexpr char PromotionLetter(const NodeRecord& node) {
  return node.Special.c[0] == 'P' ? node.Special.c[1] : '\0';
}

struct LineRecord {
  int16_t InUse = 0;           // -1 when the line exists
  int16_t BranchNodeNum = -1;  // NodeNum of the branch move; -1 for line 0
  int16_t ParentLine = -1;     // line of the branch move; -1 for line 0

  friend bool operator==(const LineRecord&, const LineRecord&) = default;
};

inline constexpr int kLineCount = 100;  // lines 0..99
inline constexpr int kMaxDestinations = 28;

// Flags are 16-bit, -1 true and 0 false; any non-zero value counts as true.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;
constexpr int16_t Flag(bool b) {
  return b ? kTrue : kFalse;
}

}  // namespace gambitry
