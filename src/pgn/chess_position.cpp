// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/chess_position.h"

#include <array>
#include <cstdlib>

#include "record/game_record.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "rules/move_table.h"
#include "rules/position.h"

namespace gambitry::pgn {
namespace {

// Carries chess positions and moves between the cell board, whose squares are rank times ten plus
// file (11 to 88), and the chess::Position model. ModelOf and PositionOf convert whole positions;
// LegalMoves lets the model find the moves and MoveOf turns each back into cell form with its
// special code and captured piece. CheckRecordedMove holds a stored move against that list and,
// when it is not there, uses the move table and Classify to word the reason. AfterMove steps to
// the next position without testing legality, so its caller must pass a move that fits.
char ColourOf(bool white) {
  return white ? 'W' : 'B';
}

bool Holds(const BoardCells& board, int square, char colour, char kind) {
  if (square < 0 || square >= 100) return false;
  const Code c = board[static_cast<size_t>(square)];
  return c.c[0] == colour && c.c[1] == kind;
}

// Returns 0, which is no playing square, when that side has no king; InCheck relies on this.
Square KingSquare(const BoardCells& board, bool white) {
  const char colour = ColourOf(white);
  for (int s = 11; s <= 88; ++s) {
    if (Holds(board, s, colour, 'K')) return static_cast<Square>(s);
  }
  return 0;
}

// The castling a king move from its home square to c or g stands for; ""
// for any other move.
const char* CastlingOf(const ChessPosition& pos, Square from, Square to) {
  // e1 is 15 and e8 is 85. From 15, a king going to 17 (g1) castles king side, and to 13 (c1)
  // queen side.
  const Square home = pos.WhiteToMove ? 15 : 85;
  if (from != home || pos.Board[from].Kind() != 'K') return "";
  if (to == home + 2) return "CK";
  if (to == home - 2) return "CQ";
  return "";
}

bool CastlingAllowedByHistory(const ChessPosition& pos, bool king_side) {
  if (pos.WhiteToMove) return king_side ? pos.WhiteKingSide : pos.WhiteQueenSide;
  return king_side ? pos.BlackKingSide : pos.BlackQueenSide;
}

// Why a castling the move table lists is not standard chess; "" when it is.
std::string CastlingFault(const ChessPosition& pos, Square from, bool king_side) {
  // Tested in this order, so the first fault found is the one named. For White's king side the
  // squares looked at are 15, 16 and 17; on the queen side the b-file square is not tested, since
  // the king never crosses it.
  if (!CastlingAllowedByHistory(pos, king_side)) return "castles after the king or the rook has moved";
  const bool by_white = !pos.WhiteToMove;
  if (IsAttacked(pos.Board, from, by_white)) return "castles out of check";
  const Square passed = static_cast<Square>(king_side ? from + 1 : from - 1);
  if (IsAttacked(pos.Board, passed, by_white)) return "castles through check";
  const Square target = static_cast<Square>(king_side ? from + 2 : from - 2);
  if (IsAttacked(pos.Board, target, by_white)) return "castles into check";
  return "";
}

// The standard meaning of a pseudo-legal (from, to) of the table, without
// the promotion piece; false when standard chess has no such move at all.
bool Classify(const ChessPosition& pos, Square from, Square to, ChessMove& move, std::string& fault) {
  // Both squares index the board unchecked, so the caller must have made sure they are on it. The
  // reasons returned are predicates, to follow the name of a move.
  const Code piece = pos.Board[from];
  const Code target = pos.Board[to];
  move = ChessMove{from, to, Code{"RM"}, target};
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
      move.Special = Code::FromText(castling);
      return fault.empty();
    }
  }
  // A pawn changing file onto an empty cell can only be en passant. The captured pawn is not on
  // the target square, so its code comes from the side to move.
  if (piece.Kind() == 'P' && FileOf(from) != FileOf(to) && target == kEmpty) {
    if (to != pos.EnPassant) {
      fault = "is a pawn capture onto an empty square";
      return false;
    }
    move.Special = Code{"EP"};
    move.Captured = pos.WhiteToMove ? Code{"BP"} : Code{"WP"};
  }
  return true;
}

// Rank 8 is the last for White, rank 1 for Black.
bool PromotesOn(const ChessPosition& pos, Square from, Square to) {
  return pos.Board[from].Kind() == 'P' && RankOf(to) == (pos.WhiteToMove ? 8 : 1);
}

}  // namespace

