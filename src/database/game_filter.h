// SPDX-License-Identifier: GPL-3.0-or-later
// The filters of a search of games: players (a part of a name, case and
// accents ignored), the mean rating, years, result, ECO codes and event,
// all of them together; the same for gambitry-pgn's options and the
// explorer screen's filter words.
#pragma once

#include <climits>
#include <string>
#include <vector>

namespace gambitry::database {

// A range of numbers "LOW-HIGH", "LOW-", "-HIGH" or one number.
struct Range {
  bool Given = false;
  int Low = INT_MIN;
  int High = INT_MAX;
};

struct GameFilter {
  std::string Player;               // of either colour (with As, of that one), folded (name_fold.h)
  char As = 0;                      // 'w', 'b' or 0
  std::string White, Black, Event;  // folded
  Range Elo;                        // the mean of both players' ratings; unrated games fail
  Range Year;                       // of the Date tag; undated games fail
  Range Eco;                        // codes as numbers (openings.h)
  std::string Result;               // "1-0", "0-1", "1/2-1/2", "*"; "" any
  bool Empty() const;
  // "elo 2200- year 2010-2020 player carlsen as white": the filter in the
  // explorer screen's words, "" for none.
  std::string Text() const;
};

enum class GameOrder { Indexed, Elo, Date, White, Black };

// Reads the value of one filter (name without dashes: "player", "white",
// "black", "elo", "year", "result", "eco", "event", "as") into filter: ""
// or why not ("--elo needs MIN-MAX ... (not \"2400-2200\")" style, with
// the name as given in shown).
std::string SetFilter(const std::string& name, const std::string& value, const std::string& shown,
                      GameFilter& filter);

// The explorer screen's filter: words "elo 2200-", "year 2010-2020",
// "player NAME" (a name of several words runs to the next filter word),
// "as white"; "" or why not ("unknown filter word \"x\"").
std::string ParseFilterWords(const std::string& text, GameFilter& filter);

}  // namespace gambitry::database
