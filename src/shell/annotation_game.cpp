// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/annotation_game.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/build_move_table.h"
#include "listing/list_line.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "shell/board_input.h"
#include "shell/comment_editor.h"
#include "shell/panel.h"
#include "text/text.h"

namespace gambitry::annotation {
namespace {

using engine::LinePositions;
using engine::PositionVerdict;

int NodeNumAt(const RecordState& rec, const LinePositions& lp, size_t i) {
  return i == 0 ? 0 : rec.NodeTable[static_cast<size_t>(lp.Nodes[i - 1])].NodeNum;
}

std::string NodeUci(const NodeRecord& node) {
  std::string uci = SquareName(node.FromSquare) + SquareName(node.ToSquare);
  if (node.Special.Colour() == 'P') uci += static_cast<char>(node.Special.c[1] - 'A' + 'a');
  return uci;
}

// The move in SAN from the position; "" when standard chess refuses it.
std::string SanOf(const chess::Position& f, const std::string& uci) {
  chess::Position pos;
  chess::Move move;
  if (!chess::Position::FromFen(engine::MakeFen(f), pos).empty() || !chess::FromUci(pos, uci, move).empty())
    return {};
  return chess::ToSan(pos, move);
}

bool KeptFor(const RecordState& rec, const pgn::GameTags& tags, int line, int node_num) {
  const auto it = tags.Evals.find({line, node_num});
  const std::optional<uint32_t> key = PositionKey(rec, line, node_num);
  return it != tags.Evals.end() && key && *key == it->second.Key;
}

// A kept [%eval] text as centipawns from White's side, clipped to limit; a
// mate at the limit. "" is a side mated: the one that moved into it won.
int EvalCp(const std::string& eval, bool white_moved, int limit) {
  if (eval.empty()) return white_moved ? limit : -limit;
  if (eval[0] == '#') return eval.size() > 1 && eval[1] == '-' ? -limit : limit;
  const double pawns = std::strtod(eval.c_str(), nullptr);
  return std::clamp(static_cast<int>(pawns * 100 + (pawns < 0 ? -0.5 : 0.5)), -limit, limit);
}

// Whether a line already branches before the move numbered node_num of
// line with uci as its first move (a line annotated again).
bool HasBranch(const RecordState& rec, int line, int node_num, const std::string& uci) {
  for (int16_t x = 0; x < NoNode; ++x) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(x)];
    if (!HoldsMove(rec, x) || node.LineNum == line || node.NodeNum != node_num) continue;
    const LineRecord& l = rec.LineTable[static_cast<size_t>(node.LineNum)];
    if (l.ParentLine == line && l.BranchNodeNum == node_num - 1 && NodeUci(node) == uci) return true;
  }
  return false;
}

// Goes to the position before the move of index ply of line, on the board.
void GoBefore(State& s, int line, size_t ply) {
  GoToLine(s, static_cast<int16_t>(line));
  for (size_t k = 1; k < ply; ++k) StepForward(s);
}

}  // namespace

// The game's TAGS.PGN as it holds it; false with why when it holds one
// that cannot be read (nothing is then changed).
bool ReadTags(State& s, pgn::GameTags& tags, std::string& why) {
  const std::string text = GameFolderFile(s, kTagsLeaf);
  if (text.empty()) return true;
  if (pgn::ReadTagsFile(text, tags, why)) return true;
  why = "TAGS.PGN cannot be read (" + why + "): the line is not annotated";
  return false;
}

bool Annotated(const RecordState& rec, const pgn::GameTags& tags, int line, const LinePositions& lp) {
  if (lp.Nodes.empty()) return false;
  for (size_t i = 0; i < lp.Positions.size(); ++i) {
    if (!KeptFor(rec, tags, line, NodeNumAt(rec, lp, i))) return false;
  }
  return true;
}

std::vector<GraphPly> GraphOf(const RecordState& rec, const pgn::GameTags& tags, const std::string& tags_text,
                              int line, const LinePositions& lp) {
  const auto glyphs = MoveGlyphs(tags_text, &rec);
  std::vector<GraphPly> plies(lp.Positions.size());
  for (size_t i = 0; i < plies.size(); ++i) {
    GraphPly& g = plies[i];
    const int node_num = NodeNumAt(rec, lp, i);
    if (i > 0) {
      g.Node = lp.Nodes[i - 1];
      g.WhiteMoved = lp.Positions[i - 1].SideToMove() == chess::kWhite;
      const std::string san = SanOf(lp.Positions[i - 1], NodeUci(rec.NodeTable[static_cast<size_t>(g.Node)]));
      g.Move = MovePrefix(rec, node_num) + san;
      if (const auto it = glyphs.find({line, node_num}); it != glyphs.end()) g.Symbol = it->second;
    }
    if (KeptFor(rec, tags, line, node_num)) {
      const pgn::KeptEval& e = tags.Evals.at({line, node_num});
      g.Known = true;
      g.Eval = e.Eval.empty() ? "mate" : e.Eval;
      g.WhiteCp = EvalCp(e.Eval, g.WhiteMoved, kClipCp);
      g.LossBasis = EvalCp(e.Eval, g.WhiteMoved, kLossClipCp);
      g.Better = e.Better;
    }
  }
  return plies;
}