chess::Position ModelOf(const ChessPosition& pos) {
  chess::Position model = chess::Position::FromCells(pos.Board, pos.WhiteToMove);
  uint8_t rights = 0;
  if (pos.WhiteKingSide) rights |= chess::kWhiteKingSide;
  if (pos.WhiteQueenSide) rights |= chess::kWhiteQueenSide;
  if (pos.BlackKingSide) rights |= chess::kBlackKingSide;
  if (pos.BlackQueenSide) rights |= chess::kBlackQueenSide;
  model.SetCastlingRights(rights);
  // The en passant square is handed on only when the last move bears it out: the opponent's pawn
  // went two ranks and passed over it. With LastFrom 75, LastTo 55 and EnPassant 65, the distance
  // is 20, 2 * 65 equals 75 + 55, and a black pawn must stand on 55.
  const bool passed =
      IsPlayingSquare(pos.EnPassant) && IsPlayingSquare(pos.LastTo) &&
      std::abs(pos.LastTo - pos.LastFrom) == 20 && pos.EnPassant * 2 == pos.LastFrom + pos.LastTo &&
      pos.Board[static_cast<size_t>(pos.LastTo)] == (pos.WhiteToMove ? Code("BP") : Code("WP"));
  if (passed) model.SetEnPassant(Index64(pos.EnPassant));
  return model;
}

ChessPosition StartPosition() {
  ChessPosition pos;
  pos.Board = OpeningPosition();
  return pos;
}

std::string ChessPosition::MovePrefix() const {
  // Two plies make one move number. A start at move 12 with Black to move has PlyBase 23, and 23 /
  // 2 + 1 gives 12; one ply later 24 / 2 + 1 gives 13.
  return MoveNumberPrefix((PlyBase + Ply) / 2 + 1, WhiteToMove);
}

ChessPosition PositionOf(const chess::Position& model) {
  ChessPosition pos;
  pos.Board = model.ToCells();
  pos.WhiteToMove = model.SideToMove() == chess::kWhite;
  const uint8_t rights = model.CastlingRights();
  pos.WhiteKingSide = (rights & chess::kWhiteKingSide) != 0;
  pos.WhiteQueenSide = (rights & chess::kWhiteQueenSide) != 0;
  pos.BlackKingSide = (rights & chess::kBlackKingSide) != 0;
  pos.BlackQueenSide = (rights & chess::kBlackQueenSide) != 0;
  if (model.EnPassant() != chess::kNoSquare) {
    const Square ep = SquareOf64(model.EnPassant());
    // The model keeps only the passed square, so the last move is rebuilt around it: 35 gives 25
    // to 45, and 65 gives 75 to 55. ModelOf needs both squares to accept the en passant again.
    const int step = RankOf(ep) == 3 ? 10 : -10;  // towards the side that advanced
    pos.EnPassant = ep;
    pos.LastFrom = static_cast<Square>(ep - step);
    pos.LastTo = static_cast<Square>(ep + step);
  }
  pos.PlyBase = 2 * (model.MoveNumber() - 1) + (pos.WhiteToMove ? 0 : 1);
  return pos;
}

ChessPosition StartPositionOf(const RecordState& rec) {
  // Without a set-up start the record begins from the ordinary opening position.
  if (rec.Start.SetUp == 0) return StartPosition();
  return PositionOf(StartChessPosition(rec));
}

bool IsAttacked(const BoardCells& board, Square square, bool by_white) {
  return CellAttacked(board, square, by_white);
}

// A board without a king of the side to move counts as not in check.
bool InCheck(const ChessPosition& pos) {
  const Square king = KingSquare(pos.Board, pos.WhiteToMove);
  return king != 0 && IsAttacked(pos.Board, king, !pos.WhiteToMove);
}

ChessMove MoveOf(const ChessPosition& pos, const chess::Move& m) {
  ChessMove move{SquareOf64(m.from), SquareOf64(m.to), Code{"RM"}, kEmpty};
  // Read from the position before the move, so pos must be the one m was generated in. En passant
  // overrides it below, its target cell being empty.
  move.Captured = pos.Board[static_cast<size_t>(move.To)];
  if (m.IsCastle()) {
    move.Special = m.to > m.from ? Code{"CK"} : Code{"CQ"};
  } else if (m.IsEnPassant()) {
    move.Special = Code{"EP"};
    move.Captured = pos.WhiteToMove ? Code{"BP"} : Code{"WP"};
  } else if (m.promotion != chess::kNoKind) {
    // The kind's number picks the letter, so the string must keep the order of the kinds: 5 gives
    // "PQ". Captured stays as read, since a promotion may also take a piece.
    move.Special = Code('P', " PNBRQK"[m.promotion]);
  }
  return move;
}

