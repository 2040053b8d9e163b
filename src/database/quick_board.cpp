// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/quick_board.h"

#include <array>
#include <bit>

#include "database/move_codes.h"
#include "database/quick_san.h"
#include "rules/zobrist.h"

namespace gambitry::database {
namespace {

using chess::kBishop;
using chess::kKing;
using chess::kKnight;
using chess::kPawn;
using chess::kQueen;
using chess::kRook;

// Keeps a chess position as 64-bit sets, square 0 being a1 and 63 h8, and finds legal moves from
// checks and pins without playing them out. Tables made once hold the rays, jumps and key terms
// the rest looks up. The first question after a Play runs Generate, which stores target squares
// for each piece but leaves the king's to be tested by KingMoves when needed. Resolve matches a
// SAN text against those targets, and PlaceOf then ranks the move and leaves the total for
// LegalCount. Play changes the position and discards all this, so questions about a position come
// before it.
constexpr uint64_t Bit(int square) {
  return uint64_t{1} << square;
}

// North, east, north-east, north-west step up the squares; the other four
// down, each opposite the one four before it.
constexpr std::array<int, 8> kFileStep = {0, 1, 1, -1, 0, -1, -1, 1};
// The first four directions lead to higher square numbers and the last four to lower ones;
// RayAttacks depends on this split to find the nearest blocker.
constexpr std::array<int, 8> kRankStep = {1, 0, 1, 1, -1, 0, -1, -1};

// Between and Line stay zero for two squares that share no rank, file or diagonal. Between leaves
// out both ends, while Line runs from edge to edge through both.
struct Tables {
  std::array<std::array<uint64_t, 64>, 8> Ray{};
  std::array<uint64_t, 64> Knight{}, King{};
  std::array<uint64_t, 64> StraightRays{}, DiagonalRays{};  // on an empty board
  std::array<std::array<uint64_t, 64>, 2> Pawn{};           // the squares a pawn of that colour attacks
  std::array<std::array<uint64_t, 64>, 64> Between{}, Line{};
  std::array<std::array<uint64_t, 64>, 16> PieceKey{};
  uint64_t SideKey = 0;
  std::array<uint64_t, 16> CastlingKey{};
  std::array<uint64_t, 8> EnPassantKey{};
};

bool OnBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// File and rank are tested apart because the sum alone would wrap round the board: from h1 (7),
// one file right and two ranks up gives 24, which is a4.
uint64_t Jumps(int s, const int (&files)[8], const int (&ranks)[8]) {
  uint64_t set = 0;
  for (int k = 0; k < 8; ++k) {
    if (OnBoard(s % 8 + files[k], s / 8 + ranks[k])) set |= Bit(s + ranks[k] * 8 + files[k]);
  }
  return set;
}

void MakeGeometry(Tables& t) {
  constexpr int kKnightFile[8] = {1, 2, 2, 1, -1, -2, -2, -1};
  constexpr int kKnightRank[8] = {2, 1, -1, -2, -2, -1, 1, 2};
  constexpr int kKingFile[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  constexpr int kKingRank[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  for (int s = 0; s < 64; ++s) {
    t.Knight[s] = Jumps(s, kKnightFile, kKnightRank);
    t.King[s] = Jumps(s, kKingFile, kKingRank);
    for (int d = 0; d < 8; ++d) {
      for (int f = s % 8 + kFileStep[d], r = s / 8 + kRankStep[d]; OnBoard(f, r);
           f += kFileStep[d], r += kRankStep[d]) {
        t.Ray[d][s] |= Bit(r * 8 + f);
      }
    }
    t.StraightRays[s] = t.Ray[0][s] | t.Ray[1][s] | t.Ray[4][s] | t.Ray[5][s];
    t.DiagonalRays[s] = t.Ray[2][s] | t.Ray[3][s] | t.Ray[6][s] | t.Ray[7][s];
    for (const int df : {-1, 1}) {
      // Rank 0 stands in for the rank here, so this tests the file alone; the two lines below
      // guard the ranks.
      if (!OnBoard(s % 8 + df, 0)) continue;
      if (s / 8 < 7) t.Pawn[chess::kWhite][s] |= Bit(s + 8 + df);
      if (s / 8 > 0) t.Pawn[chess::kBlack][s] |= Bit(s - 8 + df);
    }
  }
  // A second pass, because Between needs the finished ray of b as well as that of a.
  for (int a = 0; a < 64; ++a) {
    for (int d = 0; d < 8; ++d) {
      for (uint64_t ray = t.Ray[d][a]; ray != 0; ray &= ray - 1) {
        const int b = std::countr_zero(ray);
        // From a1 (0) east to d1 (3): the ray 1 to 7 loses 4 to 7, the ray from 3, and then 3
        // itself, which leaves 1 and 2.
        t.Between[a][b] = t.Ray[d][a] & ~t.Ray[d][b] & ~Bit(b);
        t.Line[a][b] = t.Ray[d][a] | t.Ray[(d + 4) % 8][a] | Bit(a);
      }
    }
  }
}

// The keys as chess::ZobristKey gives them, read off positions of one
// piece or one right each, so that both always agree.
void MakeKeys(Tables& t) {
  for (int c = 0; c < 2; ++c) {
    for (int k = kPawn; k <= kKing; ++k) {
      const chess::Piece p = chess::MakePiece(static_cast<chess::Colour>(c), static_cast<chess::Kind>(k));
      for (int s = 0; s < 64; ++s) {
        // Taking the key of a lone piece as that piece's term relies on an otherwise empty
        // position, White to move and without rights, adding nothing of its own.
        chess::Position pos;
        pos.Put(s, p);
        t.PieceKey[p][s] = chess::ZobristKey(pos);
      }
    }
  }
  chess::Position black;
  black.SetSideToMove(chess::kBlack);
  t.SideKey = chess::ZobristKey(black);
  // One term for each whole set of rights, so a change of rights is one term out and one in.
  for (int rights = 0; rights < 16; ++rights) {
    chess::Position pos;
    pos.SetCastlingRights(static_cast<uint8_t>(rights));
    t.CastlingKey[rights] = chess::ZobristKey(pos);
  }
  for (int file = 0; file < 8; ++file) {
    chess::Position pos;
    // The en passant term is read with a white pawn placed beside the file, ready to capture. For
    // file 4 the pawn goes on 35 (d5) and the passed square is 44 (e6); file 0 has no left
    // neighbour, so its pawn goes on 33 (b5). The pawn's own term is then taken out again.
    const int pawn = 32 + (file == 0 ? 1 : file - 1);
    pos.Put(pawn, chess::MakePiece(chess::kWhite, kPawn));
    pos.SetEnPassant(40 + file);
    t.EnPassantKey[file] = chess::ZobristKey(pos) ^ t.PieceKey[pos.At(pawn)][pawn];
  }
}

Tables MakeTables() {
  Tables t;
  MakeGeometry(t);
  MakeKeys(t);
  return t;
}

// Made before main (the keys it reads are constants).
const Tables kTables = MakeTables();

const Tables& T() {
  return kTables;
}

// std::popcount without the processor's instruction (the build does not
// assume one) is a call into the runtime; this is a few operations.
int Count(uint64_t x) {
  // Each pair of bits becomes its own count: 11 turns into 3 - 1 = 2. The next lines add pairs
  // into fours and fours into bytes, and the multiplication sums the bytes into the top one, where
  // the highest total, 64, fits.
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The squares seen from s in one direction, up to and including the first occupied one, whoever
// owns it; callers mask out their own pieces.
uint64_t RayAttacks(const Tables& t, int d, int s, uint64_t occupied) {
  uint64_t ray = t.Ray[d][s];
  const uint64_t blockers = ray & occupied;
  if (blockers != 0) {
    // The nearest blocker is the lowest bit on a rising ray and the highest on a falling one.
    const int first = d < 4 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
    // The blocker's ray lies wholly within this one, so the XOR cuts it off: from 0 east with a
    // blocker on 3, 1 to 7 becomes 1 to 3.
    ray ^= t.Ray[d][first];
  }
  return ray;
}

uint64_t Straight(const Tables& t, int s, uint64_t occupied) {
  return RayAttacks(t, 0, s, occupied) | RayAttacks(t, 1, s, occupied) | RayAttacks(t, 4, s, occupied) |
         RayAttacks(t, 5, s, occupied);
}

uint64_t Diagonal(const Tables& t, int s, uint64_t occupied) {
  return RayAttacks(t, 2, s, occupied) | RayAttacks(t, 3, s, occupied) | RayAttacks(t, 6, s, occupied) |
         RayAttacks(t, 7, s, occupied);
}

uint64_t Below(int square) {
  return Bit(square) - 1;
}

// The rights that remain when a piece leaves or reaches a square.
uint8_t Keep(int square) {
  // The corners and king squares of both sides: a1, e1, h1, a8, e8 and h8. 15 holds all four
  // rights.
  switch (square) {
    case 0: return 15 & ~chess::kWhiteQueenSide;
    case 4: return 15 & ~(chess::kWhiteKingSide | chess::kWhiteQueenSide);
    case 7: return 15 & ~chess::kWhiteKingSide;
    case 56: return 15 & ~chess::kBlackQueenSide;
    case 60: return 15 & ~(chess::kBlackKingSide | chess::kBlackQueenSide);
    case 63: return 15 & ~chess::kBlackKingSide;
    default: return 15;
  }
}

}  // namespace

// White is to move and no pawn has just stepped two squares, so the key needs just the pieces and
// the castling rights.
QuickBoard::QuickBoard() {
  const Tables& t = T();
  const chess::Position start = chess::Position::Start();
  for (int s = 0; s < 64; ++s) {
    const chess::Piece p = start.At(s);
    at_[s] = p;
    if (p == chess::kNoPiece) continue;
    colour_[chess::ColourOf(p)] |= Bit(s);
    kind_[chess::KindOf(p)] |= Bit(s);
    key_ ^= t.PieceKey[p][s];
  }
  castling_ = start.CastlingRights();
  key_ ^= t.CastlingKey[castling_];
}

uint64_t QuickBoard::Key() const {
  const Tables& t = T();
  uint64_t key = key_;
  // The file counts only when a pawn of the side to move attacks the passed square, found by
  // looking from that square with the other colour's pawn attacks. After e2-e4 the square is 20
  // (e3), and a black pawn on 27 (d4) or 29 (f4) makes it count. Whether that pawn is pinned is
  // not asked.
  if (en_passant_ >= 0 && (t.Pawn[side_ ^ 1][en_passant_] & kind_[kPawn] & colour_[side_]) != 0) {
    key ^= t.EnPassantKey[en_passant_ % 8];
  }
  return key;
}

// Looks outward from the square: a knight's jump from it that lands on a knight means that knight
// attacks it. The caller passes the occupancy, so it can ask about a board with pieces moved, but
// the attackers still come from the present sets. The empty-board rays are tried first to spare
// walking blocked ones.
uint64_t QuickBoard::AttackersOf(int square, int by, uint64_t occupied) const {
  const Tables& t = T();
  const uint64_t them = colour_[by];
  const uint64_t straight = (kind_[kRook] | kind_[kQueen]) & them;
  const uint64_t diagonal = (kind_[kBishop] | kind_[kQueen]) & them;
  return (t.Pawn[by ^ 1][square] & kind_[kPawn] & them) | (t.Knight[square] & kind_[kKnight] & them) |
         (t.King[square] & kind_[kKing] & them) |
         ((straight & t.StraightRays[square]) != 0 ? Straight(t, square, occupied) & straight : 0) |
         ((diagonal & t.DiagonalRays[square]) != 0 ? Diagonal(t, square, occupied) & diagonal : 0);
}

// The capture en passant from from leaves the king out of check: the two
// pawns gone from their squares and the capturing one on the square passed.
bool QuickBoard::EnPassantLegal(int from, int king) const {
  // The captured pawn stands on the capturer's rank and the passed square's file: from 36 (e5) to
  // 43 (d6) it is on 35 (d5).
  const int taken = (from / 8) * 8 + en_passant_ % 8;
  const uint64_t occupied = ((colour_[0] | colour_[1]) ^ Bit(from) ^ Bit(taken)) | Bit(en_passant_);
  // The captured pawn is still in the piece sets, so it is masked out of the attackers.
  return (AttackersOf(king, side_ ^ 1, occupied) & ~Bit(taken)) == 0;
}

// The pieces of the side to move pinned to its king.
uint64_t QuickBoard::Pinned(int king) const {
  const Tables& t = T();
  const uint64_t them = colour_[side_ ^ 1];
  const uint64_t occupied = colour_[0] | colour_[1];
  // Enemy sliders that would attack the king on an empty board.
  const uint64_t snipers = (t.StraightRays[king] & (kind_[kRook] | kind_[kQueen]) & them) |
                           (t.DiagonalRays[king] & (kind_[kBishop] | kind_[kQueen]) & them);
  uint64_t pinned = 0;
  for (uint64_t s = snipers; s != 0; s &= s - 1) {
    // Exactly one piece in between makes a pin, and only if it is the side to move's own; x & (x -
    // 1) is zero when a single bit is set.
    const uint64_t between = t.Between[king][std::countr_zero(s)] & occupied;
    if (between != 0 && (between & (between - 1)) == 0) pinned |= between & colour_[side_];
  }
  return pinned;
}

// Where the piece on from may go by its moves alone (no move takes a king).
uint64_t QuickBoard::Reach(int from, uint8_t kind) const {
  const Tables& t = T();
  const int us = side_;
  const uint64_t occupied = colour_[0] | colour_[1];
  const uint64_t takeable = colour_[us ^ 1] & ~kind_[kKing];
  const uint64_t free = ~occupied | takeable;
  if (kind == kPawn) {
    uint64_t to = t.Pawn[us][from] & takeable;
    const int forward = us == chess::kWhite ? 8 : -8;
    // A pawn on its last rank would step off the board here; Play puts the promoted piece there
    // instead, so none stands on it.
    if ((occupied & Bit(from + forward)) == 0) {
      to |= Bit(from + forward);
      const bool home = us == chess::kWhite ? from / 8 == 1 : from / 8 == 6;
      // Tested inside the single step, since a pawn cannot jump over a piece in front of it.
      if (home && (occupied & Bit(from + 2 * forward)) == 0) to |= Bit(from + 2 * forward);
    }
    return to;
  }
  if (kind == kKnight) return t.Knight[from] & free;
  if (kind == kKing) return t.King[from] & free;
  uint64_t to = 0;
  // A queen is neither bishop nor rook and so gets both sets.
  if (kind != kBishop) to |= Straight(t, from, occupied);
  if (kind != kRook) to |= Diagonal(t, from, occupied);
  return to & free;
}

void QuickBoard::Generate() {
  const Tables& t = T();
  const int king = std::countr_zero(kind_[kKing] & colour_[side_]);
  const uint64_t checkers = AttackersOf(king, side_ ^ 1, colour_[0] | colour_[1]);
  uint64_t allowed = ~uint64_t{0};  // for a move of another piece than the king
  // With one checker, other pieces may capture it or step in between: a rook on e8 against a king
  // on e1 leaves e2 to e8. Against a knight Between is empty, so only the capture remains. With
  // two checkers only the king can move.
  if (checkers != 0) {
    allowed = (checkers & (checkers - 1)) != 0 ? 0 : checkers | t.Between[king][std::countr_zero(checkers)];
  }
  const uint64_t pinned = Pinned(king);
  const uint64_t last_rank = side_ == chess::kWhite ? 0xFF00000000000000ull : 0xFFull;
  count_ = 0;
  for (uint64_t pieces = colour_[side_]; pieces != 0; pieces &= pieces - 1) {
    const int from = std::countr_zero(pieces);
    const uint8_t kind = chess::KindOf(at_[from]);
    uint64_t to = Reach(from, kind);
    if (kind == kKing) {
      // Whether the king may go there is asked only of the squares that
      // matter (KingMoves): most positions need few of them.
      king_unsure_ = to;
      king_safe_ = 0;
      king_index_ = count_;
      to = 0;
    } else {
      to &= allowed;
      // A pinned piece may still move along the line through its king, the capture of the pinning
      // piece included.
      if ((pinned & Bit(from)) != 0) to &= t.Line[king][from];
      // Added after the check and pin masks, as neither fits this capture: the pawn taken is not
      // on the target square, and two pawns leaving one rank can open it to a rook. EnPassantLegal
      // tests the resulting board instead.
      if (kind == kPawn && en_passant_ >= 0 && (t.Pawn[side_][from] & Bit(en_passant_)) != 0 &&
          ((colour_[0] | colour_[1]) & Bit(en_passant_)) == 0 && EnPassantLegal(from, king)) {
        to |= Bit(en_passant_);
      }
    }
    Targets& out = targets_[count_++];
    out.From = static_cast<int8_t>(from);
    out.Kind = kind;
    out.Plain = kind == kPawn ? to & ~last_rank : to;
    out.Promoted = kind == kPawn ? to & last_rank : 0;
  }
  castle_from_ = -1;
  // Must follow the loop, which resets king_safe_ when it meets the king; Castlings adds its
  // squares to that set.
  if (checkers == 0) Castlings(king);
  generated_ = true;
}

// Castling: the rights, the king and rook at home, the squares between
// empty, and the king neither in check (asked before) nor passing or
// reaching an attacked square.
void QuickBoard::Castlings(int king) {
  const int us = side_;
  const int home = us == chess::kWhite ? 4 : 60;
  const uint8_t king_side = us == chess::kWhite ? chess::kWhiteKingSide : chess::kBlackKingSide;
  const uint8_t queen_side = us == chess::kWhite ? chess::kWhiteQueenSide : chess::kBlackQueenSide;
  if (king != home || (castling_ & (king_side | queen_side)) == 0) return;
  const chess::Piece rook = chess::MakePiece(static_cast<chess::Colour>(us), chess::kRook);
  const uint64_t occupied = colour_[0] | colour_[1];
  const auto attacked = [&](int square, uint64_t occ) { return AttackersOf(square, us ^ 1, occ) != 0; };
  uint64_t castles = 0;
  // The king's final square is tested with king and rook already moved, the four XORs taking them
  // from e and h to g and f.
  if ((castling_ & king_side) != 0 && at_[home + 3] == rook &&
      (occupied & (Bit(home + 1) | Bit(home + 2))) == 0 && !attacked(home + 1, occupied) &&
      !attacked(home + 2, occupied ^ Bit(home) ^ Bit(home + 2) ^ Bit(home + 3) ^ Bit(home + 1))) {
    castles |= Bit(home + 2);
  }
  // The square next to the rook has to be empty but may be attacked, since the king does not cross
  // it.
  if ((castling_ & queen_side) != 0 && at_[home - 4] == rook &&
      (occupied & (Bit(home - 1) | Bit(home - 2) | Bit(home - 3))) == 0 && !attacked(home - 1, occupied) &&
      !attacked(home - 2, occupied ^ Bit(home) ^ Bit(home - 2) ^ Bit(home - 4) ^ Bit(home - 1))) {
    castles |= Bit(home - 2);
  }
  if (castles != 0) castle_from_ = home;
  // These squares go straight into the safe set and not into king_unsure_, so KingMoves returns
  // them without a further test.
  king_safe_ |= castles;
}

// The number of legal moves whose code is below the move's: code is from |
// to << 6 | promotion << 12, so every plain move comes before every
// promotion, and among the promotions knights come first, then bishops,
// rooks, queens.
int QuickBoard::PlaceOf(const chess::Move& move) {
  const int code_to = static_cast<unsigned char>(move.to);
  const int code_from = static_cast<unsigned char>(move.from);
  int place = 0;
  int legal = 0;  // all of them, asked for next (LegalCount)
  for (int i = 0; i < count_; ++i) {
    Targets& p = targets_[i];
    // The rank and the total need all of the king's moves, while Resolve may have asked about one
    // square.
    if (i == king_index_) p.Plain = KingMoves(~uint64_t{0});
    const int plain = Count(p.Plain);
    const int promoted = Count(p.Promoted);
    legal += plain + 4 * promoted;
    const bool from_below = p.From < code_from;
    if (move.promotion == chess::kNoKind) {
      // The target square weighs more than the origin. For 12 to 28, each plain move to squares 0
      // to 27 counts, and so does one to 28 from a square below 12.
      place += Count(p.Plain & Below(code_to)) + (from_below && (p.Plain & Bit(code_to)) != 0 ? 1 : 0);
    } else {
      // Whole groups of lesser promotions come first: for a rook, the knight and bishop groups add
      // two for each promotion square. Moves of the same group are then ranked by target and
      // origin as above.
      place += plain + promoted * (move.promotion - kKnight) + Count(p.Promoted & Below(code_to)) +
               (from_below && (p.Promoted & Bit(code_to)) != 0 ? 1 : 0);
    }
  }
  legal_ = legal;
  return place;
}

// The king's legal moves among wanted: the squares not yet asked are asked now.
uint64_t QuickBoard::KingMoves(uint64_t wanted) {
  const int from = static_cast<unsigned char>(targets_[king_index_].From);
  // The king is lifted off the board so that it does not shield the squares behind it: checked on
  // e2 by a rook on e8, it may not step back to e1.
  const uint64_t occupied = (colour_[0] | colour_[1]) ^ Bit(from);
  for (uint64_t ask = king_unsure_ & wanted; ask != 0; ask &= ask - 1) {
    const int square = std::countr_zero(ask);
    if (AttackersOf(square, side_ ^ 1, occupied) == 0) king_safe_ |= Bit(square);
  }
  // Squares asked about are struck off, so a later call does not test them again.
  king_unsure_ &= ~wanted;
  return king_safe_ & wanted;
}

// move and place mean something only when this returns true; a failed call may already have
// written to move.
bool QuickBoard::Resolve(std::string_view text, chess::Move& move, int& place) {
  San san;
  if (!ParsePlain(text, san)) return false;
  if (!generated_) Generate();
  // Asks about the one square named; the king's other squares wait for PlaceOf, which runs once a
  // single move has been found.
  if (san.Kind == kKing && !san.Castle) targets_[king_index_].Plain = KingMoves(Bit(san.To));
  int found = 0;
  if (san.Castle) {
    const int to = castle_from_ + (san.KingSide ? 2 : -2);
    if (castle_from_ < 0) return false;
    if ((king_safe_ & Bit(to)) != 0) found = 1;
    move = chess::Move{static_cast<int8_t>(castle_from_), static_cast<int8_t>(to), chess::kNoKind,
                       chess::Move::kCastle};
  } else {
    for (int i = 0; i < count_; ++i) {
      const Targets& p = targets_[i];
      if (p.Kind != san.Kind || (san.FromFile >= 0 && p.From % 8 != san.FromFile) ||
          (san.FromRank >= 0 && p.From / 8 != san.FromRank)) {
        continue;
      }
      const bool plain = (p.Plain & Bit(san.To)) != 0 && san.Promotion == chess::kNoKind;
      const bool promoted = (p.Promoted & Bit(san.To)) != 0 && san.Promotion != chess::kNoKind;
      if (!plain && !promoted) continue;
      // King targets include castling squares, so a text such as Kg1 from e1 must not be matched
      // to one.
      if (p.Kind == kKing && std::abs(san.To - p.From) == 2) continue;  // a castling, written as one
      ++found;
      move = chess::Move{p.From, static_cast<int8_t>(san.To), static_cast<chess::Kind>(san.Promotion), 0};
    }
    if (found == 1) {
      if (at_[move.to] != chess::kNoPiece) move.flags |= chess::Move::kCapture;
      // The square passed is empty, so the test above does not mark this as a capture.
      if (san.Kind == kPawn && move.to == en_passant_)
        move.flags |= chess::Move::kCapture | chess::Move::kEnPassant;
      if (san.Kind == kPawn && std::abs(move.to - move.from) == 16) move.flags |= chess::Move::kDoubleStep;
    }
  }
  // No match and more than one match are refused alike; an ambiguous text is not settled by taking
  // the first.
  if (found != 1) return false;
  place = PlaceOf(move);
  return true;
}

// After a successful Resolve the number is already there, left by PlaceOf. Otherwise it is summed
// here, 20 in the opening position: 16 pawn moves and 4 by knights.
int QuickBoard::LegalCount() {
  if (legal_ >= 0) return legal_;
  if (!generated_) Generate();
  int count = 0;
  for (int i = 0; i < count_; ++i) {
    const Targets& p = targets_[i];
    // The king's entry may hold just the square Resolve asked about, so its moves are completed
    // through KingMoves; each promotion square stands for four moves.
    count += i == king_index_ ? Count(KingMoves(~uint64_t{0})) : Count(p.Plain) + 4 * Count(p.Promoted);
  }
  legal_ = count;
  return count;
}

// The move is not checked: it has to be legal here and carry the flags Resolve sets, since en
// passant and castling are known by them.
void QuickBoard::Play(const chess::Move& m) {
  const Tables& t = T();
  const auto take = [&](int square) {
    const chess::Piece p = at_[square];
    if (p == chess::kNoPiece) return;
    colour_[chess::ColourOf(p)] ^= Bit(square);
    kind_[chess::KindOf(p)] ^= Bit(square);
    key_ ^= t.PieceKey[p][square];
    at_[square] = chess::kNoPiece;
  };
  const auto put = [&](int square, chess::Piece p) {
    colour_[chess::ColourOf(p)] |= Bit(square);
    kind_[chess::KindOf(p)] |= Bit(square);
    key_ ^= t.PieceKey[p][square];
    at_[square] = p;
  };
  const chess::Piece piece = at_[m.from];
  // Clears a captured piece before the mover arrives; on an empty square it does nothing.
  take(m.to);
  take(m.from);
  put(m.to, m.promotion != chess::kNoKind ? chess::MakePiece(static_cast<chess::Colour>(side_), m.promotion)
                                          : piece);
  if (m.IsEnPassant()) {
    take((m.from / 8) * 8 + m.to % 8);
  } else if (m.IsCastle()) {
    const bool king_side = m.to > m.from;
    // The rook jumps over the king: from e1 (4), it goes from 7 to 5 on the king's side and from 0
    // to 3 on the queen's.
    const int rook_from = king_side ? m.from + 3 : m.from - 4;
    const chess::Piece rook = at_[rook_from];
    take(rook_from);
    put(king_side ? m.from + 1 : m.from - 1, rook);
  }
  key_ ^= t.CastlingKey[castling_];
  // Both squares count: leaving a home square gives up rights, and so does a capture on a rook's
  // corner. The old set's term leaves the key before this and the new one enters after.
  castling_ = static_cast<uint8_t>(castling_ & Keep(m.from) & Keep(m.to));
  key_ ^= t.CastlingKey[castling_];
  // The square passed over lies midway, 20 for a pawn going from 12 to 28. It is noted even when
  // no pawn can capture there, and Key decides whether it matters.
  en_passant_ = chess::KindOf(piece) == kPawn && std::abs(m.to - m.from) == 16 ? (m.from + m.to) / 2 : -1;
  side_ ^= 1;
  key_ ^= t.SideKey;
  // The targets and the count belong to the position just left; without this the next Resolve
  // would match against them.
  generated_ = false;
  legal_ = -1;
}

}  // namespace gambitry::database
