// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engine_position.h"

#include <algorithm>

#include "record/game_record.h"
#include "rules/board.h"

namespace gambitry::engine {
namespace {

constexpr Square kE1 = 15, kA1 = 11, kH1 = 18, kE8 = 85, kA8 = 81, kH8 = 88;

Code At(const BoardCells& board, int square) {
  if (square < 0 || square > 99) return kBorder;
  return board[static_cast<size_t>(square)];
}

char FenLetter(Code code) {
  const char kind = code.c[1];
  return code.IsWhite() ? kind : static_cast<char>(kind - 'A' + 'a');
}

std::string SquareText(Square square) {
  return std::string{static_cast<char>('a' + FileOf(square) - 1), static_cast<char>('0' + RankOf(square))};
}

}  // namespace

std::string ListingSquare(Square square) {
  return std::string{static_cast<char>('A' + FileOf(square) - 1), static_cast<char>('0' + RankOf(square))};
}

bool Attacked(const BoardCells& board, Square square, bool by_white) {
  const char colour = by_white ? 'W' : 'B';
  auto is = [&](int sq, char kind) {
    const Code c = At(board, sq);
    return IsPlayingSquare(sq) && c.c[0] == colour && c.c[1] == kind;
  };
  // Pawns attack towards the other side.
  const int pawn_from = by_white ? -10 : 10;
  if (is(square + pawn_from - 1, 'P') || is(square + pawn_from + 1, 'P')) return true;
  for (int d : {8, 12, 19, 21, -8, -12, -19, -21}) {
    if (is(square + d, 'N')) return true;
  }
  for (int d : {1, -1, 10, -10, 9, 11, -9, -11}) {
    if (is(square + d, 'K')) return true;
  }
  for (int d : {1, -1, 10, -10, 9, 11, -9, -11}) {
    const bool straight = d == 1 || d == -1 || d == 10 || d == -10;
    for (int sq = square + d; IsPlayingSquare(sq); sq += d) {
      const Code c = At(board, sq);
      if (c == kEmpty) continue;
      if (c.c[0] == colour && (c.c[1] == 'Q' || c.c[1] == (straight ? 'R' : 'B'))) return true;
      break;
    }
  }
  return false;
}

std::string MakeFen(const FenFields& f) {
  std::string fen;
  for (int rank = 8; rank >= 1; --rank) {
    int empty = 0;
    for (int file = 1; file <= 8; ++file) {
      const Code c = At(f.Board, SquareAt(rank, file));
      if (!IsPieceCode(c)) {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += FenLetter(c);
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (rank > 1) fen += '/';
  }
  fen += f.WhiteToMove ? " w " : " b ";
  const bool white_king = At(f.Board, kE1) == Code("WK");
  const bool black_king = At(f.Board, kE8) == Code("BK");
  std::string castling;
  if (f.WhiteKingSide && white_king && At(f.Board, kH1) == Code("WR")) castling += 'K';
  if (f.WhiteQueenSide && white_king && At(f.Board, kA1) == Code("WR")) castling += 'Q';
  if (f.BlackKingSide && black_king && At(f.Board, kH8) == Code("BR")) castling += 'k';
  if (f.BlackQueenSide && black_king && At(f.Board, kA8) == Code("BR")) castling += 'q';
  fen += castling.empty() ? "-" : castling;
  // The square behind a pawn of the side not to move that has just passed
  // it: rank 3 with Black to move, rank 6 with White to move.
  bool ep = false;
  if (IsPlayingSquare(f.EnPassant) && At(f.Board, f.EnPassant) == kEmpty) {
    if (!f.WhiteToMove && RankOf(f.EnPassant) == 3) ep = At(f.Board, f.EnPassant + 10) == Code("WP");
    if (f.WhiteToMove && RankOf(f.EnPassant) == 6) ep = At(f.Board, f.EnPassant - 10) == Code("BP");
  }
  fen += ' ';
  fen += ep ? SquareText(f.EnPassant) : "-";
  fen += ' ' + std::to_string(std::max(0, f.HalfMoveClock)) + ' ' +
         std::to_string(std::max(1, f.FullMoveNumber));
  return fen;
}

std::string ImpossibleReason(const BoardCells& board, bool white_to_move) {
  int kings[2] = {0, 0};
  Square king_at[2] = {0, 0};
  for (int rank = 1; rank <= 8; ++rank) {
    for (int file = 1; file <= 8; ++file) {
      const Square sq = SquareAt(rank, file);
      const Code c = At(board, sq);
      if (c == kEmpty) continue;
      if (!IsPieceCode(c)) return "square " + ListingSquare(sq) + " holds no piece code (" + c.Str() + ")";
      if (c.c[1] == 'K') {
        const int side = c.IsWhite() ? 0 : 1;
        ++kings[side];
        king_at[side] = sq;
      }
      if (c.c[1] == 'P' && (rank == 1 || rank == 8)) {
        return std::string(c.IsWhite() ? "a White" : "a Black") + " pawn stands on " + ListingSquare(sq) +
               ", on the " + (rank == 1 ? "first" : "last") + " rank";
      }
    }
  }
  for (int side = 0; side < 2; ++side) {
    const std::string name = side == 0 ? "White" : "Black";
    if (kings[side] == 0) return name + " has no king";
    if (kings[side] > 1) return name + " has more than one king";
  }
  const int waiting = white_to_move ? 1 : 0;  // the side not to move
  if (Attacked(board, king_at[waiting], waiting == 1)) {
    return std::string(waiting == 0 ? "White" : "Black") + " is in check with " +
           (white_to_move ? "White" : "Black") + " to move";
  }
  return {};
}

std::vector<int16_t> RecordPath(const RecordState& rec) {
  int16_t x = rec.CurrentNode;
  if (x < 0 || x >= NoNode || !HoldsMove(rec, x)) {
    // After a line switch the board shows the line's start: the position
    // after its branch move.
    x = BranchNodeOf(rec, rec.CurrentLine);
    if (x < 0 || x >= NoNode || !HoldsMove(rec, x)) return {};
  }
  std::vector<int16_t> path;
  for (int steps = 0; x >= 0 && x < NoNode && steps < kNodeCount; ++steps) {
    if (!HoldsMove(rec, x)) break;
    path.push_back(x);
    x = rec.NodeTable[static_cast<size_t>(x)].PrevIndex;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

EnginePosition PositionForEngine(const BoardCells& board, int16_t white_to_move, const RecordState& rec) {
  EnginePosition out;
  const std::vector<int16_t> path = RecordPath(rec);
  FenFields& f = out.Fields;
  f.WhiteKingSide = f.WhiteQueenSide = f.BlackKingSide = f.BlackQueenSide = true;
  // The path is replayed from the opening position only to learn what
  // moved: the pieces sent are those of board.
  BoardCells replay = OpeningPosition();
  int halfmove = 0;
  Square en_passant = 0;
  for (const int16_t index : path) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(index)];
    const Square from = node.FromSquare;
    const Square to = node.ToSquare;
    if (!IsPlayingSquare(from) || !IsPlayingSquare(to)) continue;
    const Code piece = replay[static_cast<size_t>(from)];
    const Code taken = replay[static_cast<size_t>(to)];
    const bool pawn = piece.c[1] == 'P';
    halfmove = pawn || taken != kEmpty || node.Material != kEmpty ? 0 : halfmove + 1;
    en_passant = pawn && (to - from == 20 || from - to == 20) ? static_cast<Square>((from + to) / 2) : 0;
    // A king or rook that moves, or a rook taken on its corner, ends the
    // castling on that side.
    for (const Square sq : {from, to}) {
      if (sq == kE1) f.WhiteKingSide = f.WhiteQueenSide = false;
      if (sq == kH1) f.WhiteKingSide = false;
      if (sq == kA1) f.WhiteQueenSide = false;
      if (sq == kE8) f.BlackKingSide = f.BlackQueenSide = false;
      if (sq == kH8) f.BlackKingSide = false;
      if (sq == kA8) f.BlackQueenSide = false;
    }
    replay[static_cast<size_t>(to)] = piece;
    replay[static_cast<size_t>(from)] = kEmpty;
    if (node.Special == Code("EP")) {
      replay[static_cast<size_t>(to + (piece.IsWhite() ? -10 : 10))] = kEmpty;
    } else if (node.Special == Code("CK") || node.Special == Code("CQ")) {
      const bool king_side = node.Special == Code("CK");
      const int rank_base = from - FileOf(from);
      const Square rook_from = static_cast<Square>(rank_base + (king_side ? 8 : 1));
      const Square rook_to = static_cast<Square>(rank_base + (king_side ? 6 : 4));
      replay[static_cast<size_t>(rook_to)] = replay[static_cast<size_t>(rook_from)];
      replay[static_cast<size_t>(rook_from)] = kEmpty;
    } else if (node.Special.c[0] == 'P') {
      replay[static_cast<size_t>(to)] = Code(piece.c[0], node.Special.c[1]);
    }
    out.LastMove = index;
  }
  out.Ply = static_cast<int>(path.size());
  f.Board = board;
  f.WhiteToMove = white_to_move != 0;
  f.EnPassant = en_passant;
  f.HalfMoveClock = halfmove;
  f.FullMoveNumber = out.Ply / 2 + 1;
  out.Impossible = ImpossibleReason(board, f.WhiteToMove);
  if (out.Impossible.empty()) out.Fen = MakeFen(f);
  return out;
}

}  // namespace gambitry::engine
