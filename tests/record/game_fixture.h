// SPDX-License-Identifier: GPL-3.0-or-later
// A headless game for rules and record tests: the board set up on the
// screen, an empty record, and a move helper that plays a move the way the
// board input does, but through the record's own operations (the core
// rig's PlayMove), with promotions answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/build_move_table.h"
#include "display/pictures.h"
#include "display/show_move.h"
#include "record/game_record.h"
#include "record/stepping.h"
#include "rules/board.h"
#include "rules/move_table.h"
#include "support/core_rig.h"
#include "support/machine.h"

namespace gambitry::testing {

using Frame = std::array<uint8_t, kBytesPerRow * kScreenHeight>;

class Game {
 public:
  Game() : s(m.state) {
    s.Promotion = std::make_unique<ScriptedPromotion>(s);
    s.P.InstallErrorHandler([this](int error) {
      // As in the program, a put that would leave the board view (the mark
      // of a destination on rank 8, shown after a refused drop) is skipped.
      if (error == kErrIllegalFunction) return ErrorOutcome::Continue;
      errors.push_back(error);
      return ErrorOutcome::Continue;
    });
    ShowBoardScreen(s.P);
    RunSetUpSequence(s, true);
    ResetGameRecord(s.Rec, s.Pos.Board);
    s.Pos.WhiteToMove = kTrue;
    s.Moves.MoveTableStale = kTrue;
    BuildMoveTable(s);
    // Without the pictures every screen comparison would pass on a blank
    // screen.
    const auto& pawn = s.Pics.PiecePictures[kWhitePawn].bytes;
    EXPECT_NE(pawn[0] | pawn[1], 0) << "picture files not found (GAMBITRY_DATA_DIR)";
  }
  ~Game() { EXPECT_TRUE(errors.empty()) << "platform error " << (errors.empty() ? 0 : errors.front()); }

  // Replaces the position on the screen and in both boards (the record is
  // reset to it, White or Black to move as given).
  void SetPosition(const BoardCells& board, bool white_to_move = true) {
    s.P.ClearScreen();
    PutBoardPicture(s);
    s.Pos.Board = board;
    for (int k = 11; k <= 88; ++k) ShowMove(s, std::nullopt, static_cast<Square>(k), board[k], kFalse);
    s.Pos.DisplayBoard = board;
    ResetGameRecord(s.Rec, s.Pos.Board);
    s.Pos.WhiteToMove = Flag(white_to_move);
    s.Moves.MoveTableStale = kTrue;
    BuildMoveTable(s);
  }

  // Plays the move from -> to as the board input does, in record
  // operations; key answers a promotion (R, N, B or Q, either case). True
  // when the move stands.
  bool Play(int from, int to, const std::string& key = "") {
    // A test may put the shell's prompt in place instead: it reads key.
    if (ScriptedPromotion* scripted = Scripted())
      scripted->next =
          key.empty() ? 'Q' : static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    else if (!key.empty())
      m.backend.Key(key);
    BuildMoveTable(s);  // as the main loop does before every poll
    const PlayedMove move = PlayMove(s, from, to);
    last = move.append;
    BuildMoveTable(s);  // the main loop again, before the next poll
    return move.stands;
  }

  // The record commands, each followed by the main loop's table build.
  void Back() {
    StepBack(s);
    BuildMoveTable(s);
  }
  void Forward() {
    StepForward(s);
    BuildMoveTable(s);
  }
  void Take() {
    TakeBack(s);
    BuildMoveTable(s);
  }

  // The scripted prompt, unless a test has put another in its place.
  ScriptedPromotion* Scripted() const { return dynamic_cast<ScriptedPromotion*>(s.Promotion.get()); }

  Frame Screen() const { return m.platform.screen().Bits(); }
  std::string Invariants() const { return CheckRecordInvariants(s.Rec); }
  const NodeRecord& Node(int i) const { return s.Rec.NodeTable[static_cast<size_t>(i)]; }
  Code At(int square) const { return s.Pos.Board[static_cast<size_t>(square)]; }

  Machine m;
  State& s;
  std::vector<int> errors;
  AppendOutcome last;
};

// The screen a position shows when drawn from scratch.
inline Frame FrameOf(const BoardCells& board) {
  Game fresh;
  fresh.SetPosition(board);
  return fresh.Screen();
}

// What the board shows and which move it stands at.
struct Seen {
  BoardCells board;
  BoardCells display;
  Frame frame;
  int16_t white_to_move;
  int16_t current_node;
  int16_t current_line;
  friend bool operator==(const Seen&, const Seen&) = default;
};

inline Seen Look(const Game& g) {
  return Seen{g.s.Pos.Board,       g.s.Pos.DisplayBoard, g.Screen(),
              g.s.Pos.WhiteToMove, g.s.Rec.CurrentNode,  g.s.Rec.CurrentLine};
}

// A board with only the border and the given pieces.
inline BoardCells EmptyBoard() {
  BoardCells b = OpeningPosition();
  for (int k = 11; k <= 88; ++k) {
    if (IsPlayingSquare(k)) b[k] = kEmpty;
  }
  return b;
}

inline BoardCells With(BoardCells b, std::initializer_list<std::pair<int, Code>> pieces) {
  for (const auto& [square, code] : pieces) b[square] = code;
  return b;
}

}  // namespace gambitry::testing
