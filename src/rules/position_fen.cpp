// SPDX-License-Identifier: GPL-3.0-or-later
// FEN in and out.
#include <algorithm>

#include "rules/position.h"

namespace gambitry::chess {
namespace {

char FenLetter(Piece p) {
  constexpr char kLetters[] = " PNBRQK";
  const char c = kLetters[KindOf(p)];
  return ColourOf(p) == kWhite ? c : static_cast<char>(c - 'A' + 'a');
}

Piece PieceOfLetter(char c) {
  const bool white = c >= 'A' && c <= 'Z';
  switch (white ? c : static_cast<char>(c - 'a' + 'A')) {
    case 'P': return MakePiece(white ? kWhite : kBlack, kPawn);
    case 'N': return MakePiece(white ? kWhite : kBlack, kKnight);
    case 'B': return MakePiece(white ? kWhite : kBlack, kBishop);
    case 'R': return MakePiece(white ? kWhite : kBlack, kRook);
    case 'Q': return MakePiece(white ? kWhite : kBlack, kQueen);
    case 'K': return MakePiece(white ? kWhite : kBlack, kKing);
    default: return kNoPiece;
  }
}

// Counters: digits only, no sign, at most nine of them (so that a clock
// too large for a record is refused as such, not as no number).
bool ReadCounter(std::string_view text, int& out) {
  if (text.empty() || text.size() > 9) return false;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

// Appended piece by piece: "'" + std::string&& trips GCC 12's -O3
// overlap warning (a false positive).
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

std::string ReadPlacement(std::string_view text, Position& pos) {
  int rank = 7;
  int file = 0;
  bool last_digit = false;
  for (const char c : text) {
    if (c == '/') {
      if (file != 8)
        return "placement: rank " + std::to_string(rank + 1) + " has " + std::to_string(file) +
               " squares, not 8";
      if (rank == 0) return "placement: more than 8 ranks";
      --rank;
      file = 0;
      last_digit = false;
      continue;
    }
    if (c >= '1' && c <= '8') {
      if (last_digit) return "placement: two digits in a row in rank " + std::to_string(rank + 1);
      file += c - '0';
      last_digit = true;
    } else {
      const Piece p = PieceOfLetter(c);
      if (p == kNoPiece) return "placement: " + Quoted(std::string_view(&c, 1)) + " is not a piece letter";
      if (file < 8) pos.Put(rank * 8 + file, p);
      ++file;
      last_digit = false;
    }
    if (file > 8) return "placement: rank " + std::to_string(rank + 1) + " has more than 8 squares";
  }
  if (rank != 0) return "placement: " + std::to_string(8 - rank) + " ranks, not 8";
  if (file != 8) return "placement: rank 1 has " + std::to_string(file) + " squares, not 8";
  return "";
}

// K, Q, k, q in any order, or the file letter of the rook (H, A, h, a as
// Shredder-FEN and X-FEN write them): standard chess castles only with the
// rooks of the corners.
std::string ReadCastling(std::string_view text, uint8_t& rights) {
  rights = 0;
  if (text == "-") return "";
  for (const char c : text) {
    const bool white = c >= 'A' && c <= 'Z';
    const char upper = white ? c : static_cast<char>(c - 'a' + 'A');
    const uint8_t king_side = white ? kWhiteKingSide : kBlackKingSide;
    const uint8_t queen_side = white ? kWhiteQueenSide : kBlackQueenSide;
    if (upper == 'K' || upper == 'H') {
      rights = static_cast<uint8_t>(rights | king_side);
    } else if (upper == 'Q' || upper == 'A') {
      rights = static_cast<uint8_t>(rights | queen_side);
    } else if (upper >= 'B' && upper <= 'G') {
      return "castling: " + Quoted(std::string_view(&c, 1)) +
             " names a rook off the corner, which standard chess does not castle with";
    } else {
      return "castling: " + Quoted(std::string_view(&c, 1)) + " is not one of K, Q, k, q";
    }
  }
  return "";
}

// The fields split by runs of blanks; false when there are more than six.
bool SplitFields(std::string_view fen, std::array<std::string_view, 6>& fields, size_t& count) {
  count = 0;
  size_t i = 0;
  while (i < fen.size()) {
    if (fen[i] == ' ' || fen[i] == '\t') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < fen.size() && fen[i] != ' ' && fen[i] != '\t') ++i;
    if (count == fields.size()) return false;
    fields[count++] = fen.substr(start, i - start);
  }
  return true;
}

}  // namespace

std::string Position::FromFen(std::string_view fen, Position& out) {
  std::array<std::string_view, 6> fields{};
  size_t count = 0;
  if (!SplitFields(fen, fields, count)) return "FEN has more than six fields";
  // The two clocks may be left out, so four fields are enough.
  if (count < 4) {
    std::string why = "FEN has ";
    why += std::to_string(count);
    why += count == 1 ? " field" : " fields";
    why += ", not four to six";
    return why;
  }
  // The clocks some writers leave out count from the start: 0 and move 1.
  if (count < 5) fields[4] = "0";
  if (count < 6) fields[5] = "1";
  Position pos;
  if (std::string e = ReadPlacement(fields[0], pos); !e.empty()) return e;
  if (fields[1] == "w") {
    pos.side_ = kWhite;
  } else if (fields[1] == "b") {
    pos.side_ = kBlack;
  } else {
    return "side to move: " + Quoted(fields[1]) + " is neither w nor b";
  }
  if (std::string e = ReadCastling(fields[2], pos.castling_); !e.empty()) return e;
  if (fields[3] != "-") {
    const std::string_view ep = fields[3];
    const Square sq = ep.size() == 2 ? ParseSquareName(ep[0], ep[1]) : Square{0};
    if (sq == 0) return "en passant: " + Quoted(ep) + " is not a square";
    const int wanted = pos.side_ == kWhite ? 6 : 3;
    if (RankOf(sq) != wanted) {
      return "en passant: " + Quoted(ep) + " is not on rank " + std::to_string(wanted) + " with " +
             (pos.side_ == kWhite ? "White" : "Black") + " to move";
    }
    pos.en_passant_ = static_cast<int8_t>(Index64(sq));
  }
  if (!ReadCounter(fields[4], pos.half_move_clock_)) {
    return "half-move clock: " + Quoted(fields[4]) + " is not a number";
  }
  if (!ReadCounter(fields[5], pos.move_number_)) {
    return "move number: " + Quoted(fields[5]) + " is not a number";
  }
  // Puzzle collections write 0 for a position without a history: move 1.
  pos.move_number_ = std::max(pos.move_number_, 1);
  out = pos;
  return "";
}

std::string Position::ToFen() const {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const Piece p = At(rank * 8 + file);
      if (p == kNoPiece) {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += FenLetter(p);
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (rank > 0) fen += '/';
  }
  fen += side_ == kWhite ? " w " : " b ";
  std::string castling;
  if ((castling_ & kWhiteKingSide) != 0) castling += 'K';
  if ((castling_ & kWhiteQueenSide) != 0) castling += 'Q';
  if ((castling_ & kBlackKingSide) != 0) castling += 'k';
  if ((castling_ & kBlackQueenSide) != 0) castling += 'q';
  fen += castling.empty() ? "-" : castling;
  fen += ' ';
  fen += en_passant_ == kNoSquare ? "-" : SquareName(SquareOf64(en_passant_));
  fen += ' ' + std::to_string(half_move_clock_) + ' ' + std::to_string(move_number_);
  return fen;
}

}  // namespace gambitry::chess
