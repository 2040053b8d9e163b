// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/pgn_stream.h"

#include <cstring>
#include <string>

#include "pgn/pgn_limits.h"
#include "pgn/text_encoding.h"

namespace gambitry::pgn {
namespace {

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
}

bool IsLineEnd(int c) {
  return c == '\n' || c == '\r';
}

// As the reader takes symbol tokens.
bool IsSymbolChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
         c == '#' || c == '=' || c == ':' || c == '-' || c == '/';
}

bool IsResult(const std::string& token) {
  if (token.size() != 3 && token.size() != 7) return false;
  return token == "1-0" || token == "0-1" || token == "1/2-1/2";
}

// Where a cut stands between two bytes.
enum class Mode { Between, Tags, TagPair, TagValue, Movetext, Brace, ToLineEnd, Reserved };

struct CutScan {
  Mode mode = Mode::Between;
  Mode after_comment = Mode::Tags;  // where a comment or escape line returns to
  Mode after_brace = Mode::Movetext;
  std::string token;
  bool significant = false;  // a tag pair or movetext, not comments alone
  bool tags_seen = false;
  int depth = 0;  // open variations
};

// A byte before the movetext, outside any tag pair; true when it ends the
// game (a lone "*").
bool TagsByte(CutScan& scan, int c, bool column_one) {
  if (c == '[') {
    scan.mode = Mode::TagPair;
    scan.significant = true;
    scan.tags_seen = true;
  } else if (c == ';' || (c == '%' && column_one)) {
    scan.after_comment = Mode::Tags;
    scan.mode = Mode::ToLineEnd;
  } else if (c == '{' && !scan.tags_seen) {
    // A comment before the tags: the game they start owns it.
    scan.after_brace = Mode::Tags;
    scan.mode = Mode::Brace;
  } else if (!IsBlank(c)) {
    scan.significant = true;
    scan.mode = Mode::Movetext;
    scan.after_comment = Mode::Movetext;
    scan.after_brace = Mode::Movetext;
    if (IsSymbolChar(c)) scan.token += static_cast<char>(c);
    if (c == '{') scan.mode = Mode::Brace;
    if (c == '<') scan.mode = Mode::Reserved;
    if (c == '(') ++scan.depth;
    if (c == '*') return true;
  }
  return false;
}

// A byte of the movetext; true when it ends the game ("*" outside every
// variation).
bool MovetextByte(CutScan& scan, int c, bool column_one) {
  scan.after_comment = Mode::Movetext;
  if (IsSymbolChar(c)) {
    scan.token += static_cast<char>(c);
  } else if (c == '{') {
    scan.mode = Mode::Brace;
  } else if (c == ';' || (c == '%' && column_one)) {
    scan.mode = Mode::ToLineEnd;
  } else if (c == '<') {
    scan.mode = Mode::Reserved;
  } else if (c == '(') {
    ++scan.depth;
  } else if (c == ')') {
    if (scan.depth > 0) --scan.depth;
  } else if (c == '*' && scan.depth == 0) {
    return true;
  }
  return false;
}

}  // namespace

int PgnGameSplitter::Peek() {
  for (;;) {
    if (filled_ - at_ < 3 && !ended_) {
      // Keep what is left at the front, so that a byte order mark split
      // between two reads is still seen whole.
      std::memmove(buffer_, buffer_ + at_, filled_ - at_);
      filled_ -= at_;
      at_ = 0;
      while (filled_ < 3 && !ended_) {
        in_.read(buffer_ + filled_, static_cast<std::streamsize>(sizeof buffer_ - filled_));
        const auto got = static_cast<size_t>(in_.gcount());
        if (in_.bad()) failed_ = true;
        if (got == 0) ended_ = true;
        filled_ += got;
      }
    }
    if (filled_ - at_ >= 3 && std::memcmp(buffer_ + at_, "\xEF\xBB\xBF", 3) == 0) {
      at_ += 3;
      continue;
    }
    if (at_ >= filled_) return -1;
    return static_cast<unsigned char>(buffer_[at_]);
  }
}

int PgnGameSplitter::Get() {
  const int c = Peek();
  if (c >= 0) {
    ++at_;
    Count(c);
  }
  return c;
}

void PgnGameSplitter::Count(int c) {
  if (c == '\r' || (c == '\n' && !after_cr_)) {
    ++line_;
    column_ = 1;
  } else if (c != '\n' && (c & 0xC0) != 0x80) {
    ++column_;  // a character, not a byte: UTF-8's continuation bytes add nothing
  }
  after_cr_ = c == '\r';
}

bool PgnGameSplitter::MoreFollows() {
  for (;;) {
    const int c = Peek();
    if (c < 0) return false;
    if (!IsBlank(c)) return true;
    Get();
  }
}

bool PgnGameSplitter::Next(std::string& text, SourcePlace& start) {
  if (!Cut(&text, start)) return false;
  if (text.size() <= kMostGameBytes && !IsUtf8(text)) {
    text = Windows1252ToUtf8(text);
    latin1_ = true;
  }
  return true;
}

std::string Latin1Notice(const std::string& shown) {
  return shown + " is not UTF-8; read as Latin-1 (Windows-1252)";
}

bool PgnGameSplitter::Skip() {
  SourcePlace start;
  return Cut(nullptr, start);
}

bool PgnGameSplitter::Cut(std::string* text, SourcePlace& start) {
  if (text) text->clear();
  size_t length = 0;
  const auto keep = [&](int c) {
    if (text && ++length <= kMostGameBytes + 1) *text += static_cast<char>(c);
  };
  CutScan scan;
  for (;;) {
    const int c = Peek();
    if (c < 0) break;
    const bool column_one = column_ == 1;
    if (scan.mode == Mode::Movetext && !scan.token.empty() && !IsSymbolChar(c)) {
      const bool result = IsResult(scan.token) && scan.depth == 0;
      scan.token.clear();
      if (result) return true;
    }
    if (scan.mode == Mode::Between) {
      if (IsBlank(c)) {
        Get();
        continue;
      }
      start = SourcePlace{line_, column_};
      scan.mode = Mode::Tags;
    }
    if (scan.mode == Mode::Movetext && c == '[') return true;  // the next game's tags
    Get();
    keep(c);
    switch (scan.mode) {
      case Mode::Between: break;
      case Mode::Tags:
        if (TagsByte(scan, c, column_one)) return true;
        break;
      case Mode::TagPair:
        if (c == '"') scan.mode = Mode::TagValue;
        if (c == ']' || IsLineEnd(c)) scan.mode = Mode::Tags;
        break;
      case Mode::TagValue:
        if (c == '\\' && (Peek() == '"' || Peek() == '\\')) {
          keep(Get());
        } else if (c == '"') {
          scan.mode = Mode::TagPair;
        } else if (IsLineEnd(c)) {
          scan.mode = Mode::Tags;  // not closed: the reader will say so
        }
        break;
      case Mode::Movetext:
        if (MovetextByte(scan, c, column_one)) return true;
        break;
      case Mode::Brace:
        if (c == '}') scan.mode = scan.after_brace;
        break;
      case Mode::ToLineEnd:
        if (IsLineEnd(c)) scan.mode = scan.after_comment;
        break;
      case Mode::Reserved:
        if (c == '>') scan.mode = Mode::Movetext;
        break;
    }
  }
  if (scan.mode == Mode::Movetext && IsResult(scan.token) && scan.depth == 0) return true;
  return scan.significant;
}

}  // namespace gambitry::pgn
