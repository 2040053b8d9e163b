// SPDX-License-Identifier: GPL-3.0-or-later
// The command panel's drawing: its rows in either form, the note shown in
// their place, the board's pieces drawn again. Low in the shell: it uses
// nothing else of it, so every screen and dialog calls it directly (the
// keys and clicks that run commands are in commands.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"

namespace gambitry {

void DrawPanel(State& s);
void RedrawPieces(State& s);
// V: the board turned, its pieces drawn again, the panel saying so.
void TurnBoard(State& s);

// Rows 1 and 3: the current line and the buffered node number, as the board
// poll refreshes them in either form of the panel.
void ShowLineAndNodeRows(State& s);

// Text cut into rows of the panel's labels at blanks (a word longer than a
// row is cut where the row ends).
std::vector<std::string> PanelRows(std::string_view text);
// Shows rows on the panel in place of its command rows and returns at once:
// keys and clicks act meanwhile, and the next command, or five seconds,
// brings the command rows back.
void ShowPanelNote(State& s, std::vector<std::string> rows);
// The note's rows taken off when its time is up; called by the main loop.
void EndPanelNoteWhenDue(State& s);
// The note's rows taken off at once (the next command).
void EndPanelNote(State& s);

}  // namespace gambitry
