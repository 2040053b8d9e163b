// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/record_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "pgn/comment_text.h"
#include "pgn/game_tags.h"
#include "pgn/line_marks.h"
#include "pgn/pgn_limits.h"
#include "pgn/pgn_reader.h"
#include "pgn/recorded_move.h"
#include "pgn/san.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "rules/cell_moves.h"

namespace gambitry::pgn {
namespace {

constexpr int kMaxNodeNumWithComment = 999;  // comment file names hold three digits

// Joins all comments of one position. The first one with a line mark gives the number, so later
// marks are ignored, while the texts and line-start texts of all are kept in order.
CommentCommands Commands(const std::vector<std::string>& comments) {
  CommentCommands all;
  for (const std::string& comment : comments) {
    CommentCommands one = ReadCommentCommands(comment);
    if (all.Line < 0) all.Line = one.Line;
    all.Text += " " + one.Text;
    for (auto& start : one.LineStarts) all.LineStarts.push_back(std::move(start));
  }
  return all;
}

bool IsResult(const std::string& text) {
  return text == "1-0" || text == "0-1" || text == "1/2-1/2" || text == "*";
}

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values, which a plain char can hold for bytes above
  // 127, hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The names the common readers and writers give standard chess, in any
// case and spacing; "From Position" is standard chess from a set-up
// position, whose FEN says whether the record can start there.
bool IsStandardChess(const std::string& variant) {
  // Dropping the separators lets one list entry match several spellings: "Standard Chess",
  // "standard-chess" and "STANDARD_CHESS" all become "standardchess".
  std::string name;
  for (const char c : Lower(variant)) {
    if (c != ' ' && c != '-' && c != '_') name += c;
  }
  for (const char* standard : {"", "standard", "standardchess", "chess", "normal", "regular", "classical",
                               "classic", "orthodox", "traditional", "international", "fromposition"}) {
    if (name == standard) return true;
  }
  return false;
}

std::string MoveLabel(const chess::Position& pos, const std::string& san) {
  return MovePrefixAt(pos) + Shortened(san);
}

// Replays the game tree move by move and writes each move into the record's node table. CheckTags
// settles the start position and EveryVariationMarked the way lines are numbered; both must be
// done before Walk, because AddMove relies on them. Comment texts are gathered raw during the walk
// and normalised and measured afterwards. An instance serves a single Run, since the line counter
// and used_ are not reset.
class Importer {
 public:
  Importer(const PgnGame& game, ImportedGame& out) : game_(game), out_(out) {}

