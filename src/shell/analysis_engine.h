// SPDX-License-Identifier: GPL-3.0-or-later
// The engine behind the analysis screen. One session serves every position
// the screen shows: it is told to stop and given the new position, never
// started afresh; a position standard chess has not, or one where the game
// is over, is not sent at all.
#pragma once

#include <string>

#include "engine/analysis.h"
#include "engine/engine_position.h"
#include "state/state.h"

namespace gambitry {

class AnalysisEngine {
 public:
  using Phase = engine::EngineSession::Phase;
  static constexpr int kMostLines = 5;

  // lines: the best lines shown, clamped to 1..kMostLines.
  AnalysisEngine(const engine::EngineSettings& settings, std::string program, int lines);

  // The position on the board now: asked of the engine unless the game is
  // over there or standard chess has no such position.
  void NewPosition(const State& s);
  // After a key that may have moved in the game. The engine is told the
  // position only when it is another one: a key that changed nothing (B at
  // the game's first move), or a new line starting where the board stands,
  // lets the search go on.
  void Follow(const State& s);
  // Reads what the engine wrote, waiting up to wait_ms for it; true when
  // anything shown changed. Returns at once while no engine is asked.
  bool Poll(int wait_ms);
  // The count of lines shown; false when it stays as it is (already at the
  // bound).
  bool SetLines(int count);
  void Stop();

  // An engine was started for a position.
  bool Asked() const { return asked_; }
  bool Failed() const { return session_.CurrentPhase() == Phase::Failed; }
  // The engine searches, or has ended its search by itself.
  bool Searching() const;
  // Some line of the engine's has come.
  bool HasLine() const;
  // Options the engine lacks and the like, said once.
  std::string TakeNotice() { return session_.TakeNotice(); }

  const engine::EngineSession& Session() const { return session_; }
  const engine::EnginePosition& Position() const { return position_; }
  bool WhiteToMove() const { return position_.WhiteToMove(); }
  // "Checkmate", "Stalemate" or "": the game is over on the board.
  const std::string& Over() const { return over_; }
  int Lines() const { return lines_; }
  // The engine's name as it gives it, else the program's.
  std::string Name() const;

 private:
  engine::EngineSession session_;
  std::string program_;
  engine::EnginePosition position_;
  std::string over_;
  int lines_;
  bool asked_ = false;
};

}  // namespace gambitry
