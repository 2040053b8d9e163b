// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/pgn_reader.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "charset/pc_charset.h"
#include "pgn/pgn_limits.h"

namespace gambitry::pgn {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Nodes while reading, linked by index so that growing a list of children
// moves nothing that is still referred to.
struct Draft {
  std::string San;
  SourcePlace Place;
  std::vector<std::string> CommentsBefore;
  std::vector<std::string> CommentsAfter;
  std::vector<int> Nags;
  std::vector<int> Children;
};

PgnNode Build(std::vector<Draft>& drafts, int index) {
  Draft& d = drafts[static_cast<size_t>(index)];
  PgnNode node{std::move(d.San),           d.Place,           std::move(d.CommentsBefore),
               std::move(d.CommentsAfter), std::move(d.Nags), {}};
  node.Children.reserve(d.Children.size());
  for (const int child : d.Children) node.Children.push_back(Build(drafts, child));
  return node;
}

// ASCII letters and digits, as the C locale's isalnum, without the call.
bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsSymbolChar(char c) {
  return IsAlnum(c) || c == '_' || c == '+' || c == '#' || c == '=' || c == ':' || c == '-' || c == '/';
}

// A place in a game's text: its line and column for messages, blanks and
// escape lines passed over, and the first fault met.
class Cursor {
 public:
  Cursor(std::string_view text, SourcePlace start)
      : text_(text), line_(std::max(start.Line, 1)), column_(std::max(start.Column, 1)) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  SourcePlace Here() const { return SourcePlace{line_, column_}; }
  // Lines end in LF, CRLF or CR alike; a column is a character, not a byte.
  void Advance() {
    const char c = text_[pos_];
    if (c == '\r' || (c == '\n' && (pos_ == 0 || text_[pos_ - 1] != '\r'))) {
      ++line_;
      column_ = 1;
    } else if (c != '\n' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column_;
    }
    ++pos_;
  }
  bool AtLineEnd() const { return Peek() == '\n' || Peek() == '\r'; }
  bool Fail(SourcePlace place, std::string message) {
    error_ = PgnReadError{place, std::move(message)};
    return false;
  }
  void SkipRestOfLine() {
    while (!AtEnd() && !AtLineEnd()) Advance();
  }

  // Blanks and escape lines ("%" in column 1).
  void SkipSpace() {
    while (!AtEnd()) {
      const char c = Peek();
      if (text_.substr(pos_, 3) == kByteOrderMark) {
        pos_ += 3;  // as some editors write, at the start of a file or of each file joined into it
      } else if (c == '%' && column_ == 1) {
        SkipRestOfLine();
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v' || c == '\0') {
        Advance();
      } else {
        return;
      }
    }
  }

  bool ReadComment(std::string& comment) {
    const SourcePlace start = Here();
    Advance();  // "{"
    while (!AtEnd() && Peek() != '}') {
      comment += Peek();
      Advance();
    }
    if (AtEnd()) return Fail(start, "a comment is not closed with }");
    Advance();
    return true;
  }

