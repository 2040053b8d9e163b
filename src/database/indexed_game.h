// SPDX-License-Identifier: GPL-3.0-or-later
// A game as the database keeps it: the ten tags a player looks for, the
// set-up position, the main line as bytes, one result and the digest of
// them all; and the positions of its main line the index counts it in.
// The index makes it from a game it reads, and a game read back from its
// file is checked against it by the digest.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pgn/pgn_tree.h"

namespace gambitry::database {

// The tags kept per game, in the games table's column order.
inline constexpr std::array<const char*, 10> kKeptTags = {"Event", "Site",   "Date",     "Round",    "White",
                                                          "Black", "Result", "WhiteElo", "BlackElo", "ECO"};
inline constexpr size_t kResultTag = 6;

// One position of a game's main line and the move played there.
struct IndexedEntry {
  uint64_t Key = 0;
  uint8_t Move = 0;          // its place (move_codes.h), or kGameEnded
  bool BlackToMove = false;  // whose move it was: whose rating the explorer's figures take
  friend bool operator<(const IndexedEntry& a, const IndexedEntry& b) {
    return a.Key != b.Key ? a.Key < b.Key : a.Move < b.Move;
  }
};

struct IndexedGame {
  std::array<std::string, kKeptTags.size()> Tags;  // UTF-8; Result the one result the game counts with
  std::string Fen;                                 // "" from the opening position
  std::string Moves;                               // one byte per ply (move_codes.h)
  std::string Packed;                              // the same packed for the games table (PackPlaces)
  int Plies = 0;
  uint8_t Result = 3;  // 0 White won, 1 draw, 2 Black won, 3 none
  uint64_t Digest = 0;
  // What the games' filters read, as numbers; 0 (-1 for the codes) where
  // the tag is missing or not a number.
  int WhiteRating = 0, BlackRating = 0;
  int Day = 0;          // the Date tag as YYYYMMDD, an unknown month or day 00
  int EcoCode = -1;     // of the ECO tag, else of the classification (openings.h)
  int OpeningPly = -1;  // the ply of the deepest named position of the main line
  // (key, move) up to the ply limit: each position once, with the move
  // the game played there first (or "ended here"), so that a game counts
  // once in every position's total.
  std::vector<IndexedEntry> Entries;
};

// Why a game is not indexed: the kind (for the summary), where and what.
struct Refusal {
  std::string Reason;
  pgn::SourcePlace Place;
  std::string Message;
};

// The game's main line as the database keeps it, its entries up to ply
// plies (none for a negative plies); false and why on a bad FEN or an
// illegal move. start is where the game starts, for a FEN's refusal.
bool IndexedForm(const pgn::PgnGame& game, pgn::SourcePlace start, int plies, IndexedGame& out,
                 Refusal& refusal);

// The same from the game's text, read from the opening position without
// the full reader's tree: the tags, then the main line in SAN among
// comments, variations and annotations. True and out as IndexedForm gives
// it for the full reader's tree; false when the text holds anything it
// leaves to the full reader (a FEN, an escape, anything the full reader
// refuses or reads some other way, a move it cannot place), which then
// reads the game and says why it refuses it.
bool QuickIndexedForm(std::string_view text, int plies, IndexedGame& out);

// What follows from the tags, the main line, the number of legal moves at
// each of its plies and the movetext's result ("*" when it gave none): the
// numbers, the file's ECO code, the entries' order, the one result, the
// digest and the packed line.
void FinishIndexedForm(std::string_view movetext_result, std::string_view counts, IndexedGame& out);

// The entries of a stored game's main line (packed, of plies moves; up to
// ply counted, each position at its first visit), as the index made them:
// for the games of a light record. With until, the replay stops at that
// key's first visit, which is then out's only entry. false when the line
// does not replay.
bool ReplayEntries(const std::string& fen, std::string_view packed, int plies, int counted,
                   std::vector<IndexedEntry>& out, const uint64_t* until = nullptr);

// A rating tag's number (1..4000), else 0.
int RatingOf(const std::string& tag);
// A Date tag "YYYY.MM.DD" as YYYYMMDD (an unknown month or day "??" as 00),
// else 0 (no year).
int DayOf(const std::string& tag);

// Tag values as UTF-8: a value that is not (an old file's Latin-1) is read as Latin-1.
std::string AsUtf8(const std::string& text);

}  // namespace gambitry::database
