// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/usage.h"

namespace gambitry {

// The keys' table lists the panel's command table, key for key (a test
// holds the two together); its rows start with two blanks.
std::string_view ProgramUsage() {
  // The view points into a string literal, which lives as long as the program, so callers may keep
  // it and nobody frees it. The literal is raw: line breaks, indentation and the quotes around the
  // engine options reach the reader exactly as typed, and a backslash would be no escape. The text
  // starts right after the opening parenthesis, so no blank line comes first, and it ends with a
  // newline of its own. A closing parenthesis directly followed by a double quote would end the
  // literal early, so new text must not contain that pair. Defaults such as the 500 milliseconds
  // are plain text here, not computed from any constant.
  return R"(Usage: gambitry [NUMBER]
       gambitry --help | --version

A chess study tool: drag the pieces on the board with the mouse, and every
move lands in a game record of numbered lines (variations) to step through,
comment on, save, load and list; with engine analysis, an opening explorer
of a reference database, set-up positions and the clipboard (FEN and PGN).

  NUMBER     a command line that begins with a number other than 0 shows
             the inspection panel (the fields of the current move) in place
             of the command panel
  --help     show this text and exit
  --version  show the version and exit

Keys, read while the pointer is over the panel (lower case letters too;
clicking a key letter in the panel does the same):
  F             step forward: the next move of the line
  B             step back; the move stays in the record
  T             take back the move shown with the rest of its line and the
                lines that branch off them (nothing on the game's first move)
  L             to the end of the line
  R             redraw the board
  Up, Down      the next and the previous line (Up on the highest opens one)
  N             then a digit: go to that line
  S             save the game as NAME.GAM and NAME.HBD
  G             load a game
  D             list a line on the screen or on the printer
  I             line information
  ?             the help screen
  E             engine analysis of the position
  A             the engine annotates the line: marks, better lines, a graph
  O             the opening explorer of the reference database
  U             set up a position and start a game from it
  V             turn the board (Black at the bottom); V again turns it back
  W             the notation screen: the whole game as text, the move shown
                marked; the arrows move the mark, Enter goes to that move
  Enter         type a move: Nf3, exd5, O-O, e8=Q, or from square to square
                (g1f3); Enter plays it as a drag would, Esc withdraws it
  !             then a digit: a symbol on the move that led to the position
                shown (1 !, 2 ?, 3 !!, 4 ??, 5 !?, 6 ?!, 0 none)
  M             read the panel once more at once
  Ctrl-V        paste a FEN or a PGN game from the clipboard
  Ctrl-C        copy the position as FEN
  Ctrl-Shift-C  copy the game as PGN
  X             exit: then Y starts a new game, N ends the program
The right button comments on the position shown. F12 saves a screenshot
(gambNNNN.png and gambNNNN.txt). Games are kept in the current directory.

Environment:
  GAMBITRY_DATA_DIR         a directory with the pictures and the help text
  GAMBITRY_PRINTER          a file that receives printed listings instead of lp
  GAMBITRY_ENGINE           the chess engine for E and A (else stockfish)
  GAMBITRY_ANNOTATE_TIME    milliseconds A gives the engine a position (500)
  GAMBITRY_ENGINE_OPTIONS   the engine's options, "Threads=4,Hash=512,MultiPV=3"
  GAMBITRY_DATABASE         the reference database for O (else
                            $XDG_DATA_HOME/gambitry/reference.db)
  GAMBITRY_ALLOW_OFFSCREEN  1 runs the program on an invisible display (tests)
  DISPLAY, WAYLAND_DISPLAY  the display; without one the program says so
More in the manual page gambitry(6).
)";
}

}  // namespace gambitry
