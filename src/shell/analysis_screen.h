// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis screen ("E"): a chess engine's view of the position on the
// board, on the text screen, until Q or Esc gives the board screen back.
#pragma once

#include "engine/analysis.h"
#include "engine/engine_lookup.h"
#include "state/state.h"

namespace gambitry {

struct AnalysisOptions {
  engine::EngineSearch Search = engine::EngineSearch::FromEnvironment();
  engine::EngineSettings Settings;
  double RedrawSeconds = 0.25;  // the screen changes at most this often
};

void ShowAnalysisScreen(State& s);  // "E", with the engine from the environment
void ShowAnalysisScreen(State& s, const AnalysisOptions& options);

}  // namespace gambitry
