// SPDX-License-Identifier: GPL-3.0-or-later
// The command panel: drawing, polling, the command table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pointer.h"
#include "state/state.h"

namespace gambitry {

// The message when a new line would be line 100.
inline constexpr std::string_view kNoMoreLines = "No more lines: 99 is the highest";

void DrawPanel(State& s);
void PollPanel(State& s);
void RedrawPieces(State& s);

// One panel poll on a pointer state already read by the board poll (a
// second read would take the next queued state and lose a click).
void PollPanel(State& s, PointerState pointer);
// Rows 1 and 3: the current line and the buffered node number, as the board
// poll refreshes them in either form of the panel.
void ShowLineAndNodeRows(State& s);
// The command of a left click at (x, y) on the panel's pointer bands: a
// letter, or code 0 and the scan code for the arrow rows; empty for none.
std::string_view PanelBandCommand(int x, int y);
// Runs the panel command of key (upper case; the arrows as PollKey gives
// them) as the panel does, with the move table marked for rebuilding after a
// walk that keeps the side to move. False when key is no command.
bool RunPanelCommand(State& s, std::string_view key);

// The keys of the panel's command table, in its order.
std::vector<std::string_view> PanelCommandKeys();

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

// Text cut into rows of the panel's labels at blanks (a word longer than a
// row is cut where the row ends).
std::vector<std::string> PanelRows(std::string_view text);
// Shows rows on the panel in place of its command rows and returns at once:
// keys and clicks act meanwhile, and the next command, or five seconds,
// brings the command rows back.
void ShowPanelNote(State& s, std::vector<std::string> rows);
// The note's rows taken off when its time is up; called by the main loop.
void EndPanelNoteWhenDue(State& s);

// Points s.Up.DrawPanel at DrawPanel, for the libraries below the shell.
void WirePanel(State& s);

}  // namespace gambitry
