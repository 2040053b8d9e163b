// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/pgn_stream.h"

namespace gambitry::pgn {
namespace {

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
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

}  // namespace

int PgnGameSplitter::Peek() {
  if (at_ == filled_) {
    if (ended_) return -1;
    in_.read(buffer_, sizeof buffer_);
    filled_ = static_cast<size_t>(in_.gcount());
    at_ = 0;
    if (in_.bad()) failed_ = true;
    if (filled_ == 0) {
      ended_ = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(buffer_[at_]);
}

int PgnGameSplitter::Get() {
  const int c = Peek();
  if (c >= 0) {
    ++at_;
    ++offset_;
    Count(c);
  }
  return c;
}

void PgnGameSplitter::Count(int c) {
  if (c == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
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
  text.clear();
  if (!started_) {
    started_ = true;
    // A byte order mark, as some editors write, before the first game.
    if (Peek() == 0xEF) {
      std::string mark;
      for (int i = 0; i < 3 && Peek() >= 0; ++i) mark += static_cast<char>(Get());
      if (mark != "\xEF\xBB\xBF") text = mark;
      column_ = 1;
    }
  }
  Mode mode = text.empty() ? Mode::Between : Mode::Movetext;
  Mode after_comment = Mode::Tags;  // where a comment or escape line returns to
  if (!text.empty()) {
    start = SourcePlace{1, 1};
    start_offset_ = 0;
  }
  std::string token;
  bool significant = !text.empty();  // a tag pair or movetext, not comments alone
  for (;;) {
    const int c = Peek();
    if (c < 0) break;
    const bool column_one = column_ == 1;
    if (mode == Mode::Movetext && !token.empty() && !IsSymbolChar(c)) {
      const bool result = IsResult(token);
      token.clear();
      if (result) return true;
    }
    if (mode == Mode::Between) {
      if (IsBlank(c)) {
        Get();
        continue;
      }
      start = SourcePlace{line_, column_};
      start_offset_ = offset_;
      mode = Mode::Tags;
    }
    if (mode == Mode::Movetext && c == '[') return true;  // the next game's tags
    Get();
    text += static_cast<char>(c);
    switch (mode) {
      case Mode::Between: break;
      case Mode::Tags:
        if (c == '[') {
          mode = Mode::TagPair;
          significant = true;
        } else if (c == ';' || (c == '%' && column_one)) {
          after_comment = Mode::Tags;
          mode = Mode::ToLineEnd;
        } else if (!IsBlank(c)) {
          significant = true;
          mode = Mode::Movetext;
          after_comment = Mode::Movetext;
          if (IsSymbolChar(c)) token += static_cast<char>(c);
          if (c == '{') mode = Mode::Brace;
          if (c == '<') mode = Mode::Reserved;
          if (c == '*') return true;
        }
        break;
      case Mode::TagPair:
        if (c == '"') mode = Mode::TagValue;
        if (c == ']' || c == '\n') mode = Mode::Tags;
        break;
      case Mode::TagValue:
        if (c == '\\' && (Peek() == '"' || Peek() == '\\')) {
          text += static_cast<char>(Get());
        } else if (c == '"') {
          mode = Mode::TagPair;
        } else if (c == '\n') {
          mode = Mode::Tags;  // not closed: the reader will say so
        }
        break;
      case Mode::Movetext:
        after_comment = Mode::Movetext;
        if (IsSymbolChar(c)) {
          token += static_cast<char>(c);
        } else if (c == '{') {
          mode = Mode::Brace;
        } else if (c == ';' || (c == '%' && column_one)) {
          mode = Mode::ToLineEnd;
        } else if (c == '<') {
          mode = Mode::Reserved;
        } else if (c == '*') {
          return true;
        }
        break;
      case Mode::Brace:
        if (c == '}') mode = Mode::Movetext;
        break;
      case Mode::ToLineEnd:
        if (c == '\n') mode = after_comment;
        break;
      case Mode::Reserved:
        if (c == '>') mode = Mode::Movetext;
        break;
    }
  }
  if (mode == Mode::Movetext && IsResult(token)) return true;
  return significant;
}

}  // namespace gambitry::pgn