 protected:
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
  PgnReadError error_;
};

// The tag pairs, and the comments before the first move among them (lead).
bool ReadTags(Cursor& in, PgnGame& game, std::vector<std::string>& lead) {
  // Rest-of-line comments: those before a tag have no move to belong to;
  // those after the last tag are the game's first, before its first move.
  std::vector<std::string> line_comments;
  for (;;) {
    in.SkipSpace();
    if (in.Peek() == ';') {
      in.Advance();
      std::string comment;
      while (!in.AtEnd() && !in.AtLineEnd()) {
        comment += in.Peek();
        in.Advance();
      }
      line_comments.push_back(std::move(comment));
      continue;
    }
    if (in.Peek() == '{' && game.Tags.empty()) {
      // A comment before the tags: of the game, before its first move.
      std::string comment;
      if (!in.ReadComment(comment)) return false;
      for (std::string& c : line_comments) lead.push_back(std::move(c));
      line_comments.clear();
      lead.push_back(std::move(comment));
      continue;
    }
    if (in.AtEnd() || in.Peek() != '[') {
      if (!in.AtEnd()) {
        for (std::string& c : line_comments) lead.push_back(std::move(c));
      }
      return true;
    }
    line_comments.clear();
    const SourcePlace start = in.Here();
    in.Advance();
    while (!in.AtEnd() && (in.Peek() == ' ' || in.Peek() == '\t')) in.Advance();
    std::string name;
    while (!in.AtEnd() && (std::isalnum(static_cast<unsigned char>(in.Peek())) || in.Peek() == '_')) {
      name += in.Peek();
      in.Advance();
    }
    while (!in.AtEnd() && (in.Peek() == ' ' || in.Peek() == '\t')) in.Advance();
    if (name.empty() || in.Peek() != '"')
      return in.Fail(start, "a tag pair is not of the form [Name \"value\"]");
    in.Advance();
    std::string value;
    for (;;) {
      if (in.AtEnd() || in.AtLineEnd()) {
        return in.Fail(start, "the value of the tag " + name + " is not closed with \"");
      }
      char c = in.Peek();
      in.Advance();
      if (c == '"') break;
      if (c == '\\' && (in.Peek() == '"' || in.Peek() == '\\')) {
        c = in.Peek();
        in.Advance();
      }
      value += c;
    }
    while (!in.AtEnd() && (in.Peek() == ' ' || in.Peek() == '\t')) in.Advance();
    if (in.Peek() != ']') {
      if (in.AtEnd() || in.AtLineEnd()) return in.Fail(start, "the tag " + name + " is not closed with ]");
      // Most often a quote inside the value that is not written \".
      return in.Fail(in.Here(), "the tag " + name + " has more after its value \"" + Shortened(value) +
                                    "\" where ] should close it (a \" inside a value is written \\\")");
    }
    in.Advance();
    game.Tags.push_back(PgnTag{name, value, start});
  }
}

class Reader : public Cursor {
 public:
  Reader(std::string_view text, SourcePlace start, bool main_line_only)
      : Cursor(text, start), main_line_only_(main_line_only) {}

  bool Read(PgnGame& game, PgnReadError& error) {
    if (text_.size() > kMostGameBytes) {
      error =
          PgnReadError{Here(), "the game is too long, " + OverLimit(kGameTextLimit, kMostGameBytes, "bytes")};
      return false;
    }
    if (!ReadTags(*this, game, lead_) || !ReadMovetext(game)) {
      error = error_;
      return false;
    }
    return true;
  }

 private:
  struct Frame {
    int parent;       // the next move becomes a child of this node
    int last = -1;    // the last move read in this frame
    int before_last;  // the parent of last: where a variation of it goes
    SourcePlace opened;
    std::vector<std::string> pending;  // comments before the frame's first move
  };

  // The movetext's tree as it is read: the drafts (0 the root) and the open
  // variations, innermost last.
  struct Movetext {
    std::vector<Draft> drafts = std::vector<Draft>(1);
    std::vector<Frame> frames;
    bool ended = false;  // the result was read
  };

  bool ReadMovetext(PgnGame& game) {
    Movetext m;
    m.frames.push_back(Frame{0, -1, 0, Here(), {}});
    m.drafts[0].CommentsAfter = std::move(lead_);
    bool any_movetext = !m.drafts[0].CommentsAfter.empty();
    while (!m.ended) {
      SkipSpace();
      if (AtEnd()) break;
      const SourcePlace place = Here();
      const char c = Peek();
      if (c == '[') {
        if (m.frames.size() > 1) return Fail(m.frames.back().opened, "a variation is not closed");
        break;  // the next game's tags: this game had no result
      }
      any_movetext = true;
      if (!ReadMovetextItem(m, game, c, place)) return false;
    }
    if (m.frames.size() > 1) return Fail(m.frames.back().opened, "a variation is not closed");
    if (!any_movetext && game.Tags.empty()) return Fail(Here(), "there is no game in the file");
    game.Root = Build(m.drafts, 0);
    return true;
  }

