// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/annotation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "record/game_record.h"
#include "rules/cell_moves.h"
#include "rules/position.h"

namespace gambitry::engine {
namespace {

// The curve's slope per centipawn: +1 pawn is about 0.18 of the way to a
// won game, +4 pawns about 0.63.
constexpr double kSlope = 0.00368208;
// Scores beyond ten pawns all count as won.
constexpr int kMostCp = 1000;

// A score as the mover's centipawns, mates at the limit.
int MoverCp(const Score& score) {
  if (score.Mate) return score.Value > 0 ? kMostCp : -kMostCp;
  return std::clamp(score.Value, -kMostCp, kMostCp);
}

}  // namespace

double WinningChances(const Score& score) {
  if (score.Mate) return score.Value > 0 ? 1.0 : -1.0;  // mated already (0) too
  const int cp = std::clamp(score.Value, -kMostCp, kMostCp);
  return 2.0 / (1.0 + std::exp(-kSlope * cp)) - 1.0;
}

MoveJudgement JudgeMove(const PositionVerdict& before, const PositionVerdict& after,
                        const MarkThresholds& thresholds) {
  MoveJudgement j;
  if (!before.Known || !after.Known) return j;
  j.Known = true;
  // After the move the other side is to move: its chances are the mover's
  // turned round.
  const double gained = -WinningChances(after.Value);
  j.Drop = std::max(0.0, WinningChances(before.Value) - gained);
  j.LossCp = std::max(0, MoverCp(before.Value) + MoverCp(after.Value));
  // A tiny margin, so 0.3 exactly (given as 0.3) is a blunder however the
  // curve rounds.
  constexpr double kEps = 1e-9;
  if (j.Drop + kEps >= thresholds.Blunder) {
    j.Mark = kBlunderNag;
  } else if (j.Drop + kEps >= thresholds.Mistake) {
    j.Mark = kMistakeNag;
  } else if (j.Drop + kEps >= thresholds.Inaccuracy) {
    j.Mark = kDubiousNag;
  }
  return j;
}

std::string VerdictEval(const PositionVerdict& verdict) {
  if (!verdict.Known) return {};
  return EvalText(verdict.Value, verdict.WhiteToMove);
}

int WhiteCentipawns(const PositionVerdict& verdict, int limit) {
  if (!verdict.Known) return 0;
  int cp = 0;
  if (verdict.Value.Mate) {
    cp = verdict.Value.Value > 0 ? limit : -limit;
  } else {
    cp = std::clamp(verdict.Value.Value, -limit, limit);
  }
  return verdict.WhiteToMove ? cp : -cp;
}

LinePositions PositionsOfLine(const RecordState& rec, int line) {
  LinePositions out;
  auto walk = std::make_unique<RecordState>(rec);
  walk->CurrentLine = static_cast<int16_t>(line);
  walk->CurrentNode = NoNode;
  for (int16_t x = 0; x < NoNode; ++x) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(x)];
    if (HoldsMove(rec, x) && node.LineNum == line && node.NextIndex == NoNode) walk->CurrentNode = x;
  }
  const std::vector<int16_t> path = RecordPath(*walk);
  size_t first = path.size();
  while (first > 0 && rec.NodeTable[static_cast<size_t>(path[first - 1])].LineNum == line) --first;
  const std::vector<chess::Position> positions = PathPositions(rec, path);
  out.Positions.assign(positions.begin() + static_cast<std::ptrdiff_t>(first), positions.end());
  out.Nodes.assign(path.begin() + static_cast<std::ptrdiff_t>(first), path.end());
  return out;
}

LineSearch::LineSearch(EngineSession& session, std::vector<chess::Position> positions, std::string go)
    : session_(session), positions_(std::move(positions)), go_(std::move(go)) {
  verdicts_.resize(positions_.size());
  for (size_t i = 0; i < positions_.size(); ++i)
    verdicts_[i].WhiteToMove = positions_[i].SideToMove() == chess::kWhite;
}

std::string LineSearch::Failure() const {
  return session_.CurrentPhase() == EngineSession::Phase::Failed ? session_.Failure() : std::string();
}

// The next position: told at once when the game is over there, else asked.
void LineSearch::Begin() {
  while (done_ < positions_.size() && !searching_) {
    PositionVerdict& v = verdicts_[done_];
    chess::Position pos;
    const chess::Position& f = positions_[done_];
    const bool readable = ImpossibleReason(CellsOf(f), f.SideToMove() == chess::kWhite).empty() &&
                          chess::Position::FromFen(MakeFen(f), pos).empty();
    if (!readable) {
      ++done_;  // standard chess has no such position: nothing to judge
      continue;
    }
    if (pos.IsCheckmate() || pos.IsStalemate()) {
      v.Known = true;
      v.Over = pos.IsCheckmate() ? "Checkmate" : "Stalemate";
      v.Value = pos.IsCheckmate() ? Score{true, 0, false} : Score{};
      ++done_;
      continue;
    }
    session_.Search(f, go_);
    searching_ = true;
  }
}

void LineSearch::Finish() {
  PositionVerdict& v = verdicts_[done_];
  const auto& lines = session_.Lines();
  if (!lines.empty() && lines.front().Reported) {
    v.Known = true;
    v.Value = lines.front().Value;
    v.Best = lines.front().Moves;
  }
  searching_ = false;
  ++done_;
}

bool LineSearch::Step(int timeout_ms) {
  using Phase = EngineSession::Phase;
  Begin();
  if (done_ >= positions_.size()) return true;
  session_.Poll(timeout_ms);
  if (session_.CurrentPhase() == Phase::Failed) return true;
  if (session_.CurrentPhase() == Phase::Finished) {
    Finish();
    Begin();
  }
  return done_ >= positions_.size();
}

}  // namespace gambitry::engine
