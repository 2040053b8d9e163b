// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "state/state.h"

namespace gambitry {

// Lists a line's moves in the panel or on the printer. On paper a move
// carries its glyph ("!", "?", "!!", "??", "!?", "?!") when the game's
// directory holds the annotation symbols an imported game came with
// (TAGS.PGN, written by gambitry-pgn); the screen has no room for them.
void ListLine(State& s);

// (line, node number) -> the glyph of the first of a move's annotation
// symbols that has one ($1 to $6), from the text of a TAGS.PGN file: its
// "[%nag LINE NODE N...]" commands. With a record, only those of moves it
// still holds as they were when the symbols were kept ([%movekey ...]).
std::map<std::pair<int, int>, std::string> MoveGlyphs(std::string_view tags_file,
                                                      const RecordState* rec = nullptr);

}  // namespace gambitry
