// SPDX-License-Identifier: GPL-3.0-or-later
// The two files of a saved game (GAM: the node table, HBD: the start
// boards) and the name rule. Pure: bytes in, bytes out.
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
// dot, "..", or a control character; so is one with a wildcard (* ?) or
// another character no DOS name holds (" < > |).
bool CheckGameName(std::string_view text);
// The base of a name that passed CheckGameName: blanks trimmed, up to and
// including its first "." (one is appended when there is none), without
// trailing blanks. "GAME" and "game.xyz" give "GAME." and "game.".
std::string GameBase(std::string_view name);

// The formats, byte for byte.
std::string EncodeGam(const RecordState& rec);
std::string EncodeHbd(const RecordState& rec);  // lines 0..HighLine
// The record as its game files hold it (nodes, then the start boards of
// lines 0..HighLine), free records all alike: two records with the same
// image save the same game.
std::string RecordImage(const RecordState& rec);

// Reads both files into a scratch record and checks it; "" on success
// (out then holds the nodes, the start boards of the saved lines, HighLine,
// and the rebuilt line table and start numbers), else the reason, and out
// is left as it was. Pure: no platform, no state beyond out.
// start_fen is the FEN tag of the game's TAGS.PGN ("" for none): a game from
// a set-up position, whose placement must be line 0's start board.
std::string DecodeGame(std::string_view gam, std::string_view hbd, RecordState& out,
                       std::string_view start_fen = {});

// A set-up game whose TAGS.PGN is gone (a copied pair, a deleted folder)
// keeps its placement as line 0's start board. Its start as far as the pair
// tells it, as a FEN: that placement; the side of the piece the first move
// moves (White when there is no move, side_known then false); the castling
// rights of every king and rook still at home; an en passant square only
// where the first move takes en passant; the clocks 0 and 1. "" when line
// 0 starts at the opening position or the pair cannot be read that far.
std::string StartFenOfPair(std::string_view gam, std::string_view hbd, bool* side_known = nullptr);

}  // namespace gambitry
