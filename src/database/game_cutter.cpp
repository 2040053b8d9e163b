// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/game_cutter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "pgn/pgn_limits.h"
#include "pgn/text_encoding.h"

namespace gambitry::database {
namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;

constexpr bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
}

constexpr bool IsLineEnd(int c) {
  return c == '\n' || c == '\r';
}

constexpr bool IsSymbolChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
         c == '#' || c == '=' || c == ':' || c == '-' || c == '/';
}

enum class Mode { Between, Tags, TagPair, TagValue, Movetext, Brace, ToLineEnd, Reserved };

// The symbol being read in the movetext: only its first seven bytes
// matter, for the longest result.
struct Token {
  char Bytes[8] = {};
  size_t Length = 0;
  void Add(int c) {
    if (Length < sizeof Bytes) Bytes[Length] = static_cast<char>(c);
    ++Length;
  }
  bool IsResult() const {
    const std::string_view t(Bytes, Length <= sizeof Bytes ? Length : 0);
    return t == "1-0" || t == "0-1" || t == "1/2-1/2";
  }
};

}  // namespace

struct GameCutter::CutState {
  Mode Now = Mode::Between;
  Mode AfterComment = Mode::Tags;
  Mode AfterBrace = Mode::Movetext;
  Token Symbol;
  bool Significant = false;
  bool TagsSeen = false;
  int Depth = 0;
};

namespace {

using Scan = GameCutter::CutState;

// The splitter's rules, byte by byte: true when the byte ends the game.
bool TagsByte(Scan& s, int c, bool column_one) {
  if (c == '[') {
    s.Now = Mode::TagPair;
    s.Significant = true;
    s.TagsSeen = true;
  } else if (c == ';' || (c == '%' && column_one)) {
    s.AfterComment = Mode::Tags;
    s.Now = Mode::ToLineEnd;
  } else if (c == '{' && !s.TagsSeen) {
    s.AfterBrace = Mode::Tags;
    s.Now = Mode::Brace;
  } else if (!IsBlank(c)) {
    s.Significant = true;
    s.Now = Mode::Movetext;
    s.AfterComment = Mode::Movetext;
    s.AfterBrace = Mode::Movetext;
    if (IsSymbolChar(c)) s.Symbol.Add(c);
    if (c == '{') s.Now = Mode::Brace;
    if (c == '<') s.Now = Mode::Reserved;
    if (c == '(') ++s.Depth;
    if (c == '*') return true;
  }
  return false;
}

bool MovetextByte(Scan& s, int c, bool column_one) {
  s.AfterComment = Mode::Movetext;
  if (IsSymbolChar(c)) {
    s.Symbol.Add(c);
  } else if (c == '{') {
    s.Now = Mode::Brace;
  } else if (c == ';' || (c == '%' && column_one)) {
    s.Now = Mode::ToLineEnd;
  } else if (c == '<') {
    s.Now = Mode::Reserved;
  } else if (c == '(') {
    ++s.Depth;
  } else if (c == ')') {
    if (s.Depth > 0) --s.Depth;
  } else if (c == '*' && s.Depth == 0) {
    return true;
  }
  return false;
}

}  // namespace

GameCutter::GameCutter(std::istream& in) : in_(in), buffer_(kBufferBytes) {}

void GameCutter::Refill() {
  std::memmove(buffer_.data(), buffer_.data() + at_, filled_ - at_);
  filled_ -= at_;
  at_ = 0;
  while (filled_ < 3 && !ended_) {
    in_.read(buffer_.data() + filled_, static_cast<std::streamsize>(buffer_.size() - filled_));
    const auto got = static_cast<size_t>(in_.gcount());
    if (in_.bad()) failed_ = true;
    if (got == 0) ended_ = true;
    filled_ += got;
  }
}

// The next byte, -1 at the end; byte order marks are dropped wherever they stand.
inline int GameCutter::Peek() {
  for (;;) {
    if (filled_ - at_ < 3 && !ended_) Refill();
    if (at_ >= filled_) return -1;
    const char* p = buffer_.data() + at_;
    if (*p == '\xEF' && filled_ - at_ >= 3 && p[1] == '\xBB' && p[2] == '\xBF') {
      at_ += 3;
      offset_ += 3;
      continue;
    }
    return static_cast<unsigned char>(*p);
  }
}

// Lines end in LF, CRLF or CR; a column is a character, not a byte.
inline void GameCutter::Take(int c) {
  ++at_;
  ++offset_;
  if (c == '\r' || (c == '\n' && !after_cr_)) {
    ++line_;
    column_ = 1;
  } else if (c != '\n' && (c & 0xC0) != 0x80) {
    ++column_;
  }
  after_cr_ = c == '\r';
}

bool GameCutter::Next(std::string& text, pgn::SourcePlace& start) {
  if (!Cut(text, start)) return false;
  if (text.size() <= pgn::kMostGameBytes && !pgn::IsUtf8(text)) text = pgn::Windows1252ToUtf8(text);
  return true;
}

