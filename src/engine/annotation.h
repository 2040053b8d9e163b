// SPDX-License-Identifier: GPL-3.0-or-later
// A whole line judged by the engine: every position searched in turn, each
// move's evaluation, the drop in the mover's winning chances it cost, and
// the mark that drop earns ("?!", "?", "??"). The program's annotation
// screen and gambitry-pgn's analyse --annotate share it.
#pragma once

#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/engine_position.h"
#include "engine/uci_text.h"

namespace gambitry::engine {

// The annotation symbols of the marks, as PGN numbers them.
inline constexpr int kDubiousNag = 6;  // "?!"
inline constexpr int kMistakeNag = 2;  // "?"
inline constexpr int kBlunderNag = 4;  // "??"

// The least drop in winning chances (on -1..1) that earns each mark.
struct MarkThresholds {
  double Inaccuracy = 0.1;
  double Mistake = 0.2;
  double Blunder = 0.3;
};

// Plies of the engine's best line added as a variation, at most.
inline constexpr size_t kMostBetterPlies = 10;

// The side to move's winning chances for a score from its side: the usual
// logistic curve over centipawns, -1 (lost) .. 1 (won); a mate is 1 or -1.
double WinningChances(const Score& score);

// What is known of one position of the line.
struct PositionVerdict {
  bool Known = false;  // searched (or over): Value holds
  bool WhiteToMove = true;
  Score Value;                    // from the side to move's view
  std::string Over;               // "Checkmate", "Stalemate" or ""
  std::vector<std::string> Best;  // the engine's best line, UCI form
};

// One move's judgement: from the position before it to the one after.
struct MoveJudgement {
  bool Known = false;
  double Drop = 0;  // of the mover's winning chances, 0 when it gained
  int LossCp = 0;   // centipawns the mover lost (scores cut to +-10 pawns)
  int Mark = 0;     // kDubiousNag, kMistakeNag, kBlunderNag or 0
};

MoveJudgement JudgeMove(const PositionVerdict& before, const PositionVerdict& after,
                        const MarkThresholds& thresholds);

// The [%eval] text of a position from White's side ("+0.35", "#-2"); ""
// for a position not known or a side mated already.
std::string VerdictEval(const PositionVerdict& verdict);

// A score as centipawns from White's side for a graph: mates at +-limit,
// others clipped to it.
int WhiteCentipawns(const PositionVerdict& verdict, int limit);

// A line of the record from its start to its end: its own moves (node
// indices, first first) and the positions around them: before the first
// move and after each, with the clocks and rights of the path to them.
struct LinePositions {
  std::vector<int16_t> Nodes;
  std::vector<chess::Position> Positions;  // Nodes.size() + 1 of them
};
LinePositions PositionsOfLine(const RecordState& rec, int line);

// Searches positions one after another with go (as "go movetime 500").
// Checkmate and stalemate are told without the engine. Step never waits
// longer than it is asked, so a window keeps working.
class LineSearch {
 public:
  LineSearch(EngineSession& session, std::vector<chess::Position> positions, std::string go);
  // Reads the engine up to timeout_ms; true when every position is done,
  // or the engine failed (Failure()).
  bool Step(int timeout_ms);
  size_t Done() const { return done_; }
  size_t Total() const { return positions_.size(); }
  const std::vector<PositionVerdict>& Verdicts() const { return verdicts_; }
  // The engine's failure, "" when none.
  std::string Failure() const;

 private:
  void Begin();
  void Finish();

  EngineSession& session_;
  std::vector<chess::Position> positions_;
  std::string go_;
  std::vector<PositionVerdict> verdicts_;
  size_t done_ = 0;
  bool searching_ = false;
};

}  // namespace gambitry::engine