  bool Run(ImportError& error) {
    // A refused tag returns before out_ is touched; a failure further down leaves it partly
    // filled.
    if (!CheckTags()) {
      error = error_;
      return false;
    }
    RecordState& rec = out_.Rec;
    rec = RecordState{};
    ResetGameRecord(rec, OpeningPosition());
    if (set_up_) SetUpGameRecord(rec, start_model_);  // checked in CheckTags
    // Taken from the record, not from the FEN model, so the moves are replayed from the same
    // position the export starts at.
    start_ = StartPositionOf(rec);
    out_.Comments.clear();
    out_.Nags.clear();
    out_.Replaced = 0;
    out_.Result = game_.Result;
    // The movetext's result holds; without one, the tag's.
    if (out_.Result == "*" && IsResult(game_.Tag("Result"))) out_.Result = game_.Tag("Result");
    // The roster is always there, so an export imported again keeps the same tags.
    out_.Tags = ExportTags(game_.Tags, out_.Result);
    marks_ = EveryVariationMarked();
    const CommentCommands root = Commands(game_.Root.CommentsAfter);
    AddComment(0, 0, root, {0, 0});
    if (!Walk()) {
      error = error_;
      return false;
    }
    rec.HighLine = static_cast<int16_t>(high_line_);
    const BoardCells opening = StartBoard(rec);
    for (int line = 1; line <= high_line_; ++line) {
      if (used_[static_cast<size_t>(line)]) continue;
      // Squares are numbered rank * 10 + file, so 11 is a1 and 88 is h8.
      for (size_t k = 11; k <= 88; ++k) rec.LineStartBoards[static_cast<size_t>(line)][k] = opening[k];
      SetStartNumber(rec, line, 0);
    }
    for (const auto& [line, text, fallback] : pending_starts_) {
      const bool known = marks_ && line >= 1 && line < kLineCount && used_[static_cast<size_t>(line)];
      out_.Comments[known ? std::pair{line, 0} : fallback] += " " + text;
    }
    // AddComment makes an entry even for a position without text, so those that normalise to
    // nothing are removed here. Erasing returns the next iterator, which keeps the loop valid.
    for (auto it = out_.Comments.begin(); it != out_.Comments.end();) {
      it->second = NormalComment(it->second, &out_.Replaced);
      it = it->second.empty() ? out_.Comments.erase(it) : std::next(it);
    }
    // What export reads back must hold what import writes.
    for (const auto& [key, text] : out_.Comments) {
      size_t chars = 0;
      // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are
      // skipped, so the two bytes of "é" count as one.
      for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
      if (chars > kMostCommentChars) {
        error = ImportError{{},
                            "the comment of line " + std::to_string(key.first) + " at move " +
                                std::to_string(key.second) + " is too long, " +
                                OverLimit(kCommentLimit, kMostCommentChars, "characters")};
        return false;
      }
    }
    if (TagsFileText(GameTags{out_.Tags, out_.Result, out_.Nags}).size() > kMostGameBytes) {
      error = ImportError{{},
                          "the tags and annotation symbols are too long for " + std::string(kTagsFileName) +
                              ", " + OverLimit(kGameTextLimit, kMostGameBytes, "bytes")};
      return false;
    }
    const std::string broken = CheckRecordInvariants(rec);
    if (!broken.empty()) {
      error = ImportError{{}, "the game does not make a valid record (" + broken + ")"};
      return false;
    }
    return true;
  }

 private:
  // One pending step of Walk. With variation set, node is still to be played from pos; otherwise
  // node has been played, or is the root, and its children come next.
  struct Item {
    const PgnNode* node = nullptr;  // a position, or a variation's first move
    chess::Position pos;            // at that position, or before that move
    int ply = 0;                    // moves played to reach pos
    int16_t record = -1;            // the move leading to pos; -1 at the start
    int line = 0;                   // the line of that move
    bool variation = false;
  };

  // Returns false in every case, so a caller can store the error and leave in one statement.
  bool Fail(SourcePlace place, std::string message) {
    error_ = ImportError{place, std::move(message)};
    return false;
  }

  bool CheckTags() {
    // Another variant first: its FEN would be refused for the wrong reason.
    for (const PgnTag& tag : game_.Tags) {
      if (tag.Name != "Variant") continue;
      if (!IsStandardChess(tag.Value)) {
        return Fail(tag.Place,
                    "the game is of the variant \"" + Shortened(tag.Value) + "\", not standard chess");
      }
    }
    for (const PgnTag& tag : game_.Tags) {
      if (tag.Name != "FEN") continue;
      // Some writers leave out the two clocks: they count from 0 and 1.
      std::string fen = tag.Value;
      // Fields are counted as spaces plus one: placement, side, castling and en passant make three
      // spaces, thus 4, and get the clocks added.
      size_t fields = 1;
      for (const char c : fen) fields += c == ' ' ? 1 : 0;
      if (fields == 4) fen += " 0 1";
      chess::Position model;
      std::string why = chess::Position::FromFen(fen, model);
      // The set-up check runs only on a model that parsed, so a syntax error keeps its own
      // message.
      if (why.empty()) why = SetUpRefusal(model);
      if (!why.empty())
        return Fail(tag.Place, "the FEN tag names no position the game can start from: " + why);
      // A FEN tag naming the opening position itself sets nothing up.
      start_model_ = model;
      set_up_ = !(model == chess::Position::Start());
      // Only the first FEN tag counts.
      break;
    }
    return true;
  }

