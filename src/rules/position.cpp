// SPDX-License-Identifier: GPL-3.0-or-later
// The position itself: the attack test, check, and playing a move.
#include "rules/position.h"

#include <cstdlib>

#include "rules/position_geometry.h"

namespace gambitry::chess {

using geometry::FileOf64;
using geometry::kA1;
using geometry::kA8;
using geometry::kE1;
using geometry::kE8;
using geometry::kGeometry;
using geometry::kH1;
using geometry::kH8;
using geometry::kSteps;
using geometry::RankOf64;

uint8_t RightsAfter(uint8_t rights, int from, int to) {
  // Per square, the rights that remain when a piece leaves or arrives.
  static constexpr auto kKeep = [] {
    std::array<uint8_t, 64> keep{};
    for (auto& k : keep) k = 15;
    keep[kE1] = static_cast<uint8_t>(15 & ~(kWhiteKingSide | kWhiteQueenSide));
    keep[kH1] = static_cast<uint8_t>(15 & ~kWhiteKingSide);
    keep[kA1] = static_cast<uint8_t>(15 & ~kWhiteQueenSide);
    keep[kE8] = static_cast<uint8_t>(15 & ~(kBlackKingSide | kBlackQueenSide));
    keep[kH8] = static_cast<uint8_t>(15 & ~kBlackKingSide);
    keep[kA8] = static_cast<uint8_t>(15 & ~kBlackQueenSide);
    return keep;
  }();
  return static_cast<uint8_t>(rights & kKeep[static_cast<size_t>(from)] & kKeep[static_cast<size_t>(to)]);
}

Position Position::Start() {
  Position pos;
  std::string error = FromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", pos);
  (void)error;
  return pos;
}

int Position::KingSquare(Colour c) const {
  const Piece king = MakePiece(c, kKing);
  for (int s = 0; s < 64; ++s) {
    if (board_[static_cast<size_t>(s)] == king) return s;
  }
  return kNoSquare;
}

bool Position::Attacked(int square, Colour by) const {
  if (square < 0 || square >= 64) return false;
  const auto sq = static_cast<size_t>(square);
  // A pawn of by attacks square from one rank behind it, as by moves.
  const int behind = by == kWhite ? -1 : 1;
  const int pawn_rank = RankOf64(square) + behind;
  if (pawn_rank >= 0 && pawn_rank < 8) {
    const Piece pawn = MakePiece(by, kPawn);
    for (const int df : {-1, 1}) {
      const int f = FileOf64(square) + df;
      if (f >= 0 && f < 8 && At(pawn_rank * 8 + f) == pawn) return true;
    }
  }
  const Piece knight = MakePiece(by, kKnight);
  for (const int8_t t : kGeometry.knight[sq]) {
    if (t == kNoSquare) break;
    if (At(t) == knight) return true;
  }
  const Piece king = MakePiece(by, kKing);
  for (const int8_t t : kGeometry.king[sq]) {
    if (t == kNoSquare) break;
    if (At(t) == king) return true;
  }
  const Piece queen = MakePiece(by, kQueen);
  for (size_t d = 0; d < 8; ++d) {
    const Piece slider = MakePiece(by, d < 4 ? kRook : kBishop);
    int t = square;
    for (int n = kGeometry.ray_length[sq][d]; n > 0; --n) {
      t += kSteps[d];
      const Piece p = At(t);
      if (p == kNoPiece) continue;
      if (p == slider || p == queen) return true;
      break;
    }
  }
  return false;
}

bool Position::InCheck() const {
  return Attacked(KingSquare(side_), Other(side_));
}

bool Position::EnPassantCapturable() const {
  if (en_passant_ == kNoSquare) return false;
  const int pawn_rank = RankOf64(en_passant_) + (side_ == kWhite ? -1 : 1);
  if (pawn_rank < 0 || pawn_rank > 7) return false;
  const Piece pawn = MakePiece(side_, kPawn);
  for (const int df : {-1, 1}) {
    const int f = FileOf64(en_passant_) + df;
    if (f >= 0 && f < 8 && At(pawn_rank * 8 + f) == pawn) return true;
  }
  return false;
}

Position Position::Play(const Move& m) const {
  Position next = *this;
  const Piece piece = At(m.from);
  const bool capture = At(m.to) != kNoPiece || m.IsEnPassant();
  next.Put(m.to, m.promotion != kNoKind ? MakePiece(side_, m.promotion) : piece);
  next.Put(m.from, kNoPiece);
  if (m.IsEnPassant()) {
    // The pawn taken stands beside the capturing pawn's start, on the file
    // of its destination.
    next.Put(RankOf64(m.from) * 8 + FileOf64(m.to), kNoPiece);
  } else if (m.IsCastle()) {
    const bool king_side = m.to > m.from;
    const int rook_from = king_side ? m.from + 3 : m.from - 4;
    const int rook_to = king_side ? m.from + 1 : m.from - 1;
    next.Put(rook_to, At(rook_from));
    next.Put(rook_from, kNoPiece);
  }
  next.castling_ = RightsAfter(castling_, m.from, m.to);
  next.en_passant_ = kNoSquare;
  if (KindOf(piece) == kPawn && std::abs(m.to - m.from) == 16) {
    next.en_passant_ = static_cast<int8_t>((m.from + m.to) / 2);
  }
  next.half_move_clock_ = KindOf(piece) == kPawn || capture ? 0 : half_move_clock_ + 1;
  if (side_ == kBlack) ++next.move_number_;
  next.side_ = Other(side_);
  return next;
}

}  // namespace gambitry::chess
