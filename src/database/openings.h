// SPDX-License-Identifier: GPL-3.0-or-later
// The names of openings: the positions of the opening table (made at build
// time from eco.pgn, see tools/make_openings.cpp) by their Zobrist keys,
// each with its ECO code and its opening and variation names. A position
// is found however its moves were ordered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/position.h"

namespace gambitry::database {

struct OpeningEntry {
  uint64_t Key;
  uint16_t Code;   // the ECO code as a number: A00 is 0, E99 499
  uint16_t Plies;  // of the table's line to it
  const char* Name;
};

// Sorted by key.
extern const OpeningEntry kOpeningTable[];
extern const size_t kOpeningCount;
// The longest line of the table, in plies.
extern const int kOpeningMostPlies;

// The named position of key, nullptr when it has no name.
const OpeningEntry* OpeningOf(uint64_t key);

// "B90" for 190; "" for a number out of range.
std::string EcoText(int code);
// 190 for "B90" (a letter A..E and two digits), -1 for anything else.
int EcoCode(const std::string& text);

// Positions are looked up to twice the table's longest line: a line that
// loses tempi may still reach a named position, and none reaches one later.
int ClassifiedPlies();

// The deepest named position along the main line from start (one byte a
// ply, move_codes.h), up to ClassifiedPlies(): its ply (0 is start itself)
// and entry, or -1 when none is named.
int DeepestNamed(const chess::Position& start, const std::string& moves, const OpeningEntry** found);

// The name of the position at ply of the main line from start: nullptr when
// it has none (a table of another build).
const OpeningEntry* OpeningAtPly(const chess::Position& start, const std::string& moves, int ply);

// The name of the last position of way, else of the deepest named one
// before it: the opening the moves are in; nullptr when none is named.
const OpeningEntry* OpeningOnTheWay(const std::vector<chess::Position>& way);
// "B90 Sicilian, Najdorf", "" for none.
std::string OpeningText(const OpeningEntry* e);

}  // namespace gambitry::database
