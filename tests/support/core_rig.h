// SPDX-License-Identifier: GPL-3.0-or-later
// The chess core without any platform, for the core's own tests: a
// ChessState set to a position, moves made the way the board input makes
// them but through the record's operations alone, and a promotion prompt
// that answers from a script.
#pragma once

#include <cstdint>
#include <optional>

#include "record/game_record.h"
#include "record/stepping.h"
#include "rules/move_table.h"
#include "rules/show_move.h"
#include "state/state.h"

namespace gambitry::testing {

// Answers every promotion with the piece letter in next, swapping the
// pawn's picture for the piece's as the panel's prompt does.
class ScriptedPromotion final : public PromotionPrompt {
 public:
  explicit ScriptedPromotion(ChessState& s) : s_(s) {}
  Code ChoosePromotionPiece(Code pawn, Square to_square) override {
    ++asked;
    const Code result(s_.Pos.Board[static_cast<size_t>(to_square)].Colour(), next);
    ShowMove(s_, std::nullopt, to_square, pawn, kFalse);
    ShowMove(s_, std::nullopt, to_square, result, kFalse);
    return result;
  }
  char next = 'Q';
  int asked = 0;

 private:
  ChessState& s_;
};

// Board and DisplayBoard hold board, the record starts from it with the
// given side to move, and the move table is built.
inline void StartPosition(ChessState& s, const BoardCells& board, bool white_to_move = true) {
  s.Pos.Board = board;
  s.Pos.DisplayBoard = board;
  ResetGameRecord(s.Rec, board);
  s.Pos.WhiteToMove = Flag(white_to_move);
  s.Moves.MoveTableStale = kTrue;
  RebuildMoveTable(s);
}

struct PlayedMove {
  AppendOutcome append;  // what the record made of it; Nothing when refused before
  bool stands = false;   // recorded, and the other side is to move
};

// A move as the board input makes one, in record operations: refused
// untouched when it starts or lands off the playing area, lands on a piece
// of the mover's colour or is not in the move table; else shown and
// committed (ShowRecordedMove) and recorded (AppendMove), and the side to
// move changes. A move the record has no room for is put back on the board.
inline PlayedMove PlayMove(ChessState& s, int from, int to) {
  PlayedMove out;
  BoardCells& board = s.Pos.Board;
  BoardCells& shown = s.Pos.DisplayBoard;
  const auto f = static_cast<Square>(from);
  const auto t = static_cast<Square>(to);
  if (!IsPlayingSquare(f) || !IsPlayingSquare(t)) return out;
  if (board[static_cast<size_t>(f)].Colour() == board[static_cast<size_t>(t)].Colour() ||
      IsOffList(s.Moves, f, t) != 0) {
    s.Rec.LastAppend = AppendUndo{};  // as a recorded and withdrawn move leaves it
    return out;
  }
  const Code old_from = board[static_cast<size_t>(f)];
  const Code old_to = board[static_cast<size_t>(t)];
  ShowRecordedMove(s, f, t);
  out.append = AppendMove(s, f, t);
  if (!out.append) {
    board[static_cast<size_t>(f)] = old_from;
    board[static_cast<size_t>(t)] = old_to;
    for (int k = 11; k <= 88; ++k) {
      const size_t i = static_cast<size_t>(k);
      if (shown[i] == board[i]) continue;
      ShowMove(s, std::nullopt, static_cast<Square>(k), shown[i], kFalse);
      ShowMove(s, std::nullopt, static_cast<Square>(k), board[i], kFalse);
    }
    return out;
  }
  s.Pos.WhiteToMove = static_cast<int16_t>(~s.Pos.WhiteToMove);
  out.stands = true;
  return out;
}

}  // namespace gambitry::testing
