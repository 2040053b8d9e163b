// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard: Ctrl-V starts a game from a FEN or loads the first game of
// PGN text, Ctrl-C copies the FEN of the position shown, Ctrl-Shift-C the
// game as PGN. The PGN goes through the codec, which the shell links.
#pragma once

#include <string>

#include "pgn/pgn_tree.h"
#include "pgn/record_import.h"
#include "state/state.h"

namespace gambitry {

// What is on the clipboard replaces the game (kept as UNSAVED first when it
// changed): a FEN of a legal position starts a game there; PGN loads its
// first game with its tags, comments and annotation symbols (the game's
// own from then on, written with its first save or keep). Anything
// else changes nothing and the panel says why.
void PasteFromClipboard(State& s);
// The FEN of the position on the board.
void CopyPositionToClipboard(State& s);
// The whole game as PGN, as gambitry-pgn exports it.
void CopyGameToClipboard(State& s);

// The comments, tags, result and symbols of a game read from PGN become
// those of the game on the board, whose record is game.Rec: in memory,
// written with the game's first save or keep.
void InstallImportedFolder(State& s, const pgn::ImportedGame& game);

// The game as PGN text: the record with its comments, tags and symbols.
std::string GameAsPgn(State& s);
// The same as the PGN tree, the lines' numbers kept in their marks.
pgn::PgnGame GameAsPgnTree(State& s);

}  // namespace gambitry
