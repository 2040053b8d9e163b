// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/notation_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "pgn/line_marks.h"
#include "pgn/text_encoding.h"
#include "state/types.h"

namespace gambitry::pgn {
namespace {

class Builder {
 public:
  explicit Builder(int start_ply) : start_ply_(start_ply) {}

  Notation Run(const PgnGame& game) {
    Comments(game.Root.CommentsAfter);
    Line(game.Root, start_ply_, true, 0);
    Add(game.Result.empty() ? "*" : game.Result);
    return std::move(out_);
  }

 private:
  void Add(std::string text) {
    NotationWord word;
    word.Text = pending_ + text;
    pending_.clear();
    out_.Words.push_back(std::move(word));
  }

  // The comments' text without the line marks, word by word in braces, as
  // the writer writes them; whether any was written.
  bool Comments(const std::vector<std::string>& comments) {
    bool any = false;
    for (const std::string& given : comments) {
      const CommentCommands commands = ReadCommentCommands(given);
      std::vector<std::string> texts{commands.Text};
      for (const auto& start : commands.LineStarts) texts.push_back(start.second);
      for (const std::string& text : texts) any = Comment(AsUtf8(text)) || any;
    }
    return any;
  }

  bool Comment(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char given : text + " ") {
      const char c = given == '}' ? ')' : given;
      if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c))) {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word += c;
      }
    }
    if (words.empty()) return false;
    words.front().insert(words.front().begin(), '{');
    words.back() += '}';
    for (std::string& w : words) Add(std::move(w));
    return true;
  }

  // The line mark of a move's comments, -1 for none.
  static int LineMarkOf(const PgnNode& node) {
    for (const std::string& comment : node.CommentsAfter) {
      const int line = ReadCommentCommands(comment).Line;
      if (line >= 0) return line;
    }
    return -1;
  }

  // label: the line's number before the move, for a line that is no
  // variation.
  void Move(const PgnNode& node, int ply, bool number_black, int line, bool first, bool label) {
    NotationWord word;
    word.Text = pending_;
    pending_.clear();
    if (label) {
      // Appended piece by piece: GCC 12 warns of an overlap in "x" + std::string&&.
      word.Text += 'L';
      word.Text += std::to_string(line);
      word.Text += ": ";
    }
    const int number = (ply + 1) / 2;
    if (ply % 2 == 1 || number_black) word.Text += MoveNumberPrefix(number, ply % 2 == 1);
    word.MarkFrom = word.Text.size();
    word.Text += node.San;
    std::string others;
    for (const int nag : node.Nags) {
      const std::string glyph = SymbolGlyph(nag);
      if (glyph.empty()) {
        others += " $" + std::to_string(nag);
      } else {
        word.Text += glyph;
      }
    }
    word.MarkLength = word.Text.size() - word.MarkFrom;
    word.Text += others;
    word.Move = static_cast<int>(out_.Moves.size());
    out_.Moves.push_back(NotationMove{line, ply - start_ply_, first});
    out_.Words.push_back(std::move(word));
  }

  // The line that continues from node (the position at ply, on line).
  void Line(const PgnNode& node, int ply, bool number_black, int line) {
    const PgnNode* current = &node;
    while (!current->Children.empty()) {
      const PgnNode& main = current->Children.front();
      // A line that continues its parent after the parent's last move
      // carries its mark on its first move, as a variation does.
      const int mark = LineMarkOf(main);
      const bool first = mark >= 0 || out_.Moves.empty();
      if (mark >= 0) line = mark;
      Move(main, ply + 1, number_black, line, first, mark >= 0);
      number_black = Comments(main.CommentsAfter);
      for (size_t i = 1; i < current->Children.size(); ++i) {
        const PgnNode& variation = current->Children[i];
        const int variation_line = std::max(LineMarkOf(variation), 0);
        // The label is glued to what follows: a comment before the move, or the move.
        pending_ = "(L" + std::to_string(variation_line) + ": ";
        Comments(variation.CommentsBefore);
        Move(variation, ply + 1, true, variation_line, true, false);
        Line(variation, ply + 1, Comments(variation.CommentsAfter), variation_line);
        out_.Words.back().Text += ")";
        number_black = true;
      }
      current = &main;
      ++ply;
    }
  }

  int start_ply_;
  Notation out_;
  std::string pending_;  // glued before the next word
};

}  // namespace

std::string SymbolGlyph(int nag) {
  static constexpr std::array<std::string_view, 7> kGlyphs = {"", "!", "?", "!!", "??", "!?", "?!"};
  return nag >= 1 && nag <= 6 ? std::string(kGlyphs[static_cast<size_t>(nag)]) : std::string();
}

Notation GameNotation(const PgnGame& game, int start_ply) {
  Builder builder(start_ply);
  return builder.Run(game);
}

}  // namespace gambitry::pgn
