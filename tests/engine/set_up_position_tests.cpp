// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's position in a game from a set-up start.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_position.h"
#include "record/game_fixture.h"
#include "record/game_record.h"
#include "rules/cell_moves.h"

namespace gambitry {
namespace {

using testing::Game;

// The engine is sent the start's rights, en passant square and move number,
// and the moves after it counted on from there.
TEST(SetUpStart, TheEnginesFenFollowsTheStart) {
  Game g;
  const std::string fen = "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 3 40";
  chess::Position start;
  ASSERT_EQ(chess::Position::FromFen(fen, start), "");
  g.SetPosition(CellsOf(start), false);
  ASSERT_EQ(SetUpGameRecord(g.s.Rec, fen), "");
  g.s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(g.s);
  EXPECT_EQ(engine::PositionForEngine(g.s.Pos.Board, g.s.Pos.WhiteToMove, g.s.Rec).Fen, fen);
  ASSERT_TRUE(g.Play(81, 82));  // Black's rook leaves a8: no q any more
  EXPECT_EQ(engine::PositionForEngine(g.s.Pos.Board, g.s.Pos.WhiteToMove, g.s.Rec).Fen,
            "1r2k2r/8/8/8/8/8/8/R3K2R w K - 4 41");
}

}  // namespace
}  // namespace gambitry
