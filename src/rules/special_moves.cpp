// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/special_moves.h"

#include <optional>

#include "rules/board.h"
#include "rules/move_table.h"
#include "rules/show_move.h"

namespace gambitry {
namespace {

const NodeRecord* PreviousNode(const ChessState& s, int16_t prev_index) {
  if (prev_index < 0 || prev_index >= NoNode) return nullptr;
  return &s.Rec.NodeTable[static_cast<size_t>(prev_index)];
}

// The pawn a pawn's move from -> to takes en passant after the previous
// move: the move table's own test (the pawn beside from that has just
// stepped two squares), and the move goes to the square behind it.
std::optional<Square> EnPassantCapture(const ChessState& s, int16_t from, int16_t to, int16_t prev_index) {
  const NodeRecord* p = PreviousNode(s, prev_index);
  if (to < 0 || to > 99) return std::nullopt;
  int16_t last_from = 0;
  int16_t last_to = 0;
  if (p != nullptr) {
    last_from = p->FromSquare;
    last_to = p->ToSquare;
  } else if (prev_index >= 0 || !StartAdvance(s.Rec, last_from, last_to)) {
    // A line's first move hangs on no move only at the game's start, where
    // a set-up's en passant square stands for the advance before it.
    return std::nullopt;
  }
  const char mover = s.Pos.Board[static_cast<size_t>(to)].Colour();
  const int16_t victim = EnPassantVictim(s.Pos.Board, mover, from, last_from, last_to);
  if (victim == 0 || to != (mover == 'W' ? victim + 10 : victim - 10)) return std::nullopt;
  return victim;
}

// A king dropped from e1/e8 on g1/c1/g8/c8 castles only when the table
// built for the side that has just moved lists that destination: an
// illegal drop (no rook in the corner, a piece between) is then an
// ordinary king move, and taking it back moves no rook and loses nothing.
bool CastlingListed(const ChessState& s, int16_t from, int16_t to) {
  return IsOffList(s.Moves, from, to) == 0;
}

}  // namespace

Code PredictSpecial(const ChessState& s, int16_t from, int16_t to, int16_t prev_index) {
  if (to < 0 || to > 99) return Code("RM");
  const Code piece = s.Pos.Board[static_cast<size_t>(to)];
  const char kind = piece.Kind();
  if (kind == 'P') {
    if (EnPassantCapture(s, from, to, prev_index)) return Code("EP");
    if ((piece == Code("BP") && RankOf(to) == 1) || (piece == Code("WP") && RankOf(to) == 8))
      return Code("P?");
    return Code("RM");
  }
  if (kind != 'K') return Code("RM");
  const bool white = piece.Colour() == 'W';
  const int16_t home = white ? 15 : 85;
  if (from != home || !CastlingListed(s, from, to)) return Code("RM");
  if (to == home + 2) return Code("CK");
  if (to == home - 2) return Code("CQ");
  return Code("RM");
}

void ApplySpecialMoveTo(ChessState& s, NodeRecord& node) {
  auto& board = s.Pos.Board;
  auto& buffer = s.Rec.NodeBuffer;
  const int16_t from = node.FromSquare;
  const int16_t to = node.ToSquare;
  if (to < 0 || to > 99) return;
  const Code piece = board[static_cast<size_t>(to)];
  const char kind = piece.Kind();
  if (kind != 'K' && kind != 'P') return;

  const auto set_special = [&](Code special) {
    buffer.Special = special;
    node.Special = special;
  };

  if (kind == 'P') {
    if (const auto victim = EnPassantCapture(s, from, to, node.PrevIndex)) {
      const Code taken = board[static_cast<size_t>(*victim)];
      board[static_cast<size_t>(*victim)] = kEmpty;
      // Drawn on the victim's file, on the fifth rank for a black pawn and
      // the fourth for a white one: where a pawn taken en passant stands.
      Place(s, taken, SquareAt(taken == Code("BP") ? 5 : 4, FileOf(*victim)));
      set_special(Code("EP"));
      buffer.Material = taken;
      node.Material = taken;
    } else if ((piece == Code("BP") && RankOf(to) == 1) || (piece == Code("WP") && RankOf(to) == 8)) {
      const Code chosen = s.Promotion->ChoosePromotionPiece(piece, to);
      set_special(Code('P', chosen.Kind()));
      board[static_cast<size_t>(to)] = chosen;
    }
  } else {
    const bool white = piece.Colour() == 'W';
    const int16_t home = white ? 15 : 85;
    if (from == home && (to == home + 2 || to == home - 2) && CastlingListed(s, from, to)) {
      const Code rook = white ? Code("WR") : Code("BR");
      if (to == home + 2) {
        set_special(Code("CK"));
        Place(s, rook, static_cast<Square>(home + 3));
        Place(s, rook, static_cast<Square>(home + 1));
        board[static_cast<size_t>(home + 3)] = kEmpty;
        board[static_cast<size_t>(home + 1)] = rook;
      } else {
        set_special(Code("CQ"));
        Place(s, rook, static_cast<Square>(home - 4));
        Place(s, rook, static_cast<Square>(home - 1));
        board[static_cast<size_t>(home - 4)] = kEmpty;
        board[static_cast<size_t>(home - 1)] = rook;
      }
    }
  }

  if (!(buffer.Special == Code("RM"))) {
    for (int k = 11; k <= 88; ++k) s.Pos.DisplayBoard[static_cast<size_t>(k)] = board[static_cast<size_t>(k)];
  }
}

void ApplySpecialMove(ChessState& s) {
  const int16_t current = s.Rec.CurrentNode;
  if (current >= 0 && current < NoNode) {
    ApplySpecialMoveTo(s, s.Rec.NodeTable[static_cast<size_t>(current)]);
    return;
  }
  // No node to write into: work on a copy so that record 1000 stays free.
  NodeRecord scratch = s.Rec.NodeBuffer;
  scratch.PrevIndex = -1;
  ApplySpecialMoveTo(s, scratch);
}

}  // namespace gambitry
