// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/position.h"

#include <algorithm>
#include <cstdlib>

namespace gambitry::chess {
namespace {

// The eight directions as 0..63 steps, straight ones first, with the
// number of steps from each square to the edge in each of them.
constexpr std::array<int, 8> kSteps{8, -8, 1, -1, 9, 7, -7, -9};
constexpr std::array<int, 8> kFileSteps{0, 0, 1, -1, 1, -1, 1, -1};
constexpr std::array<int, 8> kRankSteps{1, -1, 0, 0, 1, 1, -1, -1};

constexpr bool OnBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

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
      int n = 0;
      while (OnBoard(file + (n + 1) * kFileSteps[d], rank + (n + 1) * kRankSteps[d])) ++n;
      g.ray_length[s][d] = static_cast<uint8_t>(n);
      if (n > 0) g.king[s][kings++] = static_cast<int8_t>(s + kSteps[d]);
      if (OnBoard(file + kJumpFile[d], rank + kJumpRank[d])) {
        g.knight[s][knights++] = static_cast<int8_t>((rank + kJumpRank[d]) * 8 + file + kJumpFile[d]);
      }
    }
    for (int k = knights; k < 8; ++k) g.knight[s][k] = kNoSquare;
    for (int k = kings; k < 8; ++k) g.king[s][k] = kNoSquare;
  }
  return g;
}

constexpr Geometry kGeometry = MakeGeometry();

constexpr int kA1 = 0, kE1 = 4, kH1 = 7;
constexpr int kA8 = 56, kE8 = 60, kH8 = 63;

constexpr int RankOf64(int s) {
  return s / 8;
}
constexpr int FileOf64(int s) {
  return s % 8;
}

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

Position Position::FromCells(const BoardCells& cells, bool white_to_move) {
  Position pos;
  for (int s = 0; s < 64; ++s) {
    const Code c = cells[static_cast<size_t>(SquareOf64(s))];
    if (!IsPieceCode(c)) continue;
    const char letter = c.IsWhite() ? c.c[1] : static_cast<char>(c.c[1] - 'A' + 'a');
    pos.board_[static_cast<size_t>(s)] = PieceOfLetter(letter);
  }
  pos.side_ = white_to_move ? kWhite : kBlack;
  return pos;
}

BoardCells Position::ToCells() const {
  BoardCells cells{};
  cells.fill(kBorder);
  for (int s = 0; s < 64; ++s) {
    const Piece p = board_[static_cast<size_t>(s)];
    Code c = kEmpty;
    if (p != kNoPiece) c = Code(ColourOf(p) == kWhite ? 'W' : 'B', " PNBRQK"[KindOf(p)]);
    cells[static_cast<size_t>(SquareOf64(s))] = c;
  }
  return cells;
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
  if (RankOf64(to) == 0 || RankOf64(to) == 7) {
    for (const Kind k : {kQueen, kRook, kBishop, kKnight}) {
      out.Add(Move{static_cast<int8_t>(from), static_cast<int8_t>(to), k, flags});
    }
  } else {
    AddMove(out, target, from, to, flags);
  }
}

}  // namespace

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
    if (f < 0 || f > 7) continue;
    const int t = ahead + df;
    const Piece target = At(t);
    if (target != kNoPiece && ColourOf(target) == Other(side_))
      AddPawnMove(out, target, s, t, Move::kCapture);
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
