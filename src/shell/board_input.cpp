// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/board_input.h"

#include <optional>
#include <string_view>

#include "display/pictures.h"
#include "display/show_move.h"
#include "files/comments.h"
#include "platform/platform.h"
#include "record/stepping.h"
#include "rules/move_table.h"
#include "shell/comment_editor.h"
#include "shell/errors.h"
#include "shell/message_box.h"
#include "shell/panel.h"

namespace gambitry {
namespace {

constexpr std::string_view kRecordFull = "Game record full - move not recorded";

// The board's right edge: pixels right of it belong to the panel.
constexpr int kBoardRightEdge = 480;

// Puts the screen back in step with Board wherever DisplayBoard differs:
// lifts what is drawn there and places what Board holds.
void ResyncDisplay(State& s) {
  for (int i = 11; i <= 88; ++i) {
    const Code shown = s.Pos.DisplayBoard[i];
    const Code real = s.Pos.Board[i];
    if (shown == real) continue;
    ShowMove(s, std::nullopt, static_cast<Square>(i), shown, kFalse);
    ShowMove(s, std::nullopt, static_cast<Square>(i), real, kFalse);
  }
}

}  // namespace

DropOutcome DropPiece(State& s, Pixel at, Code dragged, char target_colour, int16_t from, int16_t to) {
  auto& board = s.Pos.Board;
  auto& shown = s.Pos.DisplayBoard;
  ShowMoveAt(s, Pixel{s.Run.LastPointerX, s.Run.LastPointerY}, at, dragged, kTrue);
  // A drag that did not begin with a press on the playing area (pressed on
  // the panel or the board's edge) is no move: only the pictures go back.
  if (!IsPlayingSquare(from)) {
    ResyncDisplay(s);
    return {};
  }
  // Pixel column 480 still counts as the board but lies on the border: a
  // piece dropped there is refused like any move off its list.
  if (!IsPlayingSquare(to)) {
    ResyncDisplay(s);
    ShowDestinations(s, from);
    return {};
  }
  // A move onto a piece of the mover's colour, or not in the table, is
  // refused before anything is recorded: so a pawn dropped on the last rank
  // asks for its new piece only when the move stands, and castling, en
  // passant and promotion are never half made.
  if (dragged.Colour() == target_colour || IsOffList(s.Moves, from, to) != 0) {
    ResyncDisplay(s);
    s.Rec.LastAppend = AppendUndo{};  // as a recorded and withdrawn move leaves it
    ShowDestinations(s, from);
    return {};
  }
  const Code old_from = board[from];
  const Code old_to = board[to];
  board[from] = shown[from];
  board[to] = shown[to];
  const AppendOutcome outcome = AppendMove(s, from, to);
  if (!outcome) {
    // No room for the move (every record in use, or it needs a line above
    // 99): it is withdrawn before anything else depends on it; the side to
    // move stays.
    board[from] = old_from;
    board[to] = old_to;
    ResyncDisplay(s);
    ShowMessageBox(s, outcome.Result == AppendResult::NoLine ? kNoMoreLines : kRecordFull);
    return {outcome, false};
  }
  s.Pos.WhiteToMove = static_cast<int16_t>(~s.Pos.WhiteToMove);
  return {outcome, true};
}

void PollInput(State& s) {
  const PointerState ps = s.P.ReadPointer();
  const bool left = (ps.buttons & 1) != 0;
  const bool right = (ps.buttons & 2) != 0;
  if (right) {
    EditComment(s);
    return;
  }
  if (ps.x > kBoardRightEdge) {
    PollPanel(s, ps);
    return;
  }

  const int16_t x = ps.x;
  const int16_t y = ps.y;
  const int16_t prev = SquareUnder(s.Run.LastPointerX, s.Run.LastPointerY);
  const int16_t cur = SquareUnder(x, y);
  const Code dragged = s.Pos.DisplayBoard[prev];
  const char target_colour = s.Pos.Board[cur].Colour();
  const PointerState press = s.P.ReadLastPress();
  // Right of the board the square numbers run into the next rank (x 600 on
  // rank 6 gives 71, a7): a press there is marked as no square at all.
  const int16_t from = press.x < kBoardRightEdge ? SquareUnder(press.x, press.y) : int16_t{0};

  if (cur == prev && !left) {
    // A square where the two boards differ holds a dropped piece; a release
    // on the square the piece came from changes nothing.
    if (!(s.Pos.Board[cur] == s.Pos.DisplayBoard[cur]))
      DropPiece(s, Pixel{x, y}, dragged, target_colour, from, cur);
  } else if (cur != prev && left && IsPlayingSquare(from)) {
    const Pixel last{s.Run.LastPointerX, s.Run.LastPointerY};
    ShowMoveAt(s, last, Pixel{x, y}, dragged, kFalse);
    // Two exclusive-or drawings of the same piece cancel: put back the
    // picture of an identical piece standing on the square entered or left.
    if (s.Pos.Board[cur] == dragged && cur != from) ShowMoveAt(s, std::nullopt, Pixel{x, y}, dragged, kFalse);
    if (s.Pos.Board[prev] == dragged && from != prev) ShowMoveAt(s, std::nullopt, last, dragged, kFalse);
    if (cur == from) ShowDestinations(s, from);
  }

  s.Run.LastPointerX = x;
  s.Run.LastPointerY = y;
  s.P.ShowPointer();
  ShowLineAndNodeRows(s);
}

void ShowDestinations(State& s, int16_t square) {
  const auto toggle_all = [&s, square] {
    if (square < 11 || square > 88) return;
    const char own = s.Pos.Board[square].Colour();
    for (int i = 1; i <= kMaxDestinations; ++i) {
      const int16_t t = s.Moves.MoveTable[square][i];
      if (t == 0) break;
      if (t < 0 || t > 99) continue;
      if (s.Pos.Board[t].Colour() != own) ToggleMark(s, t);
    }
  };
  toggle_all();
  s.P.WaitSeconds(3);
  toggle_all();
}

}  // namespace gambitry
