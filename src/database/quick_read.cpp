// SPDX-License-Identifier: GPL-3.0-or-later
// The index's own reading of a plain game: the text scanned once, the
// moves played on QuickBoard. It reads what the full reader reads the same
// way and gives up on everything else, so that every game it takes comes
// out as the full reader's would, and every game it leaves is read, or
// refused with its reason, by the full reader.
#include <algorithm>
#include <array>
#include <cstring>

#include "database/indexed_game.h"
#include "database/move_codes.h"
#include "database/openings.h"
#include "database/position_blocks.h"
#include "database/quick_board.h"
#include "pgn/pgn_limits.h"

namespace gambitry::database {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v' || c == '\0';
}

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsSymbolChar(char c) {
  return IsAlnum(c) || c == '_' || c == '+' || c == '#' || c == '=' || c == ':' || c == '-' || c == '/';
}

class Scan {
 public:
  explicit Scan(std::string_view text) : text_(text) {}

  // The tag pairs, the values of those kept (and whether there is a FEN).
  bool Tags(IndexedGame& out, bool& any) {
    for (;;) {
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '[') return true;
      any = true;
      ++at_;
      SkipSpaces();
      const size_t name_start = at_;
      while (at_ < text_.size() && (IsAlnum(text_[at_]) || text_[at_] == '_')) ++at_;
      const std::string_view name = text_.substr(name_start, at_ - name_start);
      SkipSpaces();
      if (name.empty() || at_ >= text_.size() || text_[at_] != '"') return false;
      ++at_;
      std::string value;
      if (!Value(value)) return false;
      SkipSpaces();
      if (at_ >= text_.size() || text_[at_] != ']') return false;
      ++at_;
      if (name == "FEN") return false;
      for (size_t i = 0; i < kKeptTags.size(); ++i) {
        if (name == kKeptTags[i] && !seen_[i]) {
          seen_[i] = true;
          out.Tags[i] = std::move(value);
          break;
        }
      }
    }
  }

  // The next move of the main line, or the result: false on anything the
  // full reader should read.
  enum class Item { Move, End, Other };
  Item Next(std::string_view& token) {
    for (;;) {
      SkipBlanks();
      if (at_ >= text_.size()) return Item::End;
      const char c = text_[at_];
      any_ = true;
      if (c == '{') {
        const size_t close = text_.find('}', at_);
        if (close == std::string_view::npos) return Item::Other;
        at_ = close + 1;
      } else if (c == ';') {
        SkipLine();
      } else if (c == '(') {
        if (!Variation()) return Item::Other;
      } else if (c == '$') {
        if (!Nag()) return Item::Other;
      } else if (c == '!' || c == '?') {
        while (at_ < text_.size() && (text_[at_] == '!' || text_[at_] == '?')) ++at_;
      } else if (c == '*') {
        result_ = "*";
        return Item::End;
      } else if (IsSymbolChar(c)) {
        const size_t start = at_;
        while (at_ < text_.size() && IsSymbolChar(text_[at_])) ++at_;
        token = text_.substr(start, at_ - start);
        if (token.find_first_not_of("0123456789") == std::string_view::npos) {
          while (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == ' ')) ++at_;
          continue;
        }
        if (token == "1-0" || token == "0-1" || token == "1/2-1/2") {
          result_ = token;
          return Item::End;
        }
        // "e.p." after the move is the full reader's.
        if (token.back() == 'e' && text_.substr(at_, 3) == ".p.") return Item::Other;
        return Item::Move;
      } else {
        return Item::Other;  // an escape, a reserved token, a fault
      }
    }
  }

  std::string_view Result() const { return result_; }

  // A tag's value after its opening quote, to the closing one: the plain
  // run at once, an escape (\" or \\) a byte at a time.
  bool Value(std::string& value) {
    for (;;) {
      const size_t run = at_;
      while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\\' && text_[at_] != '\n' &&
             text_[at_] != '\r') {
        ++at_;
      }
      value.append(text_.substr(run, at_ - run));
      if (at_ >= text_.size() || text_[at_] == '\n' || text_[at_] == '\r') return false;
      const char c = text_[at_++];
      if (c == '"') return true;
      if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\\')) {
        value += text_[at_++];
      } else {
        value += c;
      }
    }
  }
  bool AnyMovetext() const { return any_; }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }
  void SkipSpaces() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  void SkipLine() {
    while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
  }

  // A variation passed over to its closing ")" with those inside it and
  // the comments (a ")" in a comment closes nothing).
  bool Variation() {
    int depth = 0;
    do {
      if (at_ >= text_.size()) return false;
      const char c = text_[at_];
      if (c == '{') {
        const size_t close = text_.find('}', at_);
        if (close == std::string_view::npos) return false;
        at_ = close + 1;
        continue;
      }
      if (c == '%') return false;  // an escape line, when in the first column
      if (c == ';') {
        SkipLine();
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      ++at_;
    } while (depth > 0);
    return true;
  }

  // "$n", n up to 255.
  bool Nag() {
    ++at_;
    int value = 0;
    size_t digits = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      value = value * 10 + (text_[at_] - '0');
      if (value > 255) return false;
      ++at_;
      ++digits;
    }
    return digits > 0;
  }

  std::string_view text_;
  size_t at_ = 0;
  bool any_ = false;  // anything but blanks after the tags
  std::string_view result_ = "*";
  bool seen_[kKeptTags.size()] = {};
};

