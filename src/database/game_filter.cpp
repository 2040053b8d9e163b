// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/game_filter.h"

#include <array>
#include <sstream>

#include "database/name_fold.h"
#include "database/openings.h"

namespace gambitry::database {
namespace {

// Reads a filter written as words, such as "elo 2000-2400 player Gamma", and writes one back as
// text. ParseFilterWords splits the text, gathers the value of each filter word and passes it to
// SetFilter, which checks it and stores it in one field. Errors travel as the returned message,
// and an empty string means success.
constexpr std::array<const char*, 9> kWords = {"player", "white", "black", "elo", "year",
                                               "result", "eco",   "event", "as"};

// Compares exactly, so callers pass the word through Folded first.
bool IsWord(const std::string& w) {
  for (const char* k : kWords) {
    if (w == k) return true;
  }
  return false;
}

// The limit of five digits keeps std::stoi within int, and the digit test refuses signs and
// blanks. A number out of range is still written to out, so only the return value tells whether to
// use it.
bool Number(const std::string& text, int low, int high, int& out) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  out = std::stoi(text);
  return out >= low && out <= high;
}

// "LOW-HIGH" with either end left out, or one value; values read by read.
template <typename Read>
bool RangeOf(const std::string& text, Read read, Range& out) {
  const size_t dash = text.find('-');
  Range r;
  r.Given = true;
  if (dash == std::string::npos) {
    if (!read(text, r.Low)) return false;
    r.High = r.Low;
  } else {
    const std::string low = text.substr(0, dash);
    const std::string high = text.substr(dash + 1);
    if (low.empty() && high.empty()) return false;
    if (!low.empty() && !read(low, r.Low)) return false;
    if (!high.empty() && !read(high, r.High)) return false;
    if (r.Low > r.High) return false;
  }
  out = r;
  return true;
}

// INT_MIN and INT_MAX stand for an open end and print as nothing, giving "2000-" or "-2400"; equal
// ends print as one value.
std::string RangeText(const Range& r) {
  if (r.Low == r.High) return std::to_string(r.Low);
  return (r.Low == INT_MIN ? "" : std::to_string(r.Low)) + "-" +
         (r.High == INT_MAX ? "" : std::to_string(r.High));
}

std::string EcoRangeText(const Range& r) {
  if (r.Low == r.High) return EcoText(r.Low);
  return (r.Low == INT_MIN ? "" : EcoText(r.Low)) + "-" + (r.High == INT_MAX ? "" : EcoText(r.High));
}

}  // namespace

// As is not tested, because it only qualifies Player and selects nothing by itself.
bool GameFilter::Empty() const {
  return Player.empty() && White.empty() && Black.empty() && Event.empty() && !Elo.Given && !Year.Given &&
         !Eco.Given && Result.empty();
}

std::string GameFilter::Text() const {
  std::string text;
  // Skips a criterion without a value, so its word does not appear either.
  const auto add = [&](const char* word, const std::string& value) {
    if (value.empty()) return;
    // Appended piece by piece: GCC 12 takes a "+" of short strings here for an overlap.
    if (!text.empty()) text += ' ';
    text.append(word).append(1, ' ').append(value);
  };
  add("elo", Elo.Given ? RangeText(Elo) : "");
  add("year", Year.Given ? RangeText(Year) : "");
  add("player", Player);
  add("as", As == 'w' ? "white" : As == 'b' ? "black" : "");
  add("white", White);
  add("black", Black);
  add("result", Result);
  add("eco", Eco.Given ? EcoRangeText(Eco) : "");
  add("event", Event);
  return text;
}

// Compares name as it stands, so it must arrive in lower case; shown is the spelling used in
// messages. The field changes only when the value is accepted, and a repeated name replaces the
// earlier value.
std::string SetFilter(const std::string& name, const std::string& value, const std::string& shown,
                      GameFilter& filter) {
  const std::string quoted = " (not \"" + value.substr(0, 40) + "\")";
  if (name == "player" || name == "white" || name == "black" || name == "event") {
    if (value.empty()) return shown + " needs a text";
    std::string& into = name == "player"  ? filter.Player
                        : name == "white" ? filter.White
                        : name == "black" ? filter.Black
                                          : filter.Event;
    into = Folded(value);
    return "";
  }
  if (name == "elo") {
    const auto read = [](const std::string& t, int& v) { return Number(t, 0, 4000, v); };
    return RangeOf(value, read, filter.Elo)
               ? ""
               : shown + " needs MIN-MAX, ratings from 0 to 4000, MIN not above MAX" + quoted;
  }
  if (name == "year") {
    const auto read = [](const std::string& t, int& v) { return Number(t, 1, 9999, v); };
    return RangeOf(value, read, filter.Year) ? ""
                                             : shown + " needs FROM-TO, years, FROM not after TO" + quoted;
  }
  if (name == "eco") {
    // A negative result from EcoCode marks text that is no code; the numbers it gives otherwise
    // are what RangeOf compares for order.
    const auto read = [](const std::string& t, int& v) { return (v = EcoCode(t)) >= 0; };
    return RangeOf(value, read, filter.Eco) ? ""
                                            : shown + " needs a code A00..E99 or a range A00-B99" + quoted;
  }
  if (name == "result") {
    if (value != "1-0" && value != "0-1" && value != "1/2-1/2" && value != "*") {
      return shown + " needs 1-0, 0-1, 1/2-1/2 or *" + quoted;
    }
    filter.Result = value;
    return "";
  }
  if (name == "as") {
    if (value != "white" && value != "black") return shown + " needs white or black" + quoted;
    filter.As = value == "white" ? 'w' : 'b';
    return "";
  }
  return "unknown filter " + shown;
}

std::string ParseFilterWords(const std::string& text, GameFilter& filter) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  // Everything is gathered in a fresh filter and handed over at the end: an error leaves the
  // caller's filter untouched, while success replaces all its criteria, and an empty text clears
  // them.
  GameFilter read;
  for (size_t i = 0; i < words.size();) {
    const std::string name = Folded(words[i]);
    if (!IsWord(name)) return "unknown filter word \"" + words[i].substr(0, 30) + "\"";
    std::string value;
    size_t next = i + 1;
    // A name or an event runs over several words, up to the next filter word.
    const bool text_value = name == "player" || name == "white" || name == "black" || name == "event";
    // The first word after the name is taken whatever it is, so "player White" looks for that
    // name. In "player Gamma G. elo 2400-" the value grows to "Gamma G." and stops at "elo"; the
    // other filter words take one word only. At the end of the text the value stays empty and goes
    // to SetFilter like that.
    while (next < words.size() && (value.empty() || (text_value && !IsWord(Folded(words[next]))))) {
      value += (value.empty() ? "" : " ") + words[next];
      ++next;
    }
    if (const std::string why = SetFilter(name, value, name, read); !why.empty()) return why;
    i = next;
  }
  // Checked after the loop because the words may come in any order: "as black player Gamma" is
  // accepted.
  if (read.As != 0 && read.Player.empty()) return "as needs a player";
  filter = read;
  return "";
}

}  // namespace gambitry::database
