// SPDX-License-Identifier: GPL-3.0-or-later
// The two files of a saved game (GAM: the node table, HBD: the start
// boards), the name rule, and the save command.
#pragma once

#include <string>
#include <string_view>

#include "state/state.h"

namespace gambitry {

inline constexpr int kGamBytes = kNodeCount * 16;                 // 16016
inline constexpr int kHbdLineBytes = 78 * 2;                      // 156
inline constexpr int kHbdMostBytes = kLineCount * kHbdLineBytes;  // 15600

// The message a damaged or incomplete pair of game files gets.
inline constexpr std::string_view kBadGameFile = "Bad game file";
// The message of a save that did not reach the disk.
inline constexpr std::string_view kGameNotSaved = "Game not saved";

// Whether a typed file name is acceptable (the empty name passes; callers
// treat it themselves). Besides the length rule (a base of at most 8
// characters, an extension of at most 3), a name that could leave the
// current directory is refused: a path separator, a drive colon, a leading
// dot, "..", or a control character.
bool CheckGameName(std::string_view text);
// Key-by-key name input in the panel; returns the typed text at Enter.
std::string ReadPanelName(State& s, int row, int column);
// The base of a name that passed CheckGameName: blanks trimmed, up to and
// including its first "." (one is appended when there is none), without
// trailing blanks. "GAME" and "game.xyz" give "GAME." and "game.".
std::string GameBase(std::string_view name);

// The formats, byte for byte.
std::string EncodeGam(const RecordState& rec);
std::string EncodeHbd(const RecordState& rec);  // lines 0..HighLine

// Reads both files into a scratch record and checks it; "" on success
// (out then holds the nodes, the start boards of the saved lines, HighLine,
// and the rebuilt line table and start numbers), else the reason, and out
// is left as it was. Pure: no platform, no state beyond out.
std::string DecodeGame(std::string_view gam, std::string_view hbd, RecordState& out);

void SaveGame(State& s);

// A save ended between its two renames (the program was killed) leaves the
// new GAM file beside the old HBD file: this puts the previous pair back
// from the save's aside copy, and removes what such a save left behind.
// Run before every save and load of that base (with its "."); silent.
void RecoverCutShortSave(State& s, const std::string& base);

// Where a game changed since its last save or load is kept when the
// program ends or starts a new game: UNSAVED.GAM and UNSAVED.HBD.
inline constexpr std::string_view kUnsavedBase = "UNSAVED.";
// The record as its game files hold it (nodes, then the start boards of
// lines 0..HighLine), free records all alike: two records with the same
// image save the same game.
std::string RecordImage(const RecordState& rec);
// The record now on the board is the one on disk (after a save or a load,
// and at a new game, which has nothing to lose).
void MarkRecordSaved(State& s);
// Whether the record changed since the last MarkRecordSaved.
bool RecordChanged(const State& s);
// When the record changed, writes it as the UNSAVED pair with the save's
// safe replacement (no handler, no message box: the program is ending) and
// names it in one line on standard error; a failure is told there too.
// True when it kept the game.
bool KeepUnsavedGame(State& s);

// Shared by the file dialogs: the message box of the shell (or a plain one
// when none is wired), and the panel put back after a dialog.
void ShowFileMessage(State& s, std::string_view message);
void RestorePanel(State& s);

}  // namespace gambitry
