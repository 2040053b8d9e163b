// SPDX-License-Identifier: GPL-3.0-or-later
// Move generation: pseudo-legal moves into a fixed list, the legal ones,
// mate, stalemate and perft.
#include "rules/position.h"
#include "rules/position_geometry.h"

namespace gambitry::chess {

using geometry::FileOf64;
using geometry::kE1;
using geometry::kE8;
using geometry::kGeometry;
using geometry::kSteps;
using geometry::RankOf64;

namespace {

// No move takes a king: where one could, the position is no position of
// standard chess (see Validate), and the move is left out.
void AddMove(MoveList& out, Piece target, int from, int to, uint8_t flags) {
  if (KindOf(target) == kKing) return;
  out.Add(Move{static_cast<int8_t>(from), static_cast<int8_t>(to), kNoKind, flags});
}

// A pawn reaching the last rank becomes each of the four pieces.
void AddPawnMove(MoveList& out, Piece target, int from, int to, uint8_t flags) {
  // Tested here as well because the promotion branch adds its moves directly, not through AddMove.
  if (KindOf(target) == kKing) return;
  // Both end ranks serve either colour, since a pawn only moves forward. A white pawn going from
  // 52 to 60 has 60 / 8 = 7 and adds four moves.
  if (RankOf64(to) == 0 || RankOf64(to) == 7) {
    for (const Kind k : {kQueen, kRook, kBishop, kKnight}) {
      out.Add(Move{static_cast<int8_t>(from), static_cast<int8_t>(to), k, flags});
    }
  } else {
    AddMove(out, target, from, to, flags);
  }
}

}  // namespace

// Appends to out without clearing it. Moves that leave the mover's own king attacked are still in
// the list; LegalMoves drops them.
void Position::PseudoMoves(MoveList& out) const {
  const Colour us = side_;
  const Colour them = Other(us);
  for (int s = 0; s < 64; ++s) {
    const Piece p = board_[static_cast<size_t>(s)];
    if (p == kNoPiece || ColourOf(p) != us) continue;
    const auto sq = static_cast<size_t>(s);
    switch (KindOf(p)) {
      case kPawn: PawnMoves(s, out); break;
      case kKnight:
      case kKing: {
        const auto& targets = KindOf(p) == kKnight ? kGeometry.knight[sq] : kGeometry.king[sq];
        for (const int8_t t : targets) {
          if (t == kNoSquare) break;
          const Piece target = At(t);
          if (target == kNoPiece) {
            AddMove(out, target, s, t, 0);
          } else if (ColourOf(target) == them) {
            AddMove(out, target, s, t, Move::kCapture);
          }
        }
        break;
      }
      default: {
        const Kind kind = KindOf(p);
        // Steps 0 to 3 are the rook's and 4 to 7 the bishop's; a queen takes all eight. Another
        // order in kSteps would break these bounds.
        const size_t first = kind == kBishop ? 4 : 0;
        const size_t last = kind == kRook ? 4 : 8;
        for (size_t d = first; d < last; ++d) {
          int t = s;
          // ray_length ends the walk at the board's edge, so t needs no range check.
          for (int n = kGeometry.ray_length[sq][d]; n > 0; --n) {
            t += kSteps[d];
            const Piece target = At(t);
            if (target == kNoPiece) {
              AddMove(out, target, s, t, 0);
              continue;
            }
            if (ColourOf(target) == them) AddMove(out, target, s, t, Move::kCapture);
            break;
          }
        }
        break;
      }
    }
  }
  CastlingMoves(out);
}

// The pawn on s must belong to the side to move and not stand on its last rank, as ahead is used
// unchecked: 60 + 8 would be 68.
void Position::PawnMoves(int s, MoveList& out) const {
  const int forward = side_ == kWhite ? 8 : -8;
  const int start_rank = side_ == kWhite ? 1 : 6;
  const int ahead = s + forward;
  if (At(ahead) == kNoPiece) {
    AddPawnMove(out, kNoPiece, s, ahead, 0);
    if (RankOf64(s) == start_rank && At(ahead + forward) == kNoPiece) {
      AddMove(out, kNoPiece, s, ahead + forward, Move::kDoubleStep);
    }
  }
  for (const int df : {-1, 1}) {
    const int f = FileOf64(s) + df;
    // Without the file test a capture would wrap round the board: a white pawn on 15 (h2) with df
    // = 1 gives t = 24 (a4).
    if (f < 0 || f > 7) continue;
    const int t = ahead + df;
    const Piece target = At(t);
    if (target != kNoPiece && ColourOf(target) == Other(side_))
      AddPawnMove(out, target, s, t, Move::kCapture);
    // The square is empty, so the capture test above passes it by.
    if (t == en_passant_ && target == kNoPiece) AddMove(out, target, s, t, Move::kCapture | Move::kEnPassant);
  }
}

// Castling: rights, empty squares between, and the king neither in check
// nor passing an attacked square (the landing square is the legality
// test's).
void Position::CastlingMoves(MoveList& out) const {
  const Colour us = side_;
  const Colour them = Other(us);
  const int home = us == kWhite ? kE1 : kE8;
  const uint8_t king_side = us == kWhite ? kWhiteKingSide : kBlackKingSide;
  const uint8_t queen_side = us == kWhite ? kWhiteQueenSide : kBlackQueenSide;
  if ((castling_ & (king_side | queen_side)) == 0 || At(home) != MakePiece(us, kKing)) return;
  if (Attacked(home, them)) return;
  const Piece rook = MakePiece(us, kRook);
  if ((castling_ & king_side) != 0 && At(home + 3) == rook && At(home + 1) == kNoPiece &&
      At(home + 2) == kNoPiece && !Attacked(home + 1, them)) {
    AddMove(out, kNoPiece, home, home + 2, Move::kCastle);
  }
  // Three squares must be empty, but only the one the king crosses is tested for attack here. For
  // White 3, 2 and 1 are empty and 3 is tested; an attack on 1 does not matter.
  if ((castling_ & queen_side) != 0 && At(home - 4) == rook && At(home - 1) == kNoPiece &&
      At(home - 2) == kNoPiece && At(home - 3) == kNoPiece && !Attacked(home - 1, them)) {
    AddMove(out, kNoPiece, home, home - 2, Move::kCastle);
  }
}

void Position::LegalMoves(MoveList& out) const {
  MoveList pseudo;
  PseudoMoves(pseudo);
  out.count = 0;
  for (const Move& m : pseudo) {
    // Played on a copy, so this position stays as it is and side_ still names the mover, whose
    // king must not be attacked afterwards.
    const Position next = Play(m);
    if (!next.Attacked(next.KingSquare(side_), Other(side_))) out.Add(m);
  }
}

bool Position::IsCheckmate() const {
  MoveList moves;
  LegalMoves(moves);
  return moves.size() == 0 && InCheck();
}

bool Position::IsStalemate() const {
  MoveList moves;
  LegalMoves(moves);
  return moves.size() == 0 && !InCheck();
}

// Counts the lines of legal moves depth plies long. Depth 1 takes the list's size without playing
// the moves; from the usual starting position depth 2 sums 20 replies to each of 20 moves, 400.
uint64_t Perft(const Position& pos, int depth) {
  if (depth <= 0) return 1;
  MoveList moves;
  pos.LegalMoves(moves);
  if (depth == 1) return static_cast<uint64_t>(moves.size());
  uint64_t nodes = 0;
  for (const Move& m : moves) nodes += Perft(pos.Play(m), depth - 1);
  return nodes;
}

}  // namespace gambitry::chess