  // A single unmarked variation turns marks off for the whole game, since numbers given by order
  // could clash with marked ones. First children need no mark, so a game without variations counts
  // as marked. The explicit stack avoids recursion as deep as the game is long, as each move is a
  // child of the one before.
  bool EveryVariationMarked() const {
    std::vector<const PgnNode*> stack{&game_.Root};
    while (!stack.empty()) {
      const PgnNode* node = stack.back();
      stack.pop_back();
      for (size_t i = 0; i < node->Children.size(); ++i) {
        if (i > 0 && Commands(node->Children[i].CommentsAfter).Line < 0) return false;
        stack.push_back(&node->Children[i]);
      }
    }
    return true;
  }

  void AddComment(int line, int node_num, const CommentCommands& cmds, std::pair<int, int> here) {
    // Appends, because one position can receive text from several places, such as the comment
    // after a move and the one before the next move.
    out_.Comments[{line, node_num}] += " " + cmds.Text;
    for (const auto& [start_line, text] : cmds.LineStarts)
      pending_starts_.push_back({start_line, text, here});
  }

  // Text order: a move, then its variations in full, then what follows it.
  bool Walk() {
    std::vector<Item> stack{Item{&game_.Root, start_, 0, -1, 0, false}};
    while (!stack.empty()) {
      const Item item = std::move(stack.back());
      stack.pop_back();
      if (item.variation) {
        // The variation's first move is played from the position it branches at; the result goes
        // back on the stack as an ordinary position.
        Item next;
        if (!AddMove(*item.node, item, true, next)) return false;
        stack.push_back(std::move(next));
        continue;
      }
      const auto& children = item.node->Children;
      if (children.empty()) continue;
      Item next;
      if (!AddMove(children.front(), item, false, next)) return false;
      // The continuation is pushed first and the variations in reverse, so the first variation is
      // popped first and the continuation last. In 1. e4 (1. d4 d5) e5 the moves are added as e4,
      // d4, d5, e5. Numbering by order depends on this.
      stack.push_back(std::move(next));
      for (size_t i = children.size(); i-- > 1;) {
        stack.push_back(Item{&children[i], item.pos, item.ply, item.record, item.line, true});
      }
    }
    return true;
  }

