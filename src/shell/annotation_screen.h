// SPDX-License-Identifier: GPL-3.0-or-later
// The annotation screen ("A"): the engine goes through the line shown, from
// its start to its end; the moves get their evaluations and marks, the
// better lines of mistakes become lines of the record, and the line's
// evaluation graph shows until Enter, Q or Esc gives the board screen back.
#pragma once

#include "engine/analysis.h"
#include "engine/annotation.h"
#include "engine/engine_lookup.h"
#include "state/state.h"

namespace gambitry {

// The variable of the milliseconds the engine thinks about each position.
inline constexpr const char* kAnnotateTimeVariable = "GAMBITRY_ANNOTATE_TIME";

struct AnnotationOptions {
  engine::EngineSearch Search = engine::EngineSearch::FromEnvironment();
  engine::EngineSettings Settings;
  int MoveMs = 500;
  engine::MarkThresholds Thresholds;
};

void ShowAnnotationScreen(State& s);  // "A", with the engine and time from the environment
void ShowAnnotationScreen(State& s, const AnnotationOptions& options);

}  // namespace gambitry
