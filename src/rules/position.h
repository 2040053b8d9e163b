// SPDX-License-Identifier: GPL-3.0-or-later
// Standard chess, whole: a position (placement, side to move, castling
// rights, en passant square, clocks), FEN in and out, the checks a set-up
// position must pass, legal moves, check, mate and stalemate, and playing a
// move. Squares are numbered 0..63 (a1 = 0, h8 = 63; see Index64 in
// state/types.h); rules/cell_moves.h translates to the board cells of the
// record. Moves are played by copy: Play returns a new position (it is a
// hundred bytes), so there is no undo to keep in step. Nothing here uses
// the heap except the texts of FEN and messages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/types.h"

namespace gambitry::chess {

enum Colour : uint8_t { kWhite = 0, kBlack = 1 };
constexpr Colour Other(Colour c) {
  return c == kWhite ? kBlack : kWhite;
}

// Kind in the low three bits, colour in bit 3; 0 is an empty square.
enum Kind : uint8_t { kNoKind = 0, kPawn = 1, kKnight = 2, kBishop = 3, kRook = 4, kQueen = 5, kKing = 6 };
using Piece = uint8_t;
inline constexpr Piece kNoPiece = 0;
constexpr Piece MakePiece(Colour c, Kind k) {
  return static_cast<Piece>(k | (c << 3));
}
constexpr Kind KindOf(Piece p) {
  return static_cast<Kind>(p & 7);
}
constexpr Colour ColourOf(Piece p) {
  return static_cast<Colour>(p >> 3);
}
// The letter of a kind as SAN and White's FEN write it ('P', 'N', 'B',
// 'R', 'Q', 'K'; ' ' for none), and back from the upper-case letter
// (kNoKind for any other character).
constexpr char KindLetter(Kind k) {
  return k <= kKing ? " PNBRQK"[k] : ' ';
}
constexpr Kind KindOfLetter(char c) {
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

// Castling rights, one bit each.
enum Castling : uint8_t {
  kWhiteKingSide = 1,
  kWhiteQueenSide = 2,
  kBlackKingSide = 4,
  kBlackQueenSide = 8,
};

inline constexpr int kNoSquare = -1;

// A move of standard chess on 0..63 squares. Flags say what the squares
// alone do not: en passant, castling, a double step; promotion names the
// piece made (kNoKind otherwise).
struct Move {
  int8_t from = 0;
  int8_t to = 0;
  Kind promotion = kNoKind;
  uint8_t flags = 0;

  static constexpr uint8_t kCapture = 1;
  static constexpr uint8_t kEnPassant = 2;
  static constexpr uint8_t kCastle = 4;
  static constexpr uint8_t kDoubleStep = 8;

  bool IsCapture() const { return (flags & kCapture) != 0; }
  bool IsEnPassant() const { return (flags & kEnPassant) != 0; }
  bool IsCastle() const { return (flags & kCastle) != 0; }
  friend bool operator==(const Move&, const Move&) = default;
};

// The most moves, legal or not, a side can have in a position Validate lets
// through: 16 men at most, each promoted piece in place of a missing pawn,
// so at most nine queens (27 moves each), two rooks (14), two bishops (13),
// two knights (8) and the king (8, and two castlings). Legal positions
// reach 218.
inline constexpr int kMostMoves = 9 * 27 + 2 * 14 + 2 * 13 + 2 * 8 + 8 + 2;

struct MoveList {
  std::array<Move, kMostMoves> moves{};
  int count = 0;

  // A position never checked (a damaged file's board) could have more: the
  // list stays whole and takes no more, it never writes past its end.
  void Add(const Move& m) {
    if (count < kMostMoves) moves[static_cast<size_t>(count++)] = m;
  }
  const Move* begin() const { return moves.data(); }
  const Move* end() const { return moves.data() + count; }
  int size() const { return count; }
};

// What keeps a position from being a set-up of standard chess.
enum class SetUpFault : uint8_t {
  NoKing,                // Side has no king
  ManyKings,             // Side has more than one
  ManyPawns,             // Side has Count pawns, more than 8
  ManyMen,               // Side has Count pieces and pawns, more than 16
  ManyPromoted,          // Side has Count promoted pieces, more than its missing pawns
  PawnOnEndRank,         // Side's pawn on Square, on the first or last rank
  WaitingSideInCheck,    // Side, not to move, is in check
  ImpossibleCheck,       // Side, to move, is checked by Count pieces no last move could give
  CastlingWithoutPair,   // the right Right without its king and rook at home
  EnPassantWithoutPawn,  // Square without the pawn that just passed it
};
struct SetUpProblem {
  SetUpFault Fault = SetUpFault::NoKing;
  Colour Side = kWhite;
  int Square = -1;    // 0..63: the pawn's, the right's rook home, the en passant square
  uint8_t Right = 0;  // the castling right's bit
  int Count = 0;      // the pawns, men, promoted pieces or checkers counted
};

class Position {
 public:
  // An empty board, White to move, no rights, clocks 0 and 1.
  Position() = default;
  static Position Start();

  // Reads a FEN as the common readers do where the meaning is plain: fields
  // split by runs of blanks, the two clocks (or the move number) left out
  // read as 0 and 1, move number 0 as 1, castling letters in any order and
  // the letters of the rooks' files (H, A, h, a) for K, Q, k, q. Returns ""
  // and the position, or the field that is wrong and why ("castling: 'X' is
  // not one of K, Q, k, q"). A position read is not yet checked for
  // legality: see Validate. ToFen writes the standard form.
  static std::string FromFen(std::string_view fen, Position& out);
  std::string ToFen() const;

  // Why standard chess cannot have this position as a set-up, or "": not
  // exactly one king per side, more than 8 pawns or 16 men of a side or
  // more promoted pieces than its missing pawns, a pawn on the first or last
  // rank, the side not to move in check, a check no last move could give
  // (three checkers, or two that no one move uncovers), a castling right
  // without its king and rook at home, an en passant square without the
  // pawn that just passed it.
  std::string Validate() const;

  // The same checks as facts, every one found, for a caller that words them
  // or orders them its own way: kings (White's, then Black's), the counts
  // of each side, pawns by square from a1, the checks (only with one king
  // each), castling rights
  // (K, Q, k, q), the en passant square. Validate words the first.
  std::vector<SetUpProblem> SetUpProblems() const;

  Piece At(int square) const { return board_[static_cast<size_t>(square)]; }
  Colour SideToMove() const { return side_; }
  uint8_t CastlingRights() const { return castling_; }
  int EnPassant() const { return en_passant_; }  // kNoSquare when none
  int HalfMoveClock() const { return half_move_clock_; }
  int MoveNumber() const { return move_number_; }
  int KingSquare(Colour c) const;

  void Put(int square, Piece p) { board_[static_cast<size_t>(square)] = p; }
  void SetSideToMove(Colour c) { side_ = c; }
  void SetCastlingRights(uint8_t rights) { castling_ = rights; }
  void SetEnPassant(int square) { en_passant_ = static_cast<int8_t>(square); }
  void SetClocks(int half_move_clock, int move_number) {
    half_move_clock_ = half_move_clock;
    move_number_ = move_number;
  }

  // Whether a piece of colour by attacks the square.
  bool Attacked(int square, Colour by) const;
  bool InCheck() const;
  // The squares of the pieces that attack c's king, from a1 on.
  std::vector<int> Checkers(Colour c) const;
  // Every legal move of the side to move, promotions once per piece
  // (Q, R, B, N). No move takes a king, even in a position that allows it.
  void LegalMoves(MoveList& out) const;
  bool IsCheckmate() const;
  bool IsStalemate() const;
  // Whether an en passant capture onto the en passant square is possible
  // for the side to move by the placement (pseudo-legal: a pawn stands
  // beside the pawn that passed; whether it may take is not asked).
  bool EnPassantCapturable() const;

  // The position after the move (one of LegalMoves; others are played as
  // their squares say). Updates rights, en passant, clocks.
  Position Play(const Move& m) const;

  friend bool operator==(const Position&, const Position&) = default;

 private:
  void PseudoMoves(MoveList& out) const;
  void PawnMoves(int s, MoveList& out) const;  // of the pawn on s
  void CastlingMoves(MoveList& out) const;

  std::array<Piece, 64> board_{};
  Colour side_ = kWhite;
  uint8_t castling_ = 0;
  int8_t en_passant_ = kNoSquare;
  int half_move_clock_ = 0;
  int move_number_ = 1;
};

// The castling rights left after a move between from and to (0..63): a king
// or rook leaving its square, or a rook taken on its corner, ends castling
// on that side.
uint8_t RightsAfter(uint8_t rights, int from, int to);

// The castling rights whose king and rook stand on their home squares.
uint8_t RightsAtHome(const Position& pos);

// Leaf count of the legal move tree to depth (perft).
uint64_t Perft(const Position& pos, int depth);

}  // namespace gambitry::chess
