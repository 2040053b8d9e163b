// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's figures of a move (position_blocks.h): a game added to
// them, the movers' mean rating and their performance.
#include <algorithm>
#include <array>

#include "database/position_blocks.h"

namespace gambitry::database {
namespace {

// The score's rating difference: FIDE's table, by the score in hundredths
// from 50 to 100 (below 50 the same, negative).
constexpr std::array<int, 51> kDifference = {0,   7,   14,  21,  29,  36,  43,  50,  57,  65,  72,  80,  87,
                                             95,  102, 110, 117, 125, 133, 141, 149, 158, 166, 175, 184, 193,
                                             202, 211, 220, 230, 240, 251, 262, 273, 284, 296, 309, 322, 336,
                                             351, 366, 383, 401, 422, 444, 470, 501, 538, 589, 677, 800};

}  // namespace

void AddGame(MoveFigures& f, int mover, int opponent, int year, int half_points) {
  if (mover > 0) {
    ++f.Movers;
    f.MoverSum += static_cast<uint64_t>(mover);
  }
  if (opponent > 0 && half_points >= 0) {
    ++f.Opponents;
    f.OpponentSum += static_cast<uint64_t>(opponent);
    f.HalfPoints += static_cast<uint32_t>(half_points);
  }
  f.LastYear = std::max(f.LastYear, static_cast<uint32_t>(std::max(year, 0)));
}

void AddFigures(MoveFigures& into, const MoveFigures& other) {
  into.Movers += other.Movers;
  into.MoverSum += other.MoverSum;
  into.Opponents += other.Opponents;
  into.OpponentSum += other.OpponentSum;
  into.HalfPoints += other.HalfPoints;
  into.LastYear = std::max(into.LastYear, other.LastYear);
}

int MeanElo(const MoveFigures& f) {
  return f.Movers == 0 ? 0 : static_cast<int>((f.MoverSum + f.Movers / 2) / f.Movers);
}

int Performance(const MoveFigures& f) {
  if (f.Opponents == 0) return 0;
  const auto mean = static_cast<int>((f.OpponentSum + f.Opponents / 2) / f.Opponents);
  // The score in hundredths, rounded: half points over twice the games.
  const auto hundredths = static_cast<int>((100ull * f.HalfPoints + f.Opponents) / (2ull * f.Opponents));
  return mean + (hundredths >= 50 ? kDifference[static_cast<size_t>(hundredths - 50)]
                                  : -kDifference[static_cast<size_t>(50 - hundredths)]);
}

// Adds the game to an entry's figures.
void AddFacts(MoveFigures& f, const GameFacts& g, uint8_t result, bool black_to_move) {
  const int mover = black_to_move ? g.BlackRating : g.WhiteRating;
  const int opponent = black_to_move ? g.WhiteRating : g.BlackRating;
  // The mover's half points: a win of their colour 2, a draw 1.
  int half_points = -1;
  if (result == 1) half_points = 1;
  if (result == 0 || result == 2) half_points = (result == 0) != black_to_move ? 2 : 0;
  AddGame(f, mover, opponent, g.Year, half_points);
}

PositionEntry OneGameEntry(uint64_t key, uint8_t move, uint32_t id, const GameFacts& g, bool black_to_move) {
  PositionEntry e;
  e.Key = key;
  e.Move = move;
  e.Games = 1;
  e.White = g.Result == 0 ? 1 : 0;
  e.Draws = g.Result == 1 ? 1 : 0;
  e.Black = g.Result == 2 ? 1 : 0;
  e.GameIds = {id};
  AddFacts(e.Figures, g, g.Result, black_to_move);
  return e;
}

}  // namespace gambitry::database