  // The move of child played from parent (its position, the move before
  // it and that move's line).
  bool AddMove(const PgnNode& child, const Item& parent, bool variation, Item& next) {
    RecordState& rec = out_.Rec;
    const chess::Position& pos = parent.pos;
    const int16_t parent_record = parent.record;
    const int parent_line = parent.line;
    const std::string label = MoveLabel(pos, child.San);
    chess::Move move;
    const std::string reason = ParseSan(pos, child.San, move);
    if (!reason.empty()) return Fail(child.Place, label + " " + reason);
    const CommentCommands cmds = Commands(child.CommentsAfter);
    int line = parent_line;
    bool new_line = false;
    // A line at the opening position (a variation of the game's first move,
    // or a marked first move with line 0 left empty) hangs on no move.
    if (variation || (marks_ && cmds.Line >= 0 && cmds.Line != parent_line)) {
      // A first child can open a line too: when its mark differs from the parent's line, it is a
      // branch after the parent's last move.
      new_line = true;
      line = marks_ ? cmds.Line : next_order_++;
      const std::string name = "line " + std::to_string(line);
      if (!marks_ && line >= kLineCount) {
        return Fail(child.Place, "the variation " + label + " would be line " + std::to_string(line) +
                                     "; the record holds lines 0 to 99");
      }
      if (line < 1 || line >= kLineCount) {
        return Fail(child.Place,
                    label + " is marked as " + name + "; the record holds lines 1 to 99 beside line 0");
      }
      if (used_[static_cast<size_t>(line)])
        return Fail(child.Place, label + " is marked as " + name + " a second time");
      if (line <= parent_line) {
        return Fail(child.Place, label + " is marked as " + name + " but branches off line " +
                                     std::to_string(parent_line) +
                                     "; a line's number must be above its parent's");
      }
    }
    const int16_t index = parent_record < 0 && !new_line ? int16_t{0} : FindFreeNode(rec);
    if (index < 0 || index >= NoNode) {
      return Fail(child.Place, label + " is one move too many: the record holds at most 1000 moves");
    }
    NodeRecord& node = rec.NodeTable[static_cast<size_t>(index)];
    // Plies count from the start of the game, not of the line: an alternative to the third ply
    // gets node number 3, and its line starts at ply 2.
    node.NodeNum = static_cast<int16_t>(parent.ply + 1);
    node.LineNum = static_cast<int16_t>(line);
    node.FromSquare = SquareOf64(move.from);
    node.ToSquare = SquareOf64(move.to);
    // Material and Special must come from the same functions CheckRecordedMove compares with, and
    // from the position before the move, or the export would refuse the move.
    node.Material = MaterialOf(pos, move);
    node.Special = SpecialOf(move);
    node.NextIndex = NoNode;
    node.PrevIndex = parent_record;
    // Links moves of the same line only. A branch is found through its own PrevIndex; putting it
    // in the parent's NextIndex would cut off the parent's line at export.
    if (parent_record >= 0 && !new_line) rec.NodeTable[static_cast<size_t>(parent_record)].NextIndex = index;
    if (new_line) {
      const auto ply = static_cast<int16_t>(parent.ply);
      rec.LineTable[static_cast<size_t>(line)] = LineRecord{kTrue, ply, static_cast<int16_t>(parent_line)};
      const BoardCells board = CellsOf(pos);
      // The export compares this board with the replayed branch position and leaves the line out
      // if they differ.
      for (size_t k = 11; k <= 88; ++k) rec.LineStartBoards[static_cast<size_t>(line)][k] = board[k];
      SetStartNumber(rec, line, ply);
      used_[static_cast<size_t>(line)] = true;
      high_line_ = std::max(high_line_, line);
    }
    // Commands alone do not count as a comment here, but line-start texts do, since they may fall
    // back to this position.
    if (node.NodeNum > kMaxNodeNumWithComment &&
        (!NormalComment(cmds.Text).empty() || !cmds.LineStarts.empty())) {
      return Fail(child.Place, "the comment on " + label +
                                   " has no comment file: positions after ply 999 cannot carry one");
    }
    AddComment(line, node.NodeNum, cmds, {line, node.NodeNum});
    if (!child.Nags.empty()) out_.Nags[{line, node.NodeNum}] = child.Nags;
    const CommentCommands before = Commands(child.CommentsBefore);
    // Text before a line's first move belongs to the line's start; before any other move it joins
    // the comment of the preceding position.
    if (new_line) {
      AddComment(line, 0, before, {line, 0});
    } else {
      AddComment(parent_line, parent.ply, before, {parent_line, parent.ply});
    }
    next = Item{&child, pos.Play(move), parent.ply + 1, index, line, false};
    return true;
  }

  const PgnGame& game_;
  ImportedGame& out_;
  ImportError error_;
  bool marks_ = false;
  bool set_up_ = false;
  chess::Position start_model_;
  chess::Position start_;
  // Next number when lines are numbered by order; 0 is the main line.
  int next_order_ = 1;
  int high_line_ = 0;
  std::array<bool, kLineCount> used_{};
  struct PendingStart {
    int line;
    std::string text;
    std::pair<int, int> fallback;
  };
  std::vector<PendingStart> pending_starts_;
};

}  // namespace

bool PgnToRecord(const PgnGame& game, ImportedGame& out, ImportError& error) {
  Importer importer(game, out);
  return importer.Run(error);
}

}  // namespace gambitry::pgn
