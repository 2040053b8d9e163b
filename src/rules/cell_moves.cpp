// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/cell_moves.h"

namespace gambitry {
namespace {

// The four flags of a start against the model's bits, in one order.
struct Flag4 {
  // A pointer to member lets one loop pair each flag with its bit, whichever GameStart it is
  // given.
  int16_t GameStart::*flag;
  uint8_t bit;
};
// CastlingRightsOf and SetCastlingRights both walk this table, so reading and writing cannot
// disagree on which bit belongs to which flag.
constexpr Flag4 kRightFlags[] = {{&GameStart::WhiteKingSide, chess::kWhiteKingSide},
                                 {&GameStart::WhiteQueenSide, chess::kWhiteQueenSide},
                                 {&GameStart::BlackKingSide, chess::kBlackKingSide},
                                 {&GameStart::BlackQueenSide, chess::kBlackQueenSide}};

}  // namespace

chess::Position PositionOfCells(const BoardCells& cells, bool white_to_move) {
  chess::Position pos;
  for (int s = 0; s < 64; ++s) {
    const Code c = cells[static_cast<size_t>(SquareOf64(s))];
    // Border, empty and unknown codes must stop here, before their characters are read as a colour
    // and a kind.
    if (!IsPieceCode(c)) continue;
    pos.Put(s, chess::MakePiece(c.IsWhite() ? chess::kWhite : chess::kBlack, chess::KindOfLetter(c.Kind())));
  }
  pos.SetSideToMove(white_to_move ? chess::kWhite : chess::kBlack);
  return pos;
}

BoardCells CellsOf(const chess::Position& pos) {
  BoardCells cells{};
  // The whole array starts as border and the loop then overwrites the 64 playing squares, so the
  // rim keeps the "KO" that ends a ray in the move generators.
  cells.fill(kBorder);
  for (int s = 0; s < 64; ++s) cells[static_cast<size_t>(SquareOf64(s))] = CodeAt(pos, SquareOf64(s));
  return cells;
}

Code CodeAt(const chess::Position& pos, Square square) {
  if (!IsPlayingSquare(square)) return kBorder;
  const chess::Piece p = pos.At(Index64(square));
  if (p == chess::kNoPiece) return kEmpty;
  return Code(chess::ColourOf(p) == chess::kWhite ? 'W' : 'B', chess::KindLetter(chess::KindOf(p)));
}

chess::Move MoveOfRecord(const chess::Position& pos, Square from, Square to, Code special) {
  chess::Move m{static_cast<int8_t>(Index64(from)), static_cast<int8_t>(Index64(to)), chess::kNoKind, 0};
  // The capture is read off the target square, so pos must be the position before the move.
  if (pos.At(m.to) != chess::kNoPiece) m.flags |= chess::Move::kCapture;
  const bool home = from == 15 || from == 85;
  if (special == Code("EP")) {
    // The target of an en passant capture is empty, so the test above has not set the capture
    // flag.
    m.flags |= chess::Move::kCapture | chess::Move::kEnPassant;
  } else if ((special == Code("CK") || special == Code("CQ")) && home) {
    // A castling code from any square but 15 or 85 (e1, e8) falls through and stays a plain move.
    m.flags |= chess::Move::kCastle;
  } else if (special.c[0] == 'P') {
    m.promotion = chess::KindOfLetter(special.c[1]);
  }
  return m;
}

Code SpecialOf(const chess::Move& move) {
  // The king's direction tells the side: e1 is index 4, so g1 (6) gives "CK" and c1 (2) gives
  // "CQ".
  if (move.IsCastle()) return move.to > move.from ? Code("CK") : Code("CQ");
  if (move.IsEnPassant()) return Code("EP");
  if (move.promotion != chess::kNoKind) return Code('P', chess::KindLetter(move.promotion));
  return Code("RM");
}

Code MaterialOf(const chess::Position& pos, const chess::Move& move) {
  // The side to move is the one capturing, so the pawn taken has the other colour; the target
  // square itself would read "MT".
  if (move.IsEnPassant()) return pos.SideToMove() == chess::kWhite ? Code("BP") : Code("WP");
  return CodeAt(pos, SquareOf64(move.to));
}

uint8_t CastlingRightsOf(const GameStart& start) {
  uint8_t rights = 0;
  for (const Flag4& f : kRightFlags) {
    if (start.*f.flag != 0) rights = static_cast<uint8_t>(rights | f.bit);
  }
  return rights;
}

void SetCastlingRights(GameStart& start, uint8_t rights) {
  // All four flags are written, so a right missing from the bits is cleared, not left as it was.
  for (const Flag4& f : kRightFlags) start.*f.flag = Flag((rights & f.bit) != 0);
}

chess::Move MoveOnSquares(Square from, Square to, char promotion) {
  chess::Move move;
  move.from = static_cast<int8_t>(Index64(from));
  move.to = static_cast<int8_t>(Index64(to));
  move.promotion = promotion == 0 ? chess::kNoKind : chess::KindOfLetter(promotion);
  return move;
}

Square FromCell(const chess::Move& move) {
  return SquareOf64(move.from);
}

Square ToCell(const chess::Move& move) {
  return SquareOf64(move.to);
}

char PromotionLetter(const chess::Move& move) {
  return move.promotion == chess::kNoKind ? '\0' : chess::KindLetter(move.promotion);
}

}  // namespace gambitry
