// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/record_export.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pgn/game_tags.h"
#include "pgn/line_marks.h"
#include "pgn/recorded_move.h"
#include "record/game_record.h"
#include "record/record_replay.h"
#include "rules/cell_moves.h"
#include "rules/notation.h"

namespace gambitry::pgn {
namespace {

class Exporter {
 public:
  Exporter(const RecordState& rec, const CommentLookup& comments, const ExportChoices& choices)
      : rec_(rec), comments_(comments), choices_(choices) {
    first_.fill(NoNode);
    const NodeRecord& zero = rec.NodeTable[0];
    if (zero.LineNum == 0 && zero.NodeNum >= 1) first_[0] = 0;
    const int high = std::clamp<int>(rec.HighLine, 0, kLineCount - 1);
    for (int line = 1; line <= high; ++line) {
      // A line without moves has nothing PGN could hold: it is left out.
      if (rec.LineTable[static_cast<size_t>(line)].InUse == 0) continue;
      const int16_t first = FindNode(rec, -1, static_cast<int16_t>(line));
      if (first >= NoNode) continue;
      // A line opened before any move hangs on no move: it starts at the
      // opening position, an alternative to the game's first move.
      const int16_t branch = rec.NodeTable[static_cast<size_t>(first)].PrevIndex;
      if (branch >= NoNode || branch < -1) continue;
      first_[static_cast<size_t>(line)] = first;
      (branch < 0 ? root_branches_ : branches_[static_cast<size_t>(branch)]).push_back(line);
    }
  }

  PgnGame Run() {
    PgnGame game;
    // The record keeps none of the roster's values: all unknown, the date
    // in the form PGN gives an unknown date, the result open.
    for (const char* name : {"Event", "Site", "Date", "Round", "White", "Black", "Result"}) {
      const std::string n = name;
      game.Tags.push_back(PgnTag{n, n == "Date" ? "????.??.??" : n == "Result" ? "*" : "?", {}});
    }
    PutStartTags(game.Tags, rec_);
    game.Result.assign(1, '*');  // not = "*": a false -Wrestrict of GCC 12 at -O3
    const std::string start = Comment(0, 0);
    if (!start.empty()) game.Root.CommentsAfter.push_back(start);
    const chess::Position opening = StartPositionOf(rec_);
    if (first_[0] != NoNode) {
      Built line0 = BuildLine(0, 0, opening);
      if (line0.ok) {
        game.Root.Children.push_back(std::move(line0.node));
      } else {
        game.Root.CommentsAfter.push_back(line0.note);
      }
    }
    for (const int line : root_branches_) Attach(game.Root, line, BuildBranch(line, opening));
    return game;
  }

 private:
  struct Built {
    bool ok = false;
    PgnNode node;      // the line's first move, the rest hanging from it
    std::string note;  // why nothing of the line could be written
  };

  // A comment's own "[%" would read back as a command: it is written "[ %".
  std::string Comment(int line, int node_num) const {
    std::string text = comments_ ? comments_(line, node_num) : "";
    for (size_t at = text.find("[%"); at != std::string::npos; at = text.find("[%", at + 2))
      text.insert(at + 1, 1, ' ');  // a char, not " ": a false -Wrestrict of GCC 12 at -O3
    return text;
  }

  bool Continues(int16_t x, int line) const {
    return x >= 0 && x < NoNode && rec_.NodeTable[static_cast<size_t>(x)].LineNum == line;
  }

  // Lines that branch off node x or a later move of its line, and their
  // own branch lines.
  void CollectLeftOut(int16_t x, int line, std::vector<int>& out) const {
    for (int steps = 0; Continues(x, line) && steps < kNodeCount; ++steps) {
      for (const int branch : branches_[static_cast<size_t>(x)]) {
        if (std::find(out.begin(), out.end(), branch) != out.end()) continue;
        out.push_back(branch);
        CollectLeftOut(first_[static_cast<size_t>(branch)], branch, out);
      }
      x = rec_.NodeTable[static_cast<size_t>(x)].NextIndex;
    }
  }

