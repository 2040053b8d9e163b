// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's UCI replies read into plain data, and what the program makes
// of them: scores in pawns from White's side, lines in the listing's
// notation with the game's move numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_position.h"

namespace gambitry::engine {

// A score as the engine gives it: from the side to move's point of view.
struct Score {
  bool Mate = false;   // Value is moves to mate (negative: mated)
  int Value = 0;       // centipawns, or moves
  bool Bound = false;  // lowerbound / upperbound: not the line's value
};

struct Info {
  int Depth = -1;  // -1: not given
  int SelDepth = -1;
  int MultiPv = 1;
  bool HasScore = false;
  Score Value;
  long long Nodes = -1;
  long long TimeMs = -1;
  long long Nps = -1;
  bool HasPv = false;
  std::vector<std::string> Pv;  // moves in UCI form, "e2e4", "e7e8q"
  bool IsString = false;        // "info string ...": free text
};

// Reads an "info" line. False, with why, when it breaks the protocol: a
// number that is none, a score without its value, a move in pv that is no
// move. Unknown fields are passed over, as UCI asks.
bool ParseInfo(std::string_view line, Info& out, std::string& why);

// "e2e4", "e7e8q", "e1g1": two squares and maybe a promotion piece.
bool IsUciMove(std::string_view move);

// The first word of a line, and the rest.
std::string_view FirstWord(std::string_view line, std::string_view* rest = nullptr);

// The score for a player, from White's side as [%eval] writes it: pawns,
// "+0.35", "-1.20", "0.00"; a mate, "#3" (White mates in 3), "#-2" (Black
// mates in 2).
std::string ScoreText(const Score& score, bool white_to_move);

// As a PGN [%eval] value from White's side: "+0.35", "-1.20", "#3", "#-2";
// "" for a side mated already.
std::string EvalText(const Score& score, bool white_to_move);

// The line's moves played from the position, in the listing's notation
// with the game's move numbers: "5. F1-B5", "A7-A6", "6. B5-A4"; a line
// starting with Black's move opens with "5... A7-A6". A promotion carries
// its piece: "E7-E8Q". False, with why, when a move cannot be played there
// (no piece of the side to move on its square, or a piece of its own on
// the target), which no engine that reads the position writes.
bool LineInListing(const chess::Position& position, const std::vector<std::string>& moves,
                   std::vector<std::string>& out, std::string& why);

}  // namespace gambitry::engine