std::vector<ChessMove> LegalMoves(const ChessPosition& pos) {
  const chess::Position model = ModelOf(pos);
  chess::MoveList legal;
  model.LegalMoves(legal);
  std::vector<ChessMove> moves;
  moves.reserve(static_cast<size_t>(legal.size()));
  for (const chess::Move& m : legal) moves.push_back(MoveOf(pos, m));
  return moves;
}

ChessPosition AfterMove(const ChessPosition& pos, const ChessMove& move) {
  ChessPosition next = pos;
  // Taken before PlayOnCells changes the board, since the pawn test below needs the piece that
  // moved.
  const Code piece = next.Board[move.From];
  PlayOnCells(next.Board, move.From, move.To, move.Special);
  UpdateCastlingRights(next, move.From, move.To);
  next.EnPassant = 0;
  // Set after any two-rank pawn advance, whether or not an enemy pawn can capture: 25 to 45 gives
  // 35. It lasts one ply, as each move clears it first.
  if (piece.Kind() == 'P' && std::abs(move.To - move.From) == 20) {
    next.EnPassant = static_cast<Square>((move.From + move.To) / 2);
  }
  next.LastFrom = move.From;
  next.LastTo = move.To;
  next.WhiteToMove = !pos.WhiteToMove;
  next.Ply = pos.Ply + 1;
  next.PlyBase = pos.PlyBase;
  return next;
}

// Returns "" and fills out when the record matches a legal move; otherwise returns the reason and
// leaves out untouched.
std::string CheckRecordedMove(const ChessPosition& pos, const NodeRecord& node, ChessMove& out) {
  const Square from = node.FromSquare;
  const Square to = node.ToSquare;
  // Must come before the board is indexed, because the record may hold any square numbers.
  if (!IsPlayingSquare(from) || !IsPlayingSquare(to)) return "names a square off the board";
  const Code piece = pos.Board[from];
  if (!IsPieceCode(piece) || piece.Colour() != ColourOf(pos.WhiteToMove)) {
    return "starts from a square without a piece of the side to move";
  }
  bool squares_legal = false;
  for (const ChessMove& m : LegalMoves(pos)) {
    if (m.From != from || m.To != to) continue;
    squares_legal = true;
    // Squares alone do not settle a move: four promotions share the same pair. The special code
    // and the captured piece must agree too.
    if (m.Special == node.Special && m.Captured == node.Material) {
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
  // This table also lists moves that leave the king attacked, which lets the reasons below tell a
  // wrong piece movement from an illegal one.
  GenerateMoveTable(pos.Board, Flag(pos.WhiteToMove), pos.LastFrom, pos.LastTo, table);
  bool listed = false;
  const auto& row = table[static_cast<size_t>(from)];
  // Destinations start at index 1, and a 0 ends the row early.
  for (int k = 1; k <= kMaxDestinations && row[static_cast<size_t>(k)] != 0; ++k) {
    listed = listed || row[static_cast<size_t>(k)] == to;
  }
  if (!listed) {
    // A pawn's diagonal step onto an empty square: an en passant the board
    // once allowed after any two-rank move beside the pawn, which older
    // records may hold.
    const int ahead = from + (piece.Colour() == 'W' ? 10 : -10);
    if (piece.Kind() == 'P' && (to == ahead - 1 || to == ahead + 1) && pos.Board[to] == kEmpty)
      return "is a pawn capture onto an empty square";
    return "is not a move of that piece";
  }
  ChessMove move;
  std::string fault;
  // Reached only for a listed move, so the fault is one of standard chess: a castling rule, an own
  // piece or king taken, or an en passant not available.
  if (!Classify(pos, from, to, move, fault)) return fault;
  // The piece can go there and Classify found nothing against it, yet it is not among the legal
  // moves, so the king's safety is the reason left.
  return "leaves its own king in check";
}

}  // namespace gambitry::pgn