// The evaluations, marks and better moves into tags; the better lines to
// add. A symbol the player gave stays; one the engine gave before is
// judged again.
std::vector<BetterLine> Judge(const RecordState& rec, int line, const LinePositions& lp,
                              const std::vector<PositionVerdict>& v, const engine::MarkThresholds& t,
                              pgn::GameTags& tags) {
  std::vector<BetterLine> better;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].Known) continue;
    const int node_num = NodeNumAt(rec, lp, i);
    const std::pair<int, int> at{line, node_num};
    const auto old = tags.Evals.find(at);
    const int old_mark = old != tags.Evals.end() && KeptFor(rec, tags, line, node_num) ? old->second.Mark : 0;
    pgn::KeptEval e{PositionKey(rec, line, node_num).value_or(0), engine::VerdictEval(v[i]), 0, ""};
    if (i > 0) {
      std::vector<int>& nags = tags.Nags[at];
      if (old_mark != 0) std::erase(nags, old_mark);
      const engine::MoveJudgement j = engine::JudgeMove(v[i - 1], v[i], t);
      const std::string played = NodeUci(rec.NodeTable[static_cast<size_t>(lp.Nodes[i - 1])]);
      const std::vector<std::string>& best = v[i - 1].Best;
      const bool marked = nags.empty() && j.Mark != 0;
      if (marked) {
        nags.push_back(j.Mark);
        e.Mark = j.Mark;
        if (const auto key = MoveKey(rec, line, node_num)) tags.Keys[at] = *key;
      }
      if (j.Mark != 0 && !best.empty() && best.front() != played) {
        e.Better = SanOf(lp.Positions[i - 1], best.front());
        const bool branch = marked && (j.Mark == engine::kMistakeNag || j.Mark == engine::kBlunderNag);
        if (branch && !HasBranch(rec, line, node_num, best.front())) {
          const size_t plies = std::min(best.size(), engine::kMostBetterPlies);
          better.push_back({i, {best.begin(), best.begin() + static_cast<std::ptrdiff_t>(plies)}});
        }
      }
      if (nags.empty()) tags.Nags.erase(at);
    }
    tags.Evals[at] = e;
  }
  return better;
}

// Plays the better lines as new lines; how many found no free line. The
// pieces are not drawn meanwhile: the board is drawn again afterwards.
int AddLines(State& s, int line, const std::vector<BetterLine>& lines) {
  std::unique_ptr<BoardView> view = std::make_unique<NullBoardView>();
  std::swap(view, s.View);
  struct Back {
    State& s;
    std::unique_ptr<BoardView>& view;
    ~Back() { std::swap(view, s.View); }
  } back{s, view};
  int missed = 0;
  for (const BetterLine& b : lines) {
    GoBefore(s, line, b.Ply);
    for (size_t k = 0; k < b.Moves.size(); ++k) {
      const std::string& uci = b.Moves[k];
      if (!engine::IsUciMove(uci)) break;
      BuildMoveTable(s);
      const char promotion = uci.size() == 5 ? UpperCase(uci.substr(4))[0] : 'Q';
      const DropOutcome outcome =
          PlayDraggedMove(s, ParseSquareName(uci[0], uci[1]), ParseSquareName(uci[2], uci[3]), promotion);
      if (k == 0 && !outcome.Append.LineChanged()) {
        if (outcome.Stands) TakeBack(s);
        ++missed;
        break;
      }
      if (!outcome.Stands) break;
    }
  }
  return missed;
}

// Back on line at the move of node index node (-1: the line's start).
void GoToMove(State& s, int line, int16_t node) {
  GoToLine(s, static_cast<int16_t>(line));
  for (int steps = 0; node >= 0 && s.Rec.CurrentNode != node && steps < kNodeCount; ++steps) {
    const int16_t was = s.Rec.CurrentNode;
    StepForward(s);
    if (s.Rec.CurrentNode == was) break;
  }
  BuildMoveTable(s);
  DrawPanel(s);
}

}  // namespace gambitry::annotation
