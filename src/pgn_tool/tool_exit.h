// SPDX-License-Identifier: GPL-3.0-or-later
// How gambitry-pgn's commands end: the exit statuses, a failure's message,
// and a wrong usage's message with the synopsis of the command concerned.
#pragma once

#include <ostream>
#include <string_view>

namespace gambitry::pgn {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;  // refused or failed; the reason on standard error
inline constexpr int kWrongUsage = 2;

inline constexpr std::string_view kAnalyseSynopsis =
    "gambitry-pgn analyse NAME [--depth N | --movetime MS] [-o FILE] [--force]\n"
    "       gambitry-pgn analyse --annotate NAME|FILE.pgn [--jobs N]\n"
    "             [--depth N | --movetime MS] [--inaccuracy X] [--mistake X]\n"
    "             [--blunder X] [-o FILE] [--force]";

inline int Fail(std::ostream& err, std::string_view message) {
  err << "gambitry-pgn: " << message << "\n";
  return kFailed;
}

// usage: the synopsis lines after "Usage: ", each ending in a newline.
inline int Usage(std::ostream& err, std::string_view problem, std::string_view usage) {
  err << "gambitry-pgn: " << problem << "\n"
      << "Usage: " << usage << "Try 'gambitry-pgn --help' for more.\n";
  return kWrongUsage;
}

}  // namespace gambitry::pgn
