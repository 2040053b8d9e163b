// SPDX-License-Identifier: GPL-3.0-or-later
// The game as the notation screen reads it: the movetext the PGN writer
// writes (the same moves, numbers, comments and order), with every
// variation introduced by its line number ("(L3: 5... Nc6 6. Nf3)"), the
// annotation symbols as their glyphs after their moves, and each move tied
// to its place in the record.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

struct NotationMove {
  int Line = 0;
  int NodeNum = 0;  // the record's node number: plies from line 0's start
  bool FirstOfLine = false;
};

// A unit the screen does not break: a comment's word, or a move with its
// number, symbols and any "(L3:" before it and ")" after it.
struct NotationWord {
  std::string Text;  // UTF-8
  int Move = -1;     // index into Notation::Moves, -1 for no move
  // Where the move itself (SAN and symbol glyphs) stands in Text, in bytes.
  size_t MarkFrom = 0;
  size_t MarkLength = 0;
};

struct Notation {
  std::vector<NotationWord> Words;
  std::vector<NotationMove> Moves;  // in reading order
};

// The "!", "?", "!!", "??", "!?", "?!" of the symbols 1 to 6; "" otherwise.
std::string SymbolGlyph(int nag);

// game as RecordToPgn makes it with its line marks; start_ply the plies
// from White's first move of move 1 to line 0's start.
Notation GameNotation(const PgnGame& game, int start_ply);

}  // namespace gambitry::pgn
