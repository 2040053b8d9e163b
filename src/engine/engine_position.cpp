// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engine_position.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "record/game_record.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "rules/notation.h"
#include "rules/position.h"

namespace gambitry::engine {
namespace {

Code At(const BoardCells& board, int square) {
  if (square < 0 || square > 99) return kBorder;
  return board[static_cast<size_t>(square)];
}

}  // namespace

bool Attacked(const BoardCells& board, Square square, bool by_white) {
  return CellAttacked(board, square, by_white);
}

std::string MakeFen(const FenFields& f) {
  chess::Position pos = chess::Position::FromCells(f.Board, f.WhiteToMove);
  const bool white_king = At(f.Board, 15) == Code("WK");
  const bool black_king = At(f.Board, 85) == Code("BK");
  uint8_t castling = 0;
  if (f.WhiteKingSide && white_king && At(f.Board, 18) == Code("WR")) castling |= chess::kWhiteKingSide;
  if (f.WhiteQueenSide && white_king && At(f.Board, 11) == Code("WR")) castling |= chess::kWhiteQueenSide;
  if (f.BlackKingSide && black_king && At(f.Board, 88) == Code("BR")) castling |= chess::kBlackKingSide;
  if (f.BlackQueenSide && black_king && At(f.Board, 81) == Code("BR")) castling |= chess::kBlackQueenSide;
  pos.SetCastlingRights(castling);
  // The square behind a pawn of the side not to move that has just passed
  // it: rank 3 with Black to move, rank 6 with White to move.
  bool ep = false;
  if (IsPlayingSquare(f.EnPassant) && At(f.Board, f.EnPassant) == kEmpty) {
    if (!f.WhiteToMove && RankOf(f.EnPassant) == 3) ep = At(f.Board, f.EnPassant + 10) == Code("WP");
    if (f.WhiteToMove && RankOf(f.EnPassant) == 6) ep = At(f.Board, f.EnPassant - 10) == Code("BP");
  }
  if (ep) pos.SetEnPassant(Index64(f.EnPassant));
  pos.SetClocks(std::max(0, f.HalfMoveClock), std::max(1, f.FullMoveNumber));
  return pos.ToFen();
}

std::string ImpossibleReason(const BoardCells& board, bool white_to_move) {
  // Square by square from a1 a cell that holds no piece code or a pawn on
  // an end rank is told first, then the kings, then the check, then the
  // rest (the counts of men, a check no move gives): the rules
  // find the faults, the engine words them in its own order.
  int bad_code = 64;
  for (int s = 0; s < 64 && bad_code == 64; ++s) {
    const Code c = At(board, SquareOf64(s));
    if (c != kEmpty && !IsPieceCode(c)) bad_code = s;
  }
  const std::vector<chess::SetUpProblem> problems =
      chess::Position::FromCells(board, white_to_move).SetUpProblems();
  const auto first = [&](std::initializer_list<chess::SetUpFault> faults) {
    return std::find_if(problems.begin(), problems.end(), [&](const chess::SetUpProblem& p) {
      return std::find(faults.begin(), faults.end(), p.Fault) != faults.end();
    });
  };
  const auto side = [](chess::Colour c) { return std::string(c == chess::kWhite ? "White" : "Black"); };
  const auto pawn = first({chess::SetUpFault::PawnOnEndRank});
  if (bad_code < 64 && (pawn == problems.end() || bad_code < pawn->Square)) {
    const Square sq = SquareOf64(bad_code);
    return "square " + ListingSquare(sq) + " holds no piece code (" + At(board, sq).Str() + ")";
  }
  if (pawn != problems.end()) {
    const Square sq = SquareOf64(pawn->Square);
    return "a " + side(pawn->Side) + " pawn stands on " + ListingSquare(sq) + ", on the " +
           (RankOf(sq) == 1 ? "first" : "last") + " rank";
  }
  if (const auto king = first({chess::SetUpFault::NoKing, chess::SetUpFault::ManyKings});
      king != problems.end()) {
    return side(king->Side) +
           (king->Fault == chess::SetUpFault::NoKing ? " has no king" : " has more than one king");
  }
  if (const auto check = first({chess::SetUpFault::WaitingSideInCheck}); check != problems.end()) {
    return side(check->Side) + " is in check with " + side(chess::Other(check->Side)) + " to move";
  }
  // What is left (too many men, a check no move gives) has no square to
  // name: the rules' own words.
  if (!problems.empty()) return chess::Position::FromCells(board, white_to_move).Validate();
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
  // The path is replayed from the game's start (the opening position or a
  // set-up one, with its rights, en passant square and clocks) only to
  // learn what moved: the pieces sent are those of board.
  const GameStart& start = rec.Start;
  f.WhiteKingSide = start.WhiteKingSide != 0;
  f.WhiteQueenSide = start.WhiteQueenSide != 0;
  f.BlackKingSide = start.BlackKingSide != 0;
  f.BlackQueenSide = start.BlackQueenSide != 0;
  BoardCells replay = start.SetUp != 0 ? StartBoard(rec) : OpeningPosition();
  int halfmove = start.HalfMoveClock;
  Square en_passant = start.EnPassant;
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
    UpdateCastlingRights(f, from, to);
    PlayOnCells(replay, from, to, node.Special);
    out.LastMove = index;
  }
  out.Ply = static_cast<int>(path.size());
  f.Board = board;
  f.WhiteToMove = white_to_move != 0;
  f.EnPassant = en_passant;
  f.HalfMoveClock = halfmove;
  f.FullMoveNumber = (PlyBase(rec) + out.Ply) / 2 + 1;
  out.Impossible = ImpossibleReason(board, f.WhiteToMove);
  if (out.Impossible.empty()) out.Fen = MakeFen(f);
  return out;
}

std::vector<PathMove> RecentMoves(const RecordState& rec, size_t most) {
  const std::vector<int16_t> path = RecordPath(rec);
  std::vector<PathMove> out;
  chess::Position pos = StartChessPosition(rec);
  bool replayable = true;
  const size_t first = path.size() > most ? path.size() - most : 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(path[i])];
    PathMove m;
    m.Number = (PlyBase(rec) + static_cast<int>(i)) / 2 + 1;
    m.White = WhiteMoves(rec, static_cast<int>(i) + 1);
    m.Listing = ListingMove(node.FromSquare, node.ToSquare, PromotionLetter(node));
    const bool promotes = node.Special.Colour() == 'P';
    if (replayable) {
      std::string uci = SquareName(node.FromSquare) + SquareName(node.ToSquare);
      if (promotes) uci += static_cast<char>(std::tolower(static_cast<unsigned char>(node.Special.c[1])));
      chess::Move move;
      if (IsPlayingSquare(node.FromSquare) && IsPlayingSquare(node.ToSquare) &&
          chess::FromUci(pos, uci, move).empty()) {
        m.San = chess::ToSan(pos, move);
        pos = pos.Play(move);
      } else {
        replayable = false;
      }
    }
    if (i >= first) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace gambitry::engine
