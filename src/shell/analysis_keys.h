// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the analysis screen. The screen follows the game: a key that
// moves in it runs the panel's own command (or the drop of a drag) on the
// board screen the analysis covers, out of sight, before the analysis is
// drawn again over it.
#pragma once

#include <string>
#include <vector>

#include "engine/analysis.h"
#include "platform/platform.h"
#include "shell/analysis_engine.h"
#include "state/state.h"

namespace gambitry {

// What the bottom rows say: a message, else the keys; and whether N waits
// for its digit there.
struct AnalysisPrompt {
  std::string Message;
  bool AskingLine = false;
};

// "F B L T Up Down N: the game  1-3: play a move  Shift+1-3: a line  + -: lines",
// with the digits of the lines shown.
std::string KeysHelp(int lines);

// The board screen under the analysis screen, as the game left it: taken
// when the analysis opens, changed only by the game's keys, given back at
// the end.
class BoardUnder {
 public:
  explicit BoardUnder(Platform& p) : p_(p), board_(p.screen()) {}

  // Runs op on the board screen, out of sight, and keeps what it left
  // there; the text screen is back afterwards, for the analysis to draw.
  template <typename Op>
  void Run(Op op) {
    Screen& screen = p_.screen();
    screen.RestoreFrom(board_);
    op();
    board_ = screen;
    p_.TextScreen();
  }
  void GiveBack() { p_.screen().RestoreFrom(board_); }

 private:
  Platform& p_;
  Screen board_;
};

// What a key changed, for the screen to draw.
enum class KeyEffect {
  None,     // nothing
  Message,  // the bottom rows
  All,      // the position or the lines: the whole screen, a search begun
};

class AnalysisKeys {
 public:
  AnalysisKeys(State& s, BoardUnder& board, AnalysisEngine& engine, AnalysisPrompt& prompt)
      : s_(s), board_(board), engine_(engine), prompt_(prompt) {}

  // Q or Esc, unless N waits for its digit: the screen closes, and what
  // follows stays for the panel.
  bool Closes(const std::string& key) const;
  // Any other key; shown, the lines as the screen shows them (the engine
  // may have newer ones that the next redraw has not shown yet), which a
  // digit plays.
  KeyEffect Act(const std::string& key, const std::vector<engine::EngineLine>& shown);

 private:
  KeyEffect PlayLine(const std::string& key, const std::vector<engine::EngineLine>& shown);
  KeyEffect Moved();

  State& s_;
  BoardUnder& board_;
  AnalysisEngine& engine_;
  AnalysisPrompt& prompt_;
};

}  // namespace gambitry
