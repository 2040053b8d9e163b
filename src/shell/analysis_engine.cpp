// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/analysis_engine.h"

#include <algorithm>
#include <utility>

#include "rules/position.h"

namespace gambitry {

AnalysisEngine::AnalysisEngine(const engine::EngineSettings& settings, std::string program, int lines)
    : session_(settings), program_(std::move(program)), lines_(std::clamp(lines, 1, kMostLines)) {}

// Settles first whether there is anything to search, then starts the engine if the session is
// idle, and last sends the position.
void AnalysisEngine::NewPosition(const State& s) {
  position_ = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  over_.clear();
  if (position_.Impossible.empty()) {
    chess::Position pos;
    // An empty result means the FEN was read. Otherwise over_ stays empty and the position still
    // goes to the engine.
    if (chess::Position::FromFen(position_.Fen, pos).empty()) {
      if (pos.IsCheckmate()) over_ = "Checkmate";
      if (pos.IsStalemate()) over_ = "Stalemate";
    }
  }
  if (!position_.Impossible.empty() || !over_.empty()) {
    // asked_ is left alone: if no search was ever asked for, Poll keeps returning at once.
    session_.Halt();
    return;
  }
  if (session_.CurrentPhase() == Phase::Idle) {
    if (!session_.Start(program_)) return;
    session_.SetLines(lines_);
  }
  session_.Search(position_.Position, "go infinite");
  asked_ = true;
}

void AnalysisEngine::Follow(const State& s) {
  const auto fresh = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  if (asked_ && session_.CurrentPhase() != Phase::Idle && fresh.Fen == position_.Fen &&
      fresh.Impossible == position_.Impossible) {
    // Taken over though the search goes on, so that the fields not compared match the present game
    // too.
    position_ = fresh;
    return;
  }
  NewPosition(s);
}

bool AnalysisEngine::Poll(int wait_ms) {
  return asked_ && session_.Poll(wait_ms);
}

bool AnalysisEngine::SetLines(int count) {
  // At 5 lines a request for 6 is clamped to 5, equals lines_ and returns false without troubling
  // the session.
  const int lines = std::clamp(count, 1, kMostLines);
  if (lines == lines_) return false;
  lines_ = lines;
  session_.SetLines(lines_);
  return true;
}

void AnalysisEngine::Stop() {
  session_.Stop();
}

bool AnalysisEngine::Searching() const {
  // Finished counts too, so a search that ended by itself still reads as true.
  return session_.CurrentPhase() == Phase::Searching || session_.CurrentPhase() == Phase::Finished;
}

bool AnalysisEngine::HasLine() const {
  return std::any_of(session_.Lines().begin(), session_.Lines().end(),
                     [](const engine::EngineLine& line) { return line.Reported; });
}

std::string AnalysisEngine::Name() const {
  return session_.EngineName().empty() ? program_ : session_.EngineName();
}

}  // namespace gambitry
