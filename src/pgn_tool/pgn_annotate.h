// SPDX-License-Identifier: GPL-3.0-or-later
// gambitry-pgn analyse --annotate: the main line of a game judged by a
// chess engine: each move's evaluation as [%eval], a mark (?! ? ??) on a
// move that costs the mover enough of its winning chances, and for ? and
// ?? the engine's better line as a variation. Many games run side by side,
// one engine process each.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/annotation.h"
#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

struct AnnotateChoices {
  std::string Go = "go depth 18";
  engine::MarkThresholds Thresholds;
};

// The number of plies of the game's main line.
int MainLinePlies(const PgnGame& game);

// Annotates game's main line with the engine of session; each position
// searched calls searched. False with why when the engine fails or a move
// is not legal; the game is then as it was.
bool AnnotateGame(engine::EngineSession& session, PgnGame& game, const AnnotateChoices& choices,
                  const std::function<void()>& searched, std::string& why);

// Annotates every game with jobs engines of program side by side (each
// game by one), the progress on err when terminal. False with why (of
// the first game that failed) when one failed.
bool AnnotateGames(std::vector<PgnGame>& games, const std::string& program, engine::EngineSettings settings,
                   int jobs, const AnnotateChoices& choices, std::ostream& err, bool terminal,
                   std::string& why);

}  // namespace gambitry::pgn
