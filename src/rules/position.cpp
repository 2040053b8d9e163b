// SPDX-License-Identifier: GPL-3.0-or-later
// The position itself: the attack test, check, playing a move, and the
// move generator (pseudo-legal moves into a fixed list, the legal ones,
// mate, stalemate, perft), in one unit so the generator inlines the
// attack test and the move it plays.
#include "rules/position.h"

#include <cstdlib>

#include "rules/position_geometry.h"

namespace gambitry::chess {

using geometry::FileOf64;
using geometry::kA1;
using geometry::kA8;
using geometry::kE1;
using geometry::kE8;
using geometry::kH1;
using geometry::kH8;
using geometry::RankOf64;

namespace {

// The eight directions as 0..63 steps, straight ones first, with the
// number of steps from each square to the edge in each of them.
constexpr std::array<int, 8> kSteps{8, -8, 1, -1, 9, 7, -7, -9};
// Split kSteps into file and rank parts, index by index, so the three arrays must keep the same
// order. Index 5, for instance, is -1 file and +1 rank, which is 8 - 1 = 7 in kSteps.
constexpr std::array<int, 8> kFileSteps{0, 0, 1, -1, 1, -1, 1, -1};
constexpr std::array<int, 8> kRankSteps{1, -1, 0, 0, 1, 1, -1, -1};

constexpr bool OnBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// Tables indexed by square, filled at compile time, so move generation and the attack test need no
// edge checks for knights, kings and sliders.
struct Geometry {
  std::array<std::array<uint8_t, 8>, 64> ray_length{};
  std::array<std::array<int8_t, 8>, 64> knight{};  // targets, kNoSquare past the last
  std::array<std::array<int8_t, 8>, 64> king{};
};

constexpr Geometry MakeGeometry() {
  Geometry g{};
  constexpr int kJumpFile[8] = {1, 2, 2, 1, -1, -2, -2, -1};
  constexpr int kJumpRank[8] = {2, 1, -1, -2, -2, -1, 1, 2};
  for (int s = 0; s < 64; ++s) {
    const int file = s % 8;
    const int rank = s / 8;
    int knights = 0;
    int kings = 0;
    for (int d = 0; d < 8; ++d) {
      // Counts the squares that can be walked before the edge: from a1 that is 7 along the
      // diagonal step 9 and 0 for step -8.
      int n = 0;
      while (OnBoard(file + (n + 1) * kFileSteps[d], rank + (n + 1) * kRankSteps[d])) ++n;
      g.ray_length[s][d] = static_cast<uint8_t>(n);
      // A ray of at least one step means the neighbour is on the board, so the king's targets come
      // out of the ray count, packed from index 0.
      if (n > 0) g.king[s][kings++] = static_cast<int8_t>(s + kSteps[d]);
      if (OnBoard(file + kJumpFile[d], rank + kJumpRank[d])) {
        g.knight[s][knights++] = static_cast<int8_t>((rank + kJumpRank[d]) * 8 + file + kJumpFile[d]);
      }
    }
    // The arrays start zeroed and 0 is a1, so the unused tail must be overwritten or readers would
    // take it for a real target. A square with all eight targets has no end mark; there the
    // readers stop at the array's end.
    for (int k = knights; k < 8; ++k) g.knight[s][k] = kNoSquare;
    for (int k = kings; k < 8; ++k) g.king[s][k] = kNoSquare;
  }
  return g;
}

constexpr Geometry kGeometry = MakeGeometry();

}  // namespace

// Masks the rights with both squares because one move can end rights on both sides: a rook going
// a1xa8 leaves 15 & 13 & 7 = 5, the two king-side rights. Rights already lost never come back.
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

// Scans from a1, so with several kings of one colour the lowest square is returned, and kNoSquare
// when there is none.
int Position::KingSquare(Colour c) const {
  const Piece king = MakePiece(c, kKing);
  for (int s = 0; s < 64; ++s) {
    if (board_[static_cast<size_t>(s)] == king) return s;
  }
  return kNoSquare;
}

// Looks outward from the square for each kind of attacker instead of going through by's pieces.
// What stands on the square itself plays no part, and a pinned piece still counts as attacking.
bool Position::Attacked(int square, Colour by) const {
  // Also takes the kNoSquare that KingSquare gives for a missing king, so a side without a king is
  // never in check.
  if (square < 0 || square >= 64) return false;
  const auto sq = static_cast<size_t>(square);
  // A pawn of by attacks square from one rank behind it, as by moves.
  const int behind = by == kWhite ? -1 : 1;
  // For e4 (28) attacked by White, the rank index is 3 - 1 = 2, and the squares looked at are d3
  // (19) and f3 (21).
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
    // Depends on kSteps listing the straight directions first: 0 to 3 are for rooks, 4 to 7 for
    // bishops, and the queen counts in both.
    const Piece slider = MakePiece(by, d < 4 ? kRook : kBishop);
    int t = square;
    for (int n = kGeometry.ray_length[sq][d]; n > 0; --n) {
      t += kSteps[d];
      const Piece p = At(t);
      if (p == kNoPiece) continue;
      if (p == slider || p == queen) return true;
      // The first piece met blocks the ray whatever it is, so nothing behind it can attack.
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
  // The capturing pawn stands one rank behind the target from its own side: with White to move and
  // e6 (44) as target, it must be on d5 (35) or f5 (37).
  const int pawn_rank = RankOf64(en_passant_) + (side_ == kWhite ? -1 : 1);
  if (pawn_rank < 0 || pawn_rank > 7) return false;
  const Piece pawn = MakePiece(side_, kPawn);
  for (const int df : {-1, 1}) {
    const int f = FileOf64(en_passant_) + df;
    if (f >= 0 && f < 8 && At(pawn_rank * 8 + f) == pawn) return true;
  }
  return false;
}

namespace {

// No move takes a king: where one could, the position is no position of
// standard chess (see Validate), and the move is left out.
void AddMove(MoveList& out, Piece target, int from, int to, uint8_t flags) {
  if (KindOf(target) == kKing) return;
  out.Add(Move{static_cast<int8_t>(from), static_cast<int8_t>(to), kNoKind, flags});
}

// A pawn reaching the last rank becomes each of the four pieces.
void AddPawnMove(MoveList& out, Piece target, int from, int to, uint8_t flags) {
  if (KindOf(target) == kKing) return;
  // Both end ranks can be tested without asking the colour, since a pawn only moves forward and so
  // reaches just one of them.
  if (RankOf64(to) == 0 || RankOf64(to) == 7) {
    for (const Kind k : {kQueen, kRook, kBishop, kKnight}) {
      out.Add(Move{static_cast<int8_t>(from), static_cast<int8_t>(to), k, flags});
    }
  } else {
    AddMove(out, target, from, to, flags);
  }
}

}  // namespace

// Collects moves by how the pieces move, without asking whether the mover's own king is left
// attacked; LegalMoves filters that out. Moves come in order of the start square from a1, with
// castling last.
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
        // Picks the slice of kSteps a slider uses: 4 to 7 for a bishop, 0 to 3 for a rook, 0 to 7
        // for a queen.
        const size_t first = kind == kBishop ? 4 : 0;
        const size_t last = kind == kRook ? 4 : 8;
        for (size_t d = first; d < last; ++d) {
          int t = s;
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

// The square ahead must be on the board, because At does not check its index; a pawn already on
// its last rank has none.
void Position::PawnMoves(int s, MoveList& out) const {
  const int forward = side_ == kWhite ? 8 : -8;
  const int start_rank = side_ == kWhite ? 1 : 6;
  const int ahead = s + forward;
  if (At(ahead) == kNoPiece) {
    AddPawnMove(out, kNoPiece, s, ahead, 0);
    // Nested in the single step, so a piece directly ahead blocks the double step too. The start
    // rank also guarantees that the second square exists.
    if (RankOf64(s) == start_rank && At(ahead + forward) == kNoPiece) {
      AddMove(out, kNoPiece, s, ahead + forward, Move::kDoubleStep);
    }
  }
  for (const int df : {-1, 1}) {
    const int f = FileOf64(s) + df;
    if (f < 0 || f > 7) continue;
    const int t = ahead + df;
    const Piece target = At(t);
    if (target != kNoPiece && ColourOf(target) == Other(side_))
      AddPawnMove(out, target, s, t, Move::kCapture);
    // The en passant square is empty, so the ordinary capture test above cannot find this move. It
    // lies on the third or sixth rank, so no promotion can arise and AddMove is enough.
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
  // The rights bits alone are not trusted: they can be set by SetCastlingRights or a FEN without
  // the king or rook being at home.
  if ((castling_ & (king_side | queen_side)) == 0 || At(home) != MakePiece(us, kKing)) return;
  if (Attacked(home, them)) return;
  const Piece rook = MakePiece(us, kRook);
  if ((castling_ & king_side) != 0 && At(home + 3) == rook && At(home + 1) == kNoPiece &&
      At(home + 2) == kNoPiece && !Attacked(home + 1, them)) {
    AddMove(out, kNoPiece, home, home + 2, Move::kCastle);
  }
  // The b-file square (home - 3) must be empty for the rook to pass, but it may be attacked, since
  // the king never crosses it.
  if ((castling_ & queen_side) != 0 && At(home - 4) == rook && At(home - 1) == kNoPiece &&
      At(home - 2) == kNoPiece && At(home - 3) == kNoPiece && !Attacked(home - 1, them)) {
    AddMove(out, kNoPiece, home, home - 2, Move::kCastle);
  }
}

// Plays each pseudo-legal move on a copy and keeps those after which the mover's king is not
// attacked. This one test covers pins, moves out of check, en passant captures that open a line,
// and the square where a castling king lands.
void Position::LegalMoves(MoveList& out) const {
  MoveList pseudo;
  PseudoMoves(pseudo);
  // Drops what the caller's list held before, so one list can be used again; entries beyond count
  // are left over and mean nothing.
  out.count = 0;
  for (const Move& m : pseudo) {
    const Position next = Play(m);
    // side_ is this position's side, the one that moved; next.side_ has already passed to the
    // opponent.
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

// Reads come from this unchanged board and writes go to next, so a square emptied or overwritten
// in next cannot disturb a later read.
Position Position::Play(const Move& m) const {
  Position next = *this;
  const Piece piece = At(m.from);
  // Taken from the board rather than from the kCapture flag; en passant is added because its
  // destination is empty.
  const bool capture = At(m.to) != kNoPiece || m.IsEnPassant();
  next.Put(m.to, m.promotion != kNoKind ? MakePiece(side_, m.promotion) : piece);
  next.Put(m.from, kNoPiece);
  if (m.IsEnPassant()) {
    // The pawn taken stands beside the capturing pawn's start, on the file
    // of its destination.
    next.Put(RankOf64(m.from) * 8 + FileOf64(m.to), kNoPiece);
  } else if (m.IsCastle()) {
    // White's king going e1 to g1 (4 to 6) brings the rook from 7 to 5; going to c1 (2) brings it
    // from 0 to 3.
    const bool king_side = m.to > m.from;
    const int rook_from = king_side ? m.from + 3 : m.from - 4;
    const int rook_to = king_side ? m.from + 1 : m.from - 1;
    next.Put(rook_to, At(rook_from));
    next.Put(rook_from, kNoPiece);
  }
  next.castling_ = RightsAfter(castling_, m.from, m.to);
  next.en_passant_ = kNoSquare;
  // Recognised by distance, not by kDoubleStep: e2 to e4 is 12 to 28, and the midpoint 20 is e3.
  // The square is set even when no enemy pawn can capture there; EnPassantCapturable answers that.
  if (KindOf(piece) == kPawn && std::abs(m.to - m.from) == 16) {
    next.en_passant_ = static_cast<int8_t>((m.from + m.to) / 2);
  }
  next.half_move_clock_ = KindOf(piece) == kPawn || capture ? 0 : half_move_clock_ + 1;
  if (side_ == kBlack) ++next.move_number_;
  next.side_ = Other(side_);
  return next;
}

// Depth 0 counts the position itself as one leaf. From the start position, depth 1 gives 20 and
// depth 2 gives 400.
uint64_t Perft(const Position& pos, int depth) {
  if (depth <= 0) return 1;
  MoveList moves;
  pos.LegalMoves(moves);
  // At the last level the number of legal moves is already the leaf count, which saves playing
  // each of them once more.
  if (depth == 1) return static_cast<uint64_t>(moves.size());
  uint64_t nodes = 0;
  for (const Move& m : moves) nodes += Perft(pos.Play(m), depth - 1);
  return nodes;
}

}  // namespace gambitry::chess
