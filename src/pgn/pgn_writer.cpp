// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/pgn_writer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "pgn/text_encoding.h"
#include "state/types.h"

namespace gambitry::pgn {
namespace {

constexpr size_t kLineWidth = 79;

class Movetext {
 public:
  // A token that follows "(" or precedes ")" is glued to its neighbour,
  // never to a rest-of-line comment, which must end its line.
  void Add(std::string token, bool glue_to_previous = false, bool ends_line = false) {
    if (!units_.empty() && (glue_to_previous || glue_next_) && !units_.back().ends_line) {
      units_.back().text += token;
      units_.back().ends_line = ends_line;
    } else {
      units_.push_back(Unit{std::move(token), ends_line});
    }
    glue_next_ = false;
  }
  void Open() {
    Add("(");
    glue_next_ = true;
  }
  void Close() { Add(")", true); }

  // Returns whether anything was written. A comment that holds "}" cannot
  // be a brace comment: it becomes a rest-of-line comment (";" to the end
  // of its line), which reads back the same. Line breaks are blanks in
  // either form, so one with line breaks is written on one line as well.
  bool Comments(const std::vector<std::string>& comments) {
    bool any = false;
    for (const std::string& given : comments) {
      const std::string comment = AsUtf8(given);  // never a damaged UTF-8 byte in the output
      std::vector<std::string> words = Words(comment);
      if (words.empty()) continue;
      if (comment.find('}') != std::string::npos) {
        std::string line = ";";
        for (size_t i = 0; i < words.size(); ++i) line.append(i == 0 ? "" : " ").append(words[i]);
        Add(std::move(line), false, true);
        any = true;
        continue;
      }
      words.front().insert(words.front().begin(), '{');  // not (0, "{"): a false -Wrestrict of GCC 12
      words.back() += "}";
      for (std::string& w : words) Add(std::move(w));
      any = true;
    }
    return any;
  }

  // Columns count characters: a UTF-8 character is one column, whatever its bytes.
  static size_t Width(const std::string& unit) {
    size_t width = 0;
    for (const char c : unit) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return width;
  }

  std::string Wrapped() const {
    std::string text;
    size_t column = 0;
    for (const Unit& unit : units_) {
      if (column > 0 && column + 1 + Width(unit.text) > kLineWidth) {
        text += '\n';
        column = 0;
      }
      if (column > 0) {
        text += ' ';
        ++column;
      } else if (unit.text.front() == '%') {
        // A line that starts with "%" is an escape line to PGN readers.
        text += ' ';
        ++column;
      }
      text += unit.text;
      column += Width(unit.text);
      if (unit.ends_line) {
        text += '\n';
        column = 0;
      }
    }
    if (column > 0) text += '\n';
    return text;
  }

 private:
  struct Unit {
    std::string text;
    bool ends_line = false;  // a rest-of-line comment
  };

  // The comment's words; a [%...] command stays one word, on one line.
  static std::vector<std::string> Words(const std::string& comment) {
    std::vector<std::string> words;
    std::string word;
    bool in_command = false;
    for (size_t i = 0; i < comment.size(); ++i) {
      const char c = comment[i];
      if (c == '[' && i + 1 < comment.size() && comment[i + 1] == '%') in_command = true;
      if (c == ']') in_command = false;
      if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c))) {
        if (in_command) {
          if (!word.empty() && word.back() != ' ') word += ' ';
          continue;
        }
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
  }

  std::vector<Unit> units_;
  bool glue_next_ = false;
};

void Move(const PgnNode& node, int ply, bool number_black, Movetext& out) {
  const int number = (ply + 1) / 2;
  if (ply % 2 == 1 || number_black) out.Add(MoveNumberText(number, ply % 2 == 1));
  out.Add(node.San);
  for (const int nag : node.Nags) {
    // Built by appending: "$" + to_string(n) makes GCC 12 -O3 see an
    // overlapping copy inside the string's insert that cannot happen.
    std::string mark(1, '$');
    mark += std::to_string(nag);
    out.Add(mark);
  }
}

// The line that continues from node, whose position is at ply.
void Line(const PgnNode& node, int ply, bool number_black, Movetext& out) {
  const PgnNode* current = &node;
  while (!current->Children.empty()) {
    const PgnNode& main = current->Children.front();
    Move(main, ply + 1, number_black, out);
    number_black = out.Comments(main.CommentsAfter);
    for (size_t i = 1; i < current->Children.size(); ++i) {
      const PgnNode& variation = current->Children[i];
      out.Open();
      out.Comments(variation.CommentsBefore);
      Move(variation, ply + 1, true, out);
      Line(variation, ply + 1, out.Comments(variation.CommentsAfter), out);
      out.Close();
      number_black = true;
    }
    current = &main;
    ++ply;
  }
}

// Plies from White's first move of move 1 to the position a FEN tag sets
// up: its side to move and move number (0 for none, or one unreadable).
int StartPly(const std::string& fen) {
  std::vector<std::string> fields;
  std::string field;
  for (const char c : fen + " ") {
    if (c != ' ') {
      field += c;
    } else if (!field.empty()) {
      fields.push_back(field);
      field.clear();
    }
  }
  if (fields.size() < 2) return 0;
  int move = 1;
  if (fields.size() >= 6) {
    move = 0;
    for (const char c : fields[5]) {
      if (c < '0' || c > '9' || move > 99999) return fields[1] == "b" ? 1 : 0;
      move = move * 10 + (c - '0');
    }
    move = std::max(move, 1);
  }
  return 2 * (move - 1) + (fields[1] == "b" ? 1 : 0);
}

std::string Escaped(const std::string& value) {
  std::string text;
  for (const char c : AsUtf8(value)) {
    if (c == '"' || c == '\\') text += '\\';
    text += std::iscntrl(static_cast<unsigned char>(c)) ? ' ' : c;
  }
  return text;
}

}  // namespace

std::string WritePgn(const PgnGame& game) {
  std::string text;
  for (const PgnTag& tag : game.Tags) text += "[" + tag.Name + " \"" + Escaped(tag.Value) + "\"]\n";
  if (!game.Tags.empty()) text += '\n';
  Movetext movetext;
  movetext.Comments(game.Root.CommentsAfter);
  Line(game.Root, StartPly(game.Tag("FEN")), true, movetext);
  movetext.Add(game.Result.empty() ? "*" : game.Result);
  text += movetext.Wrapped();
  text += '\n';
  return text;
}

}  // namespace gambitry::pgn
