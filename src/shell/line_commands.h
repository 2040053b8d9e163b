// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that walk the record, the panel's and the analysis screen's
// alike: the arrows (the next or a new line, the line before), B, F, L, T
// and N's digit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"

namespace gambitry {

// The message when a new line would be line 100.
inline constexpr std::string_view kNoMoreLines = "No more lines: 99 is the highest";

// Runs the walk of key (upper case; the arrows as PollKey gives them), with
// the move table marked for rebuilding after a walk that keeps the side to
// move. False when key is none of these commands.
bool RunLineCommand(State& s, std::string_view key);
// The keys RunLineCommand takes.
std::vector<std::string_view> LineCommandKeys();

// Runs command (true when it was one); when it leaves another position
// with the same side to move, the move table is marked for rebuilding as
// after a move. Returns what command returned.
bool FollowingMoveTable(State& s, const std::function<bool()>& command);

// What N makes of the digit typed after it.
struct LineChoice {
  enum Kind { NoDigit, Gone, AboveHigh, NoMoves };
  Kind Result = NoDigit;
  int16_t Line = 0;
  // "High line is 3", "Line 4 has no moves"; "" otherwise.
  std::string Message(int16_t high_line) const;
};
// Goes to the line of the digit key when there is one with moves.
LineChoice ChooseLine(State& s, std::string_view key);

}  // namespace gambitry
