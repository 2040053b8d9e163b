// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engine_position.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "record/game_record.h"
#include "rules/cell_moves.h"
#include "rules/notation.h"
#include "rules/position.h"

namespace gambitry::engine {
namespace {

// Squares are numbered rank times ten plus file, so 11 is A1 and 88 is H8. A number outside 0 to
// 99 reads as kBorder instead of reaching past the array.
Code At(const BoardCells& board, int square) {
  if (square < 0 || square > 99) return kBorder;
  return board[static_cast<size_t>(square)];
}

}  // namespace

std::string MakeFen(const chess::Position& position) {
  chess::Position pos = position;
  pos.SetCastlingRights(static_cast<uint8_t>(pos.CastlingRights() & chess::RightsAtHome(pos)));
  // The square behind a pawn of the side not to move that has just passed
  // it: rank 3 with Black to move, rank 6 with White to move.
  const int ep = pos.EnPassant();
  bool passed = false;
  if (ep != chess::kNoSquare && pos.At(ep) == chess::kNoPiece) {
    const bool white = pos.SideToMove() == chess::kWhite;
    if (!white && ep / 8 == 2) passed = pos.At(ep + 8) == chess::MakePiece(chess::kWhite, chess::kPawn);
    if (white && ep / 8 == 5) passed = pos.At(ep - 8) == chess::MakePiece(chess::kBlack, chess::kPawn);
  }
  if (!passed) pos.SetEnPassant(chess::kNoSquare);
  pos.SetClocks(std::max(0, pos.HalfMoveClock()), std::max(1, pos.MoveNumber()));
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
  const std::vector<chess::SetUpProblem> problems = PositionOfCells(board, white_to_move).SetUpProblems();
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
  if (!problems.empty()) return PositionOfCells(board, white_to_move).Validate();
  return {};
}

// Follows PrevIndex from the newest move back to the first, then reverses the list. It is empty
// when neither the current node nor the line's branch node holds a move.
std::vector<int16_t> RecordPath(const RecordState& rec) {
  int16_t x = rec.CurrentNode;
  if (x < 0 || x >= NoNode || !HoldsMove(rec, x)) {
    // After a line switch the board shows the line's start: the position
    // after its branch move.
    x = BranchNodeOf(rec, rec.CurrentLine);
    if (x < 0 || x >= NoNode || !HoldsMove(rec, x)) return {};
  }
  std::vector<int16_t> path;
  // Counting steps bounds the walk by the size of the table, so it ends even if the links run in a
  // circle.
  for (int steps = 0; x >= 0 && x < NoNode && steps < kNodeCount; ++steps) {
    if (!HoldsMove(rec, x)) break;
    path.push_back(x);
    x = rec.NodeTable[static_cast<size_t>(x)].PrevIndex;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<chess::Position> PathPositions(const RecordState& rec, const std::vector<int16_t>& path) {
  std::vector<chess::Position> out;
  out.reserve(path.size() + 1);
  chess::Position pos = StartChessPosition(rec);
  for (size_t i = 0;; ++i) {
    const int plies = static_cast<int>(i);
    pos.SetSideToMove(WhiteToMoveAfter(rec, plies) != 0 ? chess::kWhite : chess::kBlack);
    pos.SetClocks(pos.HalfMoveClock(), (PlyBase(rec) + plies) / 2 + 1);
    out.push_back(pos);
    if (i == path.size()) break;
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(path[i])];
    if (!IsPlayingSquare(node.FromSquare) || !IsPlayingSquare(node.ToSquare)) continue;
    pos = pos.Play(MoveOfRecord(pos, node.FromSquare, node.ToSquare, node.Special));
  }
  return out;
}

EnginePosition PositionForEngine(const BoardCells& board, int16_t white_to_move, const RecordState& rec) {
  EnginePosition out;
  const std::vector<int16_t> path = RecordPath(rec);
  // The path is replayed only to learn what moved: the pieces sent are
  // those of board.
  const chess::Position replay = PathPositions(rec, path).back();
  out.Ply = static_cast<int>(path.size());
  for (const int16_t index : path) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(index)];
    if (IsPlayingSquare(node.FromSquare) && IsPlayingSquare(node.ToSquare)) out.LastMove = index;
  }
  chess::Position& pos = out.Position;
  pos = PositionOfCells(board, white_to_move != 0);
  pos.SetCastlingRights(replay.CastlingRights());
  pos.SetEnPassant(replay.EnPassant());
  pos.SetClocks(replay.HalfMoveClock(), replay.MoveNumber());
  out.Impossible = ImpossibleReason(board, white_to_move != 0);
  if (out.Impossible.empty()) out.Fen = MakeFen(pos);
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
