// SPDX-License-Identifier: GPL-3.0-or-later
// The save and load dialogs in the panel, and what they share.
#pragma once

#include <string>
#include <string_view>

#include "state/state.h"

namespace gambitry {

void SaveGame(State& s);
void LoadGame(State& s);

// A save or an import cut short (the program was killed) is finished when
// its new game was whole, else what it wrote aside is removed: the game's
// files are one whole game again (RecoverGameReplacement). Run before every
// save and load of that base (with or without its "."); silent.
void RecoverCutShortSave(State& s, const std::string& base);
// The same for every game of the current directory that has such
// leftovers: at the program's start.
void RecoverCutShortSaves(State& s);

// Where a game changed since its last save or load is kept when the
// program ends or starts a new game: UNSAVED.GAM and UNSAVED.HBD.
inline constexpr std::string_view kUnsavedBase = "UNSAVED.";
// The record now on the board is the one on disk (after a save or a load,
// and at a new game, which has nothing to lose), or one no pair holds
// (pasted, set up, opened from the explorer): nothing to keep until the
// player adds a move, a comment or a symbol to it.
void MarkRecordSaved(State& s);
// Whether the game changed since the last MarkRecordSaved: its record's
// image differs, or its folder in memory (comments, tags, symbols) does.
bool RecordChanged(const State& s);
// Writes the record as the UNSAVED pair with the save's safe replacement,
// through no handler and no message box; 0, or the number of the first
// failure (the old pair then stays as it was).
int WriteUnsavedPair(State& s);
// When the record changed, writes it as the UNSAVED pair with the save's
// safe replacement (no handler, no message box: the program is ending) and
// names it in one line on standard error; a failure is told there too.
// True when it kept the game.
bool KeepUnsavedGame(State& s);

// Puts a record read and checked onto the board in place of the game there,
// as the load does: the board drawn afresh, record 0 current, the game
// named base + "HBD" ("" for a game without a name yet) and nothing to keep
// until it changes.
void InstallGame(State& s, const RecordState& loaded, const std::string& base);

// The panel says, for as long as its other messages, that the game on the
// board before was kept as the UNSAVED pair.
void SayUnsavedKept(State& s);

// The FEN tag of the TAGS.PGN beside base's pair ("" for none, or when it
// cannot be read): the start of a game from a set-up position.
std::string ReadStartFen(State& s, const std::string& base);

// Key-by-key name input in the panel; returns the typed text at Enter.
std::string ReadPanelName(State& s, int row, int column);

// The panel put back after a dialog.
void RestorePanel(State& s);

}  // namespace gambitry