  // One item of the movetext, c its first character at place: a comment, a
  // variation's start or end, an annotation, a result or a move number, or
  // a move. False on a fault (error_ says which).
  bool ReadMovetextItem(Movetext& m, PgnGame& game, char c, SourcePlace place) {
    if (c == '{' || c == ';') return ReadMoveComment(m, c);
    if (c == '}') return Fail(place, "a } without {");
    if (c == '(' && main_line_only_) return SkipVariation(place);
    if (c == '(' || c == ')') return ReadVariationMark(m, c, place);
    if (c == '$') return ReadNumericNag(m, place);
    if (c == '!' || c == '?') {
      ReadGlyph(m);
      return true;
    }
    if (c == '*') {
      Advance();
      // A variation's result ends no game (and has no place in the tree).
      if (m.frames.size() > 1) return true;
      game.Result.assign(1, '*');  // not = "*": a false -Wrestrict of GCC 12 at -O3
      m.ended = true;
      return true;
    }
    if (c == '<') {
      while (!AtEnd() && Peek() != '>') Advance();
      if (!AtEnd()) Advance();
      return true;
    }
    if (IsSymbolChar(c)) return ReadSymbol(m, game, place);
    std::string shown;
    size_t at = pos_;
    AppendUtf8(shown, NextUtf8(text_, at));
    return Fail(place, "unexpected character '" + shown + "'");
  }

  // A brace or rest-of-line comment: after the last move of its variation,
  // or (in a variation before its first move) kept for that move.
  bool ReadMoveComment(Movetext& m, char c) {
    Frame& frame = m.frames.back();
    std::string comment;
    if (c == '{' && !ReadComment(comment)) return false;
    if (c == ';') {
      Advance();
      while (!AtEnd() && !AtLineEnd()) {
        comment += Peek();
        Advance();
      }
    }
    if (frame.last >= 0) {
      m.drafts[static_cast<size_t>(frame.last)].CommentsAfter.push_back(comment);
    } else if (m.frames.size() == 1) {
      m.drafts[0].CommentsAfter.push_back(comment);
    } else {
      frame.pending.push_back(comment);
    }
    return true;
  }

  // "(" opens a variation of the last move read; ")" closes one (an empty
  // variation holds nothing to keep).
  bool ReadVariationMark(Movetext& m, char c, SourcePlace place) {
    if (c == '(') {
      const Frame& frame = m.frames.back();
      if (frame.last < 0) return Fail(place, "a variation comes before any move it could stand for");
      if (m.frames.size() > kDeepestVariation) {
        return Fail(place, "variations are nested too deep, " +
                               OverLimit(kDepthLimit, kDeepestVariation, "variations"));
      }
      Advance();
      const int parent = frame.before_last;
      m.frames.push_back(Frame{parent, -1, parent, place, {}});
      return true;
    }
    if (m.frames.size() == 1) return Fail(place, "a ) without (");
    Advance();
    m.frames.pop_back();
    return true;
  }

  // A variation passed over to its closing ")", with the variations and
  // comments inside it (a ")" in a comment closes nothing).
  bool SkipVariation(SourcePlace place) {
    size_t depth = 0;
    do {
      if (AtEnd()) return Fail(place, "a variation is not closed");
      const char c = Peek();
      if (c == '{') {
        std::string comment;
        if (!ReadComment(comment)) return false;
        continue;
      }
      if (c == ';' || (c == '%' && column_ == 1)) {
        SkipRestOfLine();
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      Advance();
    } while (depth > 0);
    return true;
  }

  // "$n", n from 0 to 255 (leading zeros allowed).
  bool ReadNumericNag(Movetext& m, SourcePlace place) {
    Advance();
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) return Fail(place, "a $ without a number");
    std::string digits;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) {
      digits += Peek();
      Advance();
    }
    const std::string number = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (number.size() > 3 || (!number.empty() && std::stoi(number) > 255)) {
      // Appended, not "$" + ...: GCC 12 at -O3 sees a false overlap there.
      std::string message(1, '$');
      message += Shortened(digits);
      message += " is no annotation symbol (they run from $0 to $255)";
      return Fail(place, message);
    }
    AddNag(m.drafts, m.frames.back(), number.empty() ? 0 : std::stoi(number));
    return true;
  }

