// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/line_commands.h"

#include <array>
#include <memory>
#include <string>

#include "files/comments.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "shell/comment_editor.h"
#include "shell/message_box.h"

namespace gambitry {
namespace {

// Extended keys as PollKey hands them over: code 0, then the scan code.
constexpr std::string_view kUpArrow{"\0H", 2};    // scan code 72
constexpr std::string_view kDownArrow{"\0P", 2};  // scan code 80

// From the highest line the arrow opens a new line; the tables end at line
// 99, so another one is refused there with a message and nothing changes.
void OpenOrNextLine(State& s) {
  if (!NextLine(s)) ShowMessageBox(s, kNoMoreLines);
}

// T: what the take-back deletes takes its comments and symbols along. The
// game's first move stays, whether it was just played or reached by
// stepping: only a refused drop withdraws it (the board input).
void TakeBackCommand(State& s) {
  if (s.Rec.CurrentNode == 0) return;
  const auto before = std::make_unique<RecordState>(s.Rec);
  TakeBack(s);
  ForgetComments(s, PositionsGone(*before, s.Rec));
}

void PreviousLineCommand(State& s) {
  static_cast<void>(PreviousLine(s));
}

// The record's commands take the core's part of the state, hence the
// small forwarding lambdas.
struct Command {
  std::string_view key;
  void (*action)(State&);
};

constexpr std::array<Command, 6> kLineCommands = {{
    {kUpArrow, OpenOrNextLine},
    {kDownArrow, PreviousLineCommand},
    {"B", [](State& s) { StepBack(s); }},
    {"F", [](State& s) { StepForward(s); }},
    {"T", TakeBackCommand},
    {"L", [](State& s) { GoToLineEnd(s); }},
}};

}  // namespace

bool FollowingMoveTable(State& s, const std::function<bool()>& command) {
  const BoardCells board_before = s.Pos.Board;
  const int16_t side_before = s.Pos.WhiteToMove;
  const int16_t node_before = s.Rec.CurrentNode;
  const bool found = command();
  // The move table is rebuilt when the side to move changes; a command
  // that walks an even number of moves ("L") shows another position with
  // the same side to move, so the table is rebuilt for it as after a move
  // (the pointer stays where it is, unlike a forced rebuild).
  if (s.Pos.WhiteToMove == side_before && s.Moves.MoveTableStale == kFalse &&
      (!(s.Pos.Board == board_before) || s.Rec.CurrentNode != node_before)) {
    s.Moves.MoveTableSide = static_cast<int16_t>(~s.Pos.WhiteToMove);
  }
  return found;
}

bool RunLineCommand(State& s, std::string_view key) {
  return FollowingMoveTable(s, [&] {
    for (const Command& command : kLineCommands) {
      if (!key.empty() && key == command.key) {
        command.action(s);
        return true;
      }
    }
    return false;
  });
}

std::vector<std::string_view> LineCommandKeys() {
  std::vector<std::string_view> keys;
  for (const Command& command : kLineCommands) keys.push_back(command.key);
  return keys;
}

LineChoice ChooseLine(State& s, std::string_view key) {
  if (key.empty() || key[0] < '0' || key[0] > '9') return {};
  const auto n = static_cast<int16_t>(key[0] - '0');
  if (n > s.Rec.HighLine) return {LineChoice::AboveHigh, n};
  if (!GoToLine(s, n)) return {LineChoice::NoMoves, n};
  return {LineChoice::Gone, n};
}

std::string LineChoice::Message(int16_t high_line) const {
  if (Result == AboveHigh) return "High line is " + std::to_string(high_line);
  if (Result == NoMoves) return "Line " + std::to_string(Line) + " has no moves";
  return {};
}

}  // namespace gambitry
