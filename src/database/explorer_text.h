// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's rows as text, the same for gambitry-pgn and the program's
// explorer screen: a move with its games, its score and a bar, a game with
// its players, result, date, event and source.
#pragma once

#include <string>

#include "database/reference_db.h"
#include "rules/position.h"

namespace gambitry::database {

// "move   SAN        games  white   draw  black               elo  perf  year"
std::string MoveHeading();
// "E2-E4  e4         1234  45.0%  30.0%  25.0%  #####===..  2410  2455  2021":
// 74 characters at most (a million games); the shares are of the decided
// games, "no result known" in their place when none is; the bar's '#' is
// White's share, '=' the draws', '.' Black's; then MoveFiguresText.
std::string MoveRowText(const chess::Position& pos, const MoveRow& row);
// The same for the explorer screen, 56 characters: no bar, no year.
// "move   SAN        games  white   draw  black   elo  perf"
std::string ScreenMoveHeading();
// "E2-E4  e4         1234  45.0%  30.0%  25.0%  2410  2455"
std::string ScreenMoveRowText(const chess::Position& pos, const MoveRow& row);
// "  2410  2455  2021": the movers' mean Elo, their performance and the
// last year, "-" for each that no game had.
std::string MoveFiguresText(const MoveRow& row);
// "Gamma, G. (2410) - Delta, D. (2380)  1-0  1923.04.03  Open  C20 Vienna
// game  games.pgn", cut to width (0: not cut); the players are left out
// when neither is known, as is every other tag that is not (and a rating
// that is no number); the ECO code is the file's, else the classification's.
std::string GameRowText(const GameRow& game, size_t width);
// "45.0%"
std::string Percent(uint32_t part, uint32_t whole);

}  // namespace gambitry::database