// A sieve before the opening table's binary search: most positions of a
// game are named by no line, and one bit of 65,536 says so at once.
class OpeningSieve {
 public:
  OpeningSieve() {
    for (size_t i = 0; i < kOpeningCount; ++i) Set(kOpeningTable[i].Key);
  }
  const OpeningEntry* Of(uint64_t key) const {
    return (bits_[Slot(key) / 64] >> (Slot(key) % 64) & 1) != 0 ? OpeningOf(key) : nullptr;
  }

 private:
  static size_t Slot(uint64_t key) { return static_cast<size_t>(key >> 48); }
  void Set(uint64_t key) { bits_[Slot(key) / 64] |= uint64_t{1} << (Slot(key) % 64); }
  std::array<uint64_t, 1024> bits_{};
};

}  // namespace

bool QuickIndexedForm(std::string_view text, int plies, IndexedGame& out) {
  out = IndexedGame{};
  if (text.size() > pgn::kMostGameBytes) return false;
  Scan scan(text);
  bool any_tags = false;
  if (!scan.Tags(out, any_tags)) return false;
  for (std::string& tag : out.Tags) {
    // ASCII is UTF-8 already: only a value with other bytes is looked at.
    if (std::any_of(tag.begin(), tag.end(), [](char c) { return (c & 0x80) != 0; })) tag = AsUtf8(tag);
  }
  static const OpeningSieve kSieve;
  QuickBoard board;
  const int classified = ClassifiedPlies();
  const int keyed = std::max(plies, classified);
  out.Entries.reserve(static_cast<size_t>(std::max(0, std::min(plies, 400)) + 1));
  int ply = 0;
  std::string counts;  // the legal moves of each ply, for the packed line
  const auto visit = [&](uint8_t move) {
    if (ply > keyed) return;
    const uint64_t key = board.Key();
    if (ply <= plies) out.Entries.push_back({key, move, board.BlackToMove()});
    if (ply <= classified) {
      if (const OpeningEntry* e = kSieve.Of(key); e != nullptr) {
        out.OpeningPly = ply;
        out.EcoCode = e->Code;
      }
    }
  };
  for (;;) {
    std::string_view token;
    const Scan::Item item = scan.Next(token);
    if (item == Scan::Item::Other) return false;
    if (item == Scan::Item::End) break;
    chess::Move move;
    int place = 0;
    if (static_cast<size_t>(ply) >= pgn::kMostMoves || !board.Resolve(token, move, place)) return false;
    visit(static_cast<uint8_t>(place));
    out.Moves += static_cast<char>(place);
    counts += static_cast<char>(board.LegalCount());
    ++ply;
    board.Play(move);
  }
  if (!any_tags && !scan.AnyMovetext()) return false;  // no game: the full reader says so
  // The position where the game ended counts its game too, under no move.
  visit(kGameEnded);
  out.Plies = ply;
  FinishIndexedForm(scan.Result(), counts, out);
  return true;
}

}  // namespace gambitry::database
