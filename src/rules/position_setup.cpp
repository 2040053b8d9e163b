// SPDX-License-Identifier: GPL-3.0-or-later
// The checks a set-up position must pass, and the checkers of a king.
#include <algorithm>
#include <cstdlib>

#include "rules/position.h"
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

// A castling right with the squares its king and rook start from.
struct Right {
  uint8_t bit;
  int king;
  int rook;
  Colour colour;
  const char* name;
};
constexpr Right kRights[] = {{kWhiteKingSide, kE1, kH1, kWhite, "K"},
                             {kWhiteQueenSide, kE1, kA1, kWhite, "Q"},
                             {kBlackKingSide, kE8, kH8, kBlack, "k"},
                             {kBlackQueenSide, kE8, kA8, kBlack, "q"}};

}  // namespace

namespace {

// The men of a side against what a game can leave it: 8 pawns, 16 men, and
// a promoted piece for each pawn missing. Beyond the queen, two rooks, two
// knights and a bishop of each square colour, every piece was a pawn.
void CountMen(const std::array<Piece, 64>& board, Colour c, std::vector<SetUpProblem>& problems) {
  std::array<int, 7> kinds{};
  std::array<int, 2> bishops{};  // on dark and on light squares
  int men = 0;
  for (int s = 0; s < 64; ++s) {
    const Piece p = board[static_cast<size_t>(s)];
    if (p == kNoPiece || ColourOf(p) != c) continue;
    ++men;
    ++kinds[KindOf(p)];
    if (KindOf(p) == kBishop) ++bishops[static_cast<size_t>((FileOf64(s) + RankOf64(s)) % 2)];
  }
  const auto beyond = [](int have, int at_start) { return std::max(0, have - at_start); };
  const int promoted = beyond(kinds[kQueen], 1) + beyond(kinds[kRook], 2) + beyond(kinds[kKnight], 2) +
                       beyond(bishops[0], 1) + beyond(bishops[1], 1);
  const int pawns = kinds[kPawn];
  if (pawns > 8) problems.push_back({SetUpFault::ManyPawns, c, -1, 0, pawns});
  if (men > 16) problems.push_back({SetUpFault::ManyMen, c, -1, 0, men});
  if (pawns <= 8 && promoted > 8 - pawns) problems.push_back({SetUpFault::ManyPromoted, c, -1, 0, promoted});
}

// The step from one square towards another on a line (rank, file or
// diagonal), or 0 when they share none.
int LineStep(int from, int to) {
  const int df = FileOf64(to) - FileOf64(from);
  const int dr = RankOf64(to) - RankOf64(from);
  if (df == 0 && dr == 0) return 0;
  if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return 0;
  return (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
}

bool IsSlider(Piece p) {
  return KindOf(p) == kBishop || KindOf(p) == kRook || KindOf(p) == kQueen;
}

// Whether the checkers of the king on king (squares) could all be given by
// one move: one, or two of which one is a slider the move uncovered, on
// another line than the other (no move opens one line on both sides).
bool PossibleCheckers(const Position& pos, int king, const std::vector<int>& checkers) {
  if (checkers.size() <= 1) return true;
  if (checkers.size() > 2) return false;
  const Piece a = pos.At(checkers[0]);
  const Piece b = pos.At(checkers[1]);
  if (!IsSlider(a) && !IsSlider(b)) return false;
  const int step_a = LineStep(king, checkers[0]);
  return step_a == 0 || step_a != -LineStep(king, checkers[1]);
}

}  // namespace

std::vector<int> Position::Checkers(Colour c) const {
  std::vector<int> checkers;
  const int king = KingSquare(c);
  if (king == kNoSquare) return checkers;
  // Each piece alone on the board but for the kings and what stands
  // between: a piece attacks the king when the others are left in place
  // and it is the only one of its side there.
  for (int s = 0; s < 64; ++s) {
    const Piece p = At(s);
    if (p == kNoPiece || ColourOf(p) == c || KindOf(p) == kKing) continue;
    Position alone = *this;
    for (int t = 0; t < 64; ++t) {
      const Piece q = At(t);
      // Other men of the attacking side become blockers of no threat.
      if (t != s && q != kNoPiece && ColourOf(q) != c) alone.Put(t, MakePiece(c, kPawn));
    }
    if (alone.Attacked(king, Other(c))) checkers.push_back(s);
  }
  return checkers;
}

std::vector<SetUpProblem> Position::SetUpProblems() const {
  std::vector<SetUpProblem> problems;
  bool one_king_each = true;
  for (const Colour c : {kWhite, kBlack}) {
    int kings = 0;
    for (const Piece p : board_) kings += p == MakePiece(c, kKing) ? 1 : 0;
    if (kings != 1) problems.push_back({kings == 0 ? SetUpFault::NoKing : SetUpFault::ManyKings, c});
    one_king_each = one_king_each && kings == 1;
  }
  for (const Colour c : {kWhite, kBlack}) CountMen(board_, c, problems);
  for (int s = 0; s < 64; ++s) {
    const Piece p = board_[static_cast<size_t>(s)];
    if (KindOf(p) != kPawn || (RankOf64(s) != 0 && RankOf64(s) != 7)) continue;
    problems.push_back({SetUpFault::PawnOnEndRank, ColourOf(p), s});
  }
  const Colour waiting = Other(side_);
  if (one_king_each && Attacked(KingSquare(waiting), side_)) {
    problems.push_back({SetUpFault::WaitingSideInCheck, waiting});
  }
  if (one_king_each) {
    const std::vector<int> checkers = Checkers(side_);
    if (!PossibleCheckers(*this, KingSquare(side_), checkers)) {
      problems.push_back({SetUpFault::ImpossibleCheck, side_, -1, 0, static_cast<int>(checkers.size())});
    }
  }
  for (const Right& r : kRights) {
    if ((castling_ & r.bit) == 0) continue;
    if (At(r.king) != MakePiece(r.colour, kKing) || At(r.rook) != MakePiece(r.colour, kRook)) {
      problems.push_back({SetUpFault::CastlingWithoutPair, r.colour, r.rook, r.bit});
    }
  }
  if (en_passant_ != kNoSquare) {
    // The pawn that passed stands one rank beyond the square, towards the
    // side to move; the square it left and the one it crossed are empty.
    const int forward = side_ == kWhite ? -8 : 8;
    const int pawn = en_passant_ + forward;
    const int origin = en_passant_ - forward;
    const bool rank_ok = RankOf64(en_passant_) == (side_ == kWhite ? 5 : 2);
    if (!rank_ok || At(pawn) != MakePiece(waiting, kPawn) || At(en_passant_) != kNoPiece ||
        At(origin) != kNoPiece) {
      problems.push_back({SetUpFault::EnPassantWithoutPawn, waiting, en_passant_});
    }
  }
  return problems;
}

std::string Position::Validate() const {
  const std::vector<SetUpProblem> problems = SetUpProblems();
  if (problems.empty()) return "";
  const SetUpProblem& first = problems.front();
  const std::string side = first.Side == kWhite ? "White" : "Black";
  const std::string square = first.Square >= 0 ? SquareName(SquareOf64(first.Square)) : "";
  switch (first.Fault) {
    case SetUpFault::NoKing: return side + " has no king";
    case SetUpFault::ManyKings: return side + " has more than one king";
    case SetUpFault::ManyPawns: return side + " has " + std::to_string(first.Count) + " pawns, more than 8";
    case SetUpFault::ManyMen: return side + " has " + std::to_string(first.Count) + " pieces, more than 16";
    case SetUpFault::ManyPromoted: {
      const auto pawns = std::count(board_.begin(), board_.end(), MakePiece(first.Side, kPawn));
      return side + " has more promoted pieces (" + std::to_string(first.Count) + ") than missing pawns (" +
             std::to_string(8 - pawns) + ")";
    }
    case SetUpFault::ImpossibleCheck:
      return side + " is in check from " + std::to_string(first.Count) +
             " pieces at once, which no move can give";
    case SetUpFault::PawnOnEndRank:
      return "a " + side + " pawn stands on " + square + ", on the " +
             (RankOf64(first.Square) == 0 ? "first" : "last") + " rank";
    case SetUpFault::WaitingSideInCheck:
      return side + " is in check with " + (side_ == kWhite ? "White" : "Black") + " to move";
    case SetUpFault::CastlingWithoutPair:
      for (const Right& r : kRights) {
        if (r.bit != first.Right) continue;
        return std::string("castling right ") + r.name + " without the king on " +
               SquareName(SquareOf64(r.king)) + " and the rook on " + SquareName(SquareOf64(r.rook));
      }
      break;
    case SetUpFault::EnPassantWithoutPawn:
      return "en passant square " + square + " without the pawn that just passed it";
  }
  return "";
}

uint8_t RightsAtHome(const Position& pos) {
  uint8_t rights = 0;
  for (const Right& r : kRights) {
    if (pos.At(r.king) == MakePiece(r.colour, kKing) && pos.At(r.rook) == MakePiece(r.colour, kRook))
      rights = static_cast<uint8_t>(rights | r.bit);
  }
  return rights;
}

}  // namespace gambitry::chess