  // "!", "?" and their pairs: the six glyphs the standard gives a number;
  // others say nothing more.
  void ReadGlyph(Movetext& m) {
    std::string glyph;
    while (Peek() == '!' || Peek() == '?') {
      glyph += Peek();
      Advance();
    }
    static const char* const kGlyphs[] = {"!", "?", "!!", "??", "!?", "?!"};
    for (int n = 1; n <= 6; ++n) {
      if (glyph == kGlyphs[n - 1]) AddNag(m.drafts, m.frames.back(), n);
    }
  }

  // A move number ("12." "12..." "12 ..."), a result, or a move (an "e.p."
  // after it dropped), which becomes the next child in its variation.
  bool ReadSymbol(Movetext& m, PgnGame& game, SourcePlace place) {
    std::string token;
    while (!AtEnd() && IsSymbolChar(Peek())) {
      token += Peek();
      Advance();
    }
    const bool digits = token.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
      while (Peek() == '.' || Peek() == ' ') Advance();
      return true;
    }
    if (token == "1-0" || token == "0-1" || token == "1/2-1/2") {
      if (m.frames.size() > 1) return true;  // as "*" above
      game.Result = token;
      m.ended = true;
      return true;
    }
    if (token.back() == 'e' && text_.substr(pos_, 3) == ".p.") {
      // "e.p." after an en passant capture, with or without a blank.
      for (int i = 0; i < 3; ++i) Advance();
      token.pop_back();
      if (token.empty()) return true;
    }
    if (m.drafts.size() > kMostMoves) {
      return Fail(place, "the game holds too many moves, " + OverLimit(kMovesLimit, kMostMoves, "moves"));
    }
    Frame& frame = m.frames.back();
    const int index = static_cast<int>(m.drafts.size());
    m.drafts.push_back(Draft{token, place, std::move(frame.pending), {}, {}, {}});
    frame.pending.clear();
    m.drafts[static_cast<size_t>(frame.parent)].Children.push_back(index);
    frame.before_last = frame.parent;
    frame.parent = index;
    frame.last = index;
    return true;
  }

  // An annotation belongs to the move before it; one before any move of
  // its variation has nothing to annotate and says nothing.
  static void AddNag(std::vector<Draft>& drafts, const Frame& frame, int nag) {
    if (frame.last >= 0) drafts[static_cast<size_t>(frame.last)].Nags.push_back(nag);
  }

  std::vector<std::string> lead_;  // comments before the tags
  bool main_line_only_ = false;
};

}  // namespace

bool ReadFirstGame(std::string_view text, PgnGame& game, PgnReadError& error) {
  return ReadGame(text, SourcePlace{1, 1}, game, error);
}

bool ReadGame(std::string_view text, SourcePlace start, PgnGame& game, PgnReadError& error) {
  game = PgnGame{};
  Reader reader(text, start, false);
  return reader.Read(game, error);
}

bool ReadMainLine(std::string_view text, SourcePlace start, PgnGame& game, PgnReadError& error) {
  game = PgnGame{};
  Reader reader(text, start, true);
  return reader.Read(game, error);
}

std::string Shortened(std::string_view text) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < kMostQuoted; ++n) NextUtf8(text, at);
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "...";
}

}  // namespace gambitry::pgn
