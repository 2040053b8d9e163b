// SPDX-License-Identifier: GPL-3.0-or-later
// The notation screen ("W"): the whole game as text on the text screen, in
// SAN with its variations, comments, symbols and result, the move shown on
// the board in inverse. Right and Left move the mark along the moves, Down
// and Up to the next and previous line's first move, PgUp, PgDn, Home and
// End scroll; Enter gives the board screen back at the marked move, Q or
// Esc as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pgn/notation_text.h"
#include "state/state.h"

namespace gambitry {

void ShowNotationScreen(State& s);

// The screen's text and mark, for the game on the board.
class NotationView {
 public:
  // Builds the text of the game; the mark on the move shown on the board.
  explicit NotationView(State& s);

  // Rows 1 to 24 of the text screen.
  void Draw();
  // A key that moves the mark or scrolls (the arrows, PgUp, PgDn, Home,
  // End); false for any other key.
  bool Key(std::string_view key);
  // Goes on the board to the marked move, as the line switch and the steps
  // of N, Up, Down, F and B would (the board screen must be showing).
  void GoToMark();

  int Mark() const { return mark_; }  // -1: the game's start
  const pgn::Notation& Text() const { return notation_; }
  const std::vector<std::string>& Rows() const { return rows_; }

 private:
  struct Place {
    int Row = 0;  // index into rows_
    int Column = 0;
    int Length = 0;
  };
  void Layout();
  void MarkTo(int mark);
  std::string Status() const;

  State& s_;
  pgn::Notation notation_;
  std::vector<std::string> rows_;  // PC codes
  std::vector<Place> places_;      // of each move
  int mark_ = -1;
  bool shown_left_out_ = false;  // the move on the board is not in the text
  int top_ = 0;                  // the first row shown
};

}  // namespace gambitry