namespace {

// What a byte is to the runs, by its value: one look instead of a chain
// of comparisons.
enum Class : uint8_t {
  kSymbol = 1,        // part of a move, a number or a result
  kLineEnd = 2,       // CR, LF
  kContinuation = 4,  // a UTF-8 continuation byte: no column of its own
  kMovetextStop = 8,  // what changes the movetext's mode or depth, or cuts
  kBraceStop = 16,    // }
  kValueStop = 32,    // " \ CR LF
  kMark = 64,         // the first byte of a byte order mark
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    int k = 0;
    if (IsSymbolChar(c)) k |= kSymbol;
    if (IsLineEnd(c)) k |= kLineEnd | kValueStop;
    if ((c & 0xC0) == 0x80) k |= kContinuation;
    for (const char stop : std::string_view("{;%<()*[")) k |= c == stop ? kMovetextStop : 0;
    if (c == '}') k |= kBraceStop;
    if (c == '"' || c == '\\') k |= kValueStop;
    if (c == 0xEF) k |= kMark;
    classes[static_cast<size_t>(c)] = static_cast<uint8_t>(k);
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

}  // namespace

// Bytes taken in bulk up to the first of the classes stop (or a byte that
// may start a byte order mark), while the buffer holds the three bytes
// Peek looks at: comments, tag values and the plain movetext, most of a
// file. In the movetext (symbol given) the symbol being read is kept, and
// a result ends the run before the byte after it.
void GameCutter::Run(std::string& text, size_t& length, uint8_t stop, CutState* symbol) {
  const char* const first = buffer_.data() + at_;
  const char* p = first;
  const char* const end = buffer_.data() + (filled_ >= 3 ? filled_ - 2 : 0);
  int line = line_;
  int column = column_;
  bool after_cr = after_cr_;
  for (; p < end; ++p) {
    const int c = static_cast<unsigned char>(*p);
    const uint8_t k = kClasses[static_cast<size_t>(c)];
    if ((k & (stop | kMark)) != 0) break;
    if (symbol != nullptr) {
      Token& t = symbol->Symbol;
      if ((k & kSymbol) != 0) {
        t.Add(c);
      } else if (t.Length != 0) {
        if (t.IsResult() && symbol->Depth == 0) break;
        t.Length = 0;
      }
    }
    if ((k & (kLineEnd | kContinuation)) == 0) {
      ++column;
      after_cr = false;
      continue;
    }
    if (c == '\r' || (c == '\n' && !after_cr)) {
      ++line;
      column = 1;
    }
    after_cr = c == '\r';
  }
  const auto n = static_cast<size_t>(p - first);
  line_ = line;
  column_ = column;
  after_cr_ = after_cr;
  at_ += n;
  offset_ += n;
  if (length < pgn::kMostGameBytes + 1) text.append(first, std::min(n, pgn::kMostGameBytes + 1 - length));
  length += n;
}

// The runs a mode can take in bulk.
void GameCutter::RunOf(CutState& s, std::string& text, size_t& length) {
  if (s.Now == Mode::Brace) {
    Run(text, length, kBraceStop, nullptr);
  } else if (s.Now == Mode::ToLineEnd) {
    Run(text, length, kLineEnd, nullptr);
  } else if (s.Now == Mode::TagValue) {
    Run(text, length, kValueStop, nullptr);
  } else if (s.Now == Mode::Movetext) {
    s.AfterComment = Mode::Movetext;
    Run(text, length, kMovetextStop, &s);
  }
}

// One byte taken by the splitter's rules: true when it ends the game.
bool GameCutter::Byte(CutState& s, int c, bool column_one, std::string& text, size_t& length) {
  switch (s.Now) {
    case Mode::Between: break;
    case Mode::Tags: return TagsByte(s, c, column_one);
    case Mode::TagPair:
      if (c == '"') s.Now = Mode::TagValue;
      if (c == ']' || IsLineEnd(c)) s.Now = Mode::Tags;
      break;
    case Mode::TagValue:
      if (c == '\\') {
        const int next = Peek();
        if (next == '"' || next == '\\') {
          Take(next);
          if (++length <= pgn::kMostGameBytes + 1) text += static_cast<char>(next);
        }
      } else if (c == '"') {
        s.Now = Mode::TagPair;
      } else if (IsLineEnd(c)) {
        s.Now = Mode::Tags;
      }
      break;
    case Mode::Movetext: return MovetextByte(s, c, column_one);
    case Mode::Brace:
      if (c == '}') s.Now = s.AfterBrace;
      break;
    case Mode::ToLineEnd:
      if (IsLineEnd(c)) s.Now = s.AfterComment;
      break;
    case Mode::Reserved:
      if (c == '>') s.Now = Mode::Movetext;
      break;
  }
  return false;
}

bool GameCutter::Cut(std::string& text, pgn::SourcePlace& start) {
  text.clear();
  text.reserve(4096);
  size_t length = 0;
  CutState s;
  for (;;) {
    RunOf(s, text, length);
    const int c = Peek();
    if (c < 0) break;
    const bool column_one = column_ == 1;
    if (s.Now == Mode::Movetext && s.Symbol.Length != 0 && !IsSymbolChar(c)) {
      const bool result = s.Symbol.IsResult() && s.Depth == 0;
      s.Symbol.Length = 0;
      if (result) return true;
    }
    if (s.Now == Mode::Between) {
      if (IsBlank(c)) {
        Take(c);
        continue;
      }
      start = pgn::SourcePlace{line_, column_};
      start_offset_ = offset_;
      s.Now = Mode::Tags;
    }
    if (s.Now == Mode::Movetext && c == '[') return true;  // the next game's tags
    Take(c);
    if (++length <= pgn::kMostGameBytes + 1) text += static_cast<char>(c);
    if (Byte(s, c, column_one, text, length)) return true;
  }
  if (s.Now == Mode::Movetext && s.Symbol.IsResult() && s.Depth == 0) return true;
  return s.Significant;
}

}  // namespace gambitry::database
