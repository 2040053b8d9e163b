// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/cell_moves.h"

#include "rules/position.h"

namespace gambitry {

bool CellAttacked(const BoardCells& board, Square square, bool by_white) {
  if (!IsPlayingSquare(square)) return false;
  const chess::Position pos = chess::Position::FromCells(board, !by_white);
  return pos.Attacked(Index64(square), by_white ? chess::kWhite : chess::kBlack);
}

void PlayOnCells(BoardCells& board, Square from, Square to, Code special) {
  const auto at = [&](int square) -> Code& { return board[static_cast<size_t>(square)]; };
  const Code piece = at(from);
  at(to) = piece;
  at(from) = kEmpty;
  if (special == Code("EP")) {
    at(SquareAt(RankOf(from), FileOf(to))) = kEmpty;
  } else if (special == Code("CK") || special == Code("CQ")) {
    const int base = RankOf(from) * 10;
    const bool king_side = special == Code("CK");
    const int rook_from = base + (king_side ? 8 : 1);
    const int rook_to = base + (king_side ? 6 : 4);
    at(rook_to) = at(rook_from);
    at(rook_from) = kEmpty;
  } else if (special.c[0] == 'P') {
    at(to) = Code(piece.c[0], special.c[1]);
  }
}

void UpdateCastlingRights(CellPosition& rights, Square from, Square to) {
  if (!IsPlayingSquare(from) || !IsPlayingSquare(to)) return;
  uint8_t bits = 0;
  if (rights.WhiteKingSide) bits |= chess::kWhiteKingSide;
  if (rights.WhiteQueenSide) bits |= chess::kWhiteQueenSide;
  if (rights.BlackKingSide) bits |= chess::kBlackKingSide;
  if (rights.BlackQueenSide) bits |= chess::kBlackQueenSide;
  bits = chess::RightsAfter(bits, Index64(from), Index64(to));
  rights.WhiteKingSide = (bits & chess::kWhiteKingSide) != 0;
  rights.WhiteQueenSide = (bits & chess::kWhiteQueenSide) != 0;
  rights.BlackKingSide = (bits & chess::kBlackKingSide) != 0;
  rights.BlackQueenSide = (bits & chess::kBlackQueenSide) != 0;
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
