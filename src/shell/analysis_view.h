// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing of the analysis screen on the text screen: the frame (where
// in the game, the FEN, the last moves and the opening's name), the
// diagram, the engine's status and lines, and the bottom rows. It writes
// row by row over what was there, so nothing flickers.
#pragma once

#include <vector>

#include "engine/analysis.h"
#include "shell/analysis_engine.h"
#include "shell/analysis_keys.h"
#include "state/state.h"

namespace gambitry {

class AnalysisView {
 public:
  AnalysisView(const State& s, const AnalysisEngine& engine, const AnalysisPrompt& prompt)
      : s_(s), p_(s.P), engine_(engine), prompt_(prompt) {}

  void DrawAll();
  // The status row and the engine's lines, as the engine has them now.
  void DrawAnalysis();
  // The message, or the keys, on the bottom row; a longer message takes
  // the row above as well, its words wrapped.
  void DrawMessage();

  // The lines as last drawn: a digit plays these.
  const std::vector<engine::EngineLine>& ShownLines() const { return shown_lines_; }

 private:
  void DrawFrame();
  void DrawDiagram();
  void DiagramRow(int row, std::string text);
  void LinesRow(int row, const std::string& text);
  std::vector<std::string> LinesText() const;

  const State& s_;
  Platform& p_;
  const AnalysisEngine& engine_;
  const AnalysisPrompt& prompt_;
  std::vector<engine::EngineLine> shown_lines_;
};

}  // namespace gambitry