  std::string CutNote(int line, int16_t x, const chess::Position& pos, const std::string& reason) const {
    const NodeRecord& node = rec_.NodeTable[static_cast<size_t>(x)];
    std::string note = "Line " + std::to_string(line) + " goes on with " + MovePrefixAt(pos) +
                       SquareName(node.FromSquare) + "-" + SquareName(node.ToSquare) +
                       ", which standard chess does not allow (it " + reason +
                       "); the rest of the line is left out.";
    std::vector<int> left_out;
    CollectLeftOut(x, line, left_out);
    std::sort(left_out.begin(), left_out.end());
    if (!left_out.empty()) {
      std::string list;
      for (size_t i = 0; i < left_out.size(); ++i) {
        if (i > 0) list += i + 1 == left_out.size() ? " and " : ", ";
        list += std::to_string(left_out[i]);
      }
      note += left_out.size() == 1 ? " Line " + list + ", which branches off that part, is left out too."
                                   : " Lines " + list + ", which branch off that part, are left out too.";
    }
    return note;
  }

  bool StartBoardMatches(int line, const chess::Position& pos) const {
    return SameStartBoard(rec_, line, CellsOf(pos));
  }

  // A line hanging from node (a move whose position the line starts at):
  // the first one becomes the continuation when node has none.
  void Attach(PgnNode& node, int line, Built built) const {
    if (!built.ok) {
      if (!built.note.empty()) node.CommentsAfter.push_back(built.note);
      return;
    }
    const std::string start = Comment(line, 0);
    if (!start.empty()) {
      if (node.Children.empty()) {
        node.CommentsAfter.push_back(choices_.LineMarks ? LineStartMark(line) + " " + start : start);
      } else {
        built.node.CommentsBefore.push_back(start);
      }
    }
    node.Children.push_back(std::move(built.node));
  }

  Built BuildBranch(int line, const chess::Position& start) {
    if (!StartBoardMatches(line, start)) {
      Built built;
      built.note = "Line " + std::to_string(line) +
                   " is left out: its saved start position is not the position it branches off at.";
      return built;
    }
    return BuildLine(line, first_[static_cast<size_t>(line)], start);
  }

  Built BuildLine(int line, int16_t first, const chess::Position& start) {
    std::vector<PgnNode> chain;
    std::vector<std::vector<std::pair<int, Built>>> hanging;
    std::string cut_note;
    chess::Position pos = start;
    int16_t x = first;
    for (int steps = 0; Continues(x, line) && steps < kNodeCount; ++steps) {
      const NodeRecord& record = rec_.NodeTable[static_cast<size_t>(x)];
      chess::Move move;
      const std::string reason = CheckRecordedMove(pos, record, move);
      if (!reason.empty()) {
        cut_note = CutNote(line, x, pos, reason);
        break;
      }
      PgnNode node;
      node.San = chess::ToSan(pos, move);
      std::string text = Comment(line, record.NodeNum);
      if (chain.empty() && line != 0 && choices_.LineMarks)
        text = text.empty() ? LineMark(line) : LineMark(line) + " " + text;
      if (!text.empty()) node.CommentsAfter.push_back(text);
      if (choices_.Nags) node.Nags = choices_.Nags(line, record.NodeNum);
      if (choices_.Evals) {
        if (const std::string eval = choices_.Evals(line, record.NodeNum); !eval.empty())
          node.CommentsAfter.push_back("[%eval " + eval + "]");
      }
      pos = pos.Play(move);
      std::vector<std::pair<int, Built>> branches;
      for (const int branch : branches_[static_cast<size_t>(x)])
        branches.emplace_back(branch, BuildBranch(branch, pos));
      chain.push_back(std::move(node));
      hanging.push_back(std::move(branches));
      x = record.NextIndex;
    }
    for (size_t i = chain.size(); i-- > 0;) {
      PgnNode& node = chain[i];
      if (i + 1 < chain.size()) {
        node.Children.push_back(std::move(chain[i + 1]));
      } else if (!cut_note.empty()) {
        node.CommentsAfter.push_back(cut_note);
      }
      for (auto& [branch, built] : hanging[i]) Attach(node, branch, std::move(built));
    }
    Built result;
    if (chain.empty()) {
      result.note = cut_note;
    } else {
      result.ok = true;
      result.node = std::move(chain.front());
    }
    return result;
  }

  const RecordState& rec_;
  const CommentLookup& comments_;
  const ExportChoices& choices_;
  std::array<int16_t, kLineCount> first_{};
  std::array<std::vector<int>, kNodeCount> branches_{};
  std::vector<int> root_branches_;
};

}  // namespace

PgnGame RecordToPgn(const RecordState& rec, const CommentLookup& comments, const ExportChoices& choices) {
  Exporter exporter(rec, comments, choices);
  return exporter.Run();
}

}  // namespace gambitry::pgn
