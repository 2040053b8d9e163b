// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/opening_name.h"

#include <vector>

#include "database/openings.h"
#include "engine/engine_position.h"
#include "rules/notation.h"
#include "rules/zobrist.h"

namespace gambitry {

std::string OpeningOnBoard(const State& s) {
  const engine::EnginePosition here = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  chess::Position pos;
  if (!here.Impossible.empty() || !chess::Position::FromFen(here.Fen, pos).empty()) return "";
  std::vector<chess::Position> way;
  // The path from the opening position, when the game starts there and
  // every move of it replays; else the position alone.
  if (s.Rec.Start.SetUp == 0) {
    chess::Position at = chess::Position::Start();
    way.push_back(at);
    for (const engine::PathMove& m : engine::RecentMoves(s.Rec, static_cast<size_t>(here.Ply))) {
      chess::Move move;
      if (m.San.empty() || !chess::FromSan(at, m.San, move).empty()) {
        way.clear();
        break;
      }
      at = at.Play(move);
      way.push_back(at);
    }
    if (!way.empty() && chess::ZobristKey(way.back()) != chess::ZobristKey(pos)) way.clear();
  }
  if (way.empty()) way.push_back(pos);
  return database::OpeningText(database::OpeningOnTheWay(way));
}

}  // namespace gambitry
