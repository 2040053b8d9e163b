// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/board_input.h"

#include <memory>
#include <optional>
#include <string_view>

#include "display/pictures.h"
#include "display/show_move.h"
#include "files/comments.h"
#include "platform/platform.h"
#include "record/stepping.h"
#include "rules/move_table.h"
#include "shell/errors.h"
#include "shell/line_commands.h"
#include "shell/message_box.h"
#include "shell/panel.h"
#include "shell/promotion_prompt.h"

namespace gambitry {
namespace {

constexpr std::string_view kRecordFull = "Game record full - move not recorded";

// Puts the screen back in step with Board wherever DisplayBoard differs:
// lifts what is drawn there and places what Board holds. A drag writes the
// border cell of pixel column 480 too, where nothing is ever drawn, so that
// cell is only set straight.
void ResyncDisplay(State& s) {
  for (int i = 0; i < static_cast<int>(s.Pos.Board.size()); ++i) {
    const Code shown = s.Pos.DisplayBoard[i];
    const Code real = s.Pos.Board[i];
    if (shown == real) continue;
    if (!IsPlayingSquare(i)) {
      s.Pos.DisplayBoard[i] = real;
      continue;
    }
    ShowMove(s, std::nullopt, static_cast<Square>(i), shown, kFalse);
    ShowMove(s, std::nullopt, static_cast<Square>(i), real, kFalse);
  }
}

// The press square of a left press at press, 0 when it is no playing
// square. Right of the board the square numbers run into the next rank (x
// 600 on rank 6 gives 71, a7): a press there is no square at all.
int16_t PressSquare(const State& s, const PointerState& press) {
  if (press.x >= kBoardRightEdge) return 0;
  const int16_t square = ScreenSquareUnder(s, press.x, press.y);
  return IsPlayingSquare(square) ? square : int16_t{0};
}

// A release off the board: the piece goes back to its square and nothing
// is recorded.
void WithdrawDrag(State& s) {
  s.Run.DragFrom = 0;
  ResyncDisplay(s);
}

// One board poll while a piece is held: the picture follows the pointer
// square by square, and the release drops it.
void FollowDrag(State& s, const PointerState& ps) {
  const bool left = (ps.buttons & 1) != 0;
  const int16_t from = s.Run.DragFrom;
  const Pixel last{s.Run.LastPointerX, s.Run.LastPointerY};
  const Pixel at{ps.x, ps.y};
  const int16_t prev = ScreenSquareUnder(s, last.x, last.y);
  const int16_t cur = ScreenSquareUnder(s, at.x, at.y);
  const Code dragged = s.Pos.DisplayBoard[prev];
  const char target_colour = s.Pos.Board[cur].Colour();
  if (cur != prev) {
    ShowMoveAt(s, last, at, dragged, kFalse);
    // Two exclusive-or drawings of the same piece cancel: put back the
    // picture of an identical piece standing on the square entered or left.
    if (s.Pos.Board[cur] == dragged && cur != from) ShowMoveAt(s, std::nullopt, at, dragged, kFalse);
    if (s.Pos.Board[prev] == dragged && from != prev) ShowMoveAt(s, std::nullopt, last, dragged, kFalse);
    if (left && cur == from) ShowDestinations(s, from);
  }
  if (left) return;
  // Let go: the drag ends here, whatever the drop makes of it. The piece's
  // picture is on the square released on, where the drop takes it from.
  s.Run.DragFrom = 0;
  s.Run.LastPointerX = at.x;
  s.Run.LastPointerY = at.y;
  if (cur == from) {
    // Back on its own square: nothing changes.
    ResyncDisplay(s);
    return;
  }
  DropPiece(s, at, dragged, target_colour, from, cur);
}

}  // namespace

DropOutcome DropPiece(State& s, Pixel at, Code dragged, char target_colour, int16_t from, int16_t to) {
  auto& board = s.Pos.Board;
  auto& shown = s.Pos.DisplayBoard;
  // A drag that did not begin with a press on the playing area (pressed on
  // the panel or the board's edge) is no move: only the pictures go back.
  if (!IsPlayingSquare(from)) {
    ResyncDisplay(s);
    return {};
  }
  // The drop's puts take the picture of what stood on the target from
  // under the piece. On a piece of the same code the drag shows a single
  // picture there already, the one of the piece that stays: no drop puts.
  const bool same_code = to >= 0 && to < static_cast<int>(board.size()) && board[to] == dragged;
  if (!same_code) ShowMoveAt(s, Pixel{s.Run.LastPointerX, s.Run.LastPointerY}, at, dragged, kTrue);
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

DropOutcome PlayDraggedMove(State& s, int16_t from, int16_t to, char promotion) {
  if (!IsPlayingSquare(from) || !IsPlayingSquare(to)) return {};
  // The drag: the picture carried from its square onto the target, as the
  // board poll carries it, then let go there.
  const Pixel start = ScreenOrigin(s, from);
  const Pixel at = ScreenOrigin(s, to);
  const Code dragged = s.Pos.DisplayBoard[from];
  const char target_colour = s.Pos.Board[to].Colour();
  ShowMoveAt(s, start, at, dragged, kFalse);
  if (s.Pos.Board[to] == dragged) ShowMoveAt(s, std::nullopt, at, dragged, kFalse);
  s.Run.LastPointerX = at.x;
  s.Run.LastPointerY = at.y;
  // Without a piece the prompt asks, as after a drag.
  if (promotion == 0) return DropPiece(s, at, dragged, target_colour, from, to);
  // The piece is known: no prompt asks for it.
  std::unique_ptr<PromotionPrompt> prompt = std::move(s.Promotion);
  s.Promotion = std::make_unique<ChosenPromotion>(s, promotion);
  struct Restore {
    State& s;
    std::unique_ptr<PromotionPrompt>& prompt;
    ~Restore() { s.Promotion = std::move(prompt); }
  } restore{s, prompt};
  return DropPiece(s, at, dragged, target_colour, from, to);
}

void PollBoard(State& s, PointerState ps) {
  const bool left = (ps.buttons & 1) != 0;
  const bool held = s.Run.DragFrom != 0;
  if (ps.x > kBoardRightEdge) {
    // The picture waits on the last square of the board it reached.
    if (!left) WithdrawDrag(s);
    s.P.ShowPointer();
    return;
  }

  if (!held && left) {
    // A press on a piece picks it up; the drag starts from where the button
    // went down, wherever the poll before left the pointer.
    const PointerState press = s.P.ReadLastPress();
    const int16_t from = PressSquare(s, press);
    if (from != 0 && IsPieceCode(s.Pos.Board[from])) {
      s.Run.DragFrom = from;
      s.Run.LastPointerX = press.x;
      s.Run.LastPointerY = press.y;
    }
  }
  if (s.Run.DragFrom != 0) FollowDrag(s, ps);

  s.Run.LastPointerX = ps.x;
  s.Run.LastPointerY = ps.y;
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
