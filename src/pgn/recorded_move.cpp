// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/recorded_move.h"

#include "record/game_record.h"
#include "rules/cell_moves.h"
#include "rules/move_table.h"

namespace gambitry::pgn {
namespace {

bool WhiteToMove(const chess::Position& pos) {
  return pos.SideToMove() == chess::kWhite;
}

// The castling a king move from its home square to c or g stands for; ""
// for any other move.
const char* CastlingOf(const chess::Position& pos, Square from, Square to) {
  const Square home = WhiteToMove(pos) ? 15 : 85;
  if (from != home || CodeAt(pos, from).Kind() != 'K') return "";
  if (to == home + 2) return "CK";
  if (to == home - 2) return "CQ";
  return "";
}

bool CastlingAllowedByHistory(const chess::Position& pos, bool king_side) {
  const bool white = WhiteToMove(pos);
  const uint8_t right = white ? (king_side ? chess::kWhiteKingSide : chess::kWhiteQueenSide)
                              : (king_side ? chess::kBlackKingSide : chess::kBlackQueenSide);
  return (pos.CastlingRights() & right) != 0;
}

// Why a castling the move table lists is not standard chess; "" when it is.
std::string CastlingFault(const chess::Position& pos, Square from, bool king_side) {
  if (!CastlingAllowedByHistory(pos, king_side)) return "castles after the king or the rook has moved";
  const chess::Colour them = chess::Other(pos.SideToMove());
  const int step = king_side ? 1 : -1;  // 0..63 squares along the first rank
  const int home = Index64(from);
  if (pos.Attacked(home, them)) return "castles out of check";
  if (pos.Attacked(home + step, them)) return "castles through check";
  if (pos.Attacked(home + 2 * step, them)) return "castles into check";
  return "";
}

// Whether a pseudo-legal (from, to) of the table has a standard meaning at
// all, without the promotion piece; else why not in fault.
bool Classify(const chess::Position& pos, Square from, Square to, std::string& fault) {
  const Code piece = CodeAt(pos, from);
  const Code target = CodeAt(pos, to);
  if (target.Colour() == piece.Colour()) {
    fault = "takes a piece of its own side";
    return false;
  }
  if (target.Kind() == 'K' && IsPieceCode(target)) {
    fault = "takes the king";
    return false;
  }
  if (piece.Kind() == 'K') {
    const std::string castling = CastlingOf(pos, from, to);
    if (!castling.empty()) {
      fault = CastlingFault(pos, from, castling == "CK");
      return fault.empty();
    }
  }
  if (piece.Kind() == 'P' && FileOf(from) != FileOf(to) && target == kEmpty &&
      pos.EnPassant() != Index64(to)) {
    fault = "is a pawn capture onto an empty square";
    return false;
  }
  return true;
}

bool PromotesOn(const chess::Position& pos, Square from, Square to) {
  return CodeAt(pos, from).Kind() == 'P' && RankOf(to) == (WhiteToMove(pos) ? 8 : 1);
}

// The move table of pos as the board builds it: its last move is the
// two-square advance that passed the en passant square, if any (the only
// last move the table reads).
void TableOf(const chess::Position& pos, MoveRows& table) {
  int16_t last_from = 0;
  int16_t last_to = 0;
  if (pos.EnPassant() != chess::kNoSquare) {
    const Square ep = SquareOf64(pos.EnPassant());
    const int step = RankOf(ep) == 3 ? 10 : -10;  // towards the side that advanced
    last_from = static_cast<int16_t>(ep - step);
    last_to = static_cast<int16_t>(ep + step);
  }
  GenerateMoveTable(CellsOf(pos), Flag(WhiteToMove(pos)), last_from, last_to, table);
}

}  // namespace

chess::Position StartPositionOf(const RecordState& rec) {
  if (rec.Start.SetUp == 0) return chess::Position::Start();
  return StartChessPosition(rec);
}

std::string MovePrefixAt(const chess::Position& pos) {
  return MoveNumberPrefix(pos.MoveNumber(), WhiteToMove(pos));
}

std::string CheckRecordedMove(const chess::Position& pos, const NodeRecord& node, chess::Move& out) {
  const Square from = node.FromSquare;
  const Square to = node.ToSquare;
  if (!IsPlayingSquare(from) || !IsPlayingSquare(to)) return "names a square off the board";
  const Code piece = CodeAt(pos, from);
  if (!IsPieceCode(piece) || piece.IsWhite() != WhiteToMove(pos)) {
    return "starts from a square without a piece of the side to move";
  }
  chess::MoveList legal;
  pos.LegalMoves(legal);
  bool squares_legal = false;
  for (const chess::Move& m : legal) {
    if (m.from != Index64(from) || m.to != Index64(to)) continue;
    squares_legal = true;
    if (SpecialOf(m) == node.Special && MaterialOf(pos, m) == node.Material) {
      out = m;
      return "";
    }
  }
  if (squares_legal) {
    if (PromotesOn(pos, from, to) && node.Special.c[0] != 'P')
      return "reaches the last rank without promoting";
    return "does not match what the record says it did";
  }
  // Not legal: find the reason to give.
  MoveRows table{};
  TableOf(pos, table);
  bool listed = false;
  const auto& row = table[static_cast<size_t>(from)];
  for (int k = 1; k <= kMaxDestinations && row[static_cast<size_t>(k)] != 0; ++k) {
    listed = listed || row[static_cast<size_t>(k)] == to;
  }
  if (!listed) {
    // A pawn's diagonal step onto an empty square: an en passant the board
    // once allowed after any two-rank move beside the pawn, which older
    // records may hold.
    const int ahead = from + (piece.IsWhite() ? 10 : -10);
    if (piece.Kind() == 'P' && (to == ahead - 1 || to == ahead + 1) && CodeAt(pos, to) == kEmpty)
      return "is a pawn capture onto an empty square";
    return "is not a move of that piece";
  }
  std::string fault;
  if (!Classify(pos, from, to, fault)) return fault;
  return "leaves its own king in check";
}

}  // namespace gambitry::pgn
