// SPDX-License-Identifier: GPL-3.0-or-later
// Games from a set-up position: what the record refuses as a start, and a
// start whose side, rights, en passant square and move number the moves,
// the replay and the engine's FEN follow.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game_fixture.h"
#include "record/game_record.h"
#include "record/record_replay.h"
#include "rules/cell_moves.h"

namespace gambitry {
namespace {

using testing::Game;

struct Impossible {
  const char* fen;
  const char* message;
};

// Every kind of position that cannot arise, named as the user reads it.
const Impossible kImpossible[] = {
    {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "White is in check with Black to move"},
    {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "Black is in check with White to move"},
    {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a White pawn stands on a8, on the last rank"},
    {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", "a Black pawn stands on a1, on the first rank"},
    {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "White has more than one king"},
    {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", "Black has more than one king"},
    {"8/8/8/8/8/8/8/4K3 w - - 0 1", "Black has no king"},
    {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "castling right K without the king on e1 and the rook on h1"},
    {"1r2k3/8/8/8/8/8/8/4K3 w q - 0 1", "castling right q without the king on e8 and the rook on a8"},
    {"4k3/8/8/8/8/8/8/3K3R w K - 0 1", "castling right K without the king on e1 and the rook on h1"},
    {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "en passant square e6 without the pawn that just passed it"},
    {"4k3/8/8/8/4P3/8/4P3/4K3 b - e3 0 1", "en passant square e3 without the pawn that just passed it"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", "move number: 'x' is not a number"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 10000 80", "the half-move clock 10000 is above 9999"},
    {"4k3/pppppppp/8/8/8/8/PPPPPPPP/P3K3 w - - 0 1", "White has 9 pawns, more than 8"},
    {"4k3/pppppppp/8/8/8/7p/8/4K3 w - - 0 1", "Black has 9 pawns, more than 8"},
    {"QQQQkQQQ/QQQ5/8/8/8/8/PPPPPPPP/4K3 b - - 0 1", "White has 19 pieces, more than 16"},
    {"4k3/8/8/3QQQ2/8/8/PPPPPPPP/4K3 w - - 0 1", "White has more promoted pieces (2) than missing pawns (0)"},
    {"4k3/8/8/8/8/8/PPPPPPP1/B1B1KB1B w - - 0 1",
     "White has more promoted pieces (2) than missing pawns (1)"},
    {"4k3/8/8/8/8/5n2/3p4/4K3 w - - 0 1", "White is in check from 2 pieces at once, which no move can give"},
    {"4k3/8/8/8/8/3n1n2/8/4K3 w - - 0 1", "White is in check from 2 pieces at once, which no move can give"},
    {"4k3/8/8/8/8/8/8/r3K2r w - - 0 1", "White is in check from 2 pieces at once, which no move can give"},
    {"4k3/8/8/8/8/3n4/8/r3K2q w - - 0 1", "White is in check from 3 pieces at once, which no move can give"},
};

TEST(SetUpStart, RefusesEveryImpossiblePositionSayingWhatIsWrong) {
  for (const Impossible& c : kImpossible) {
    SCOPED_TRACE(c.fen);
    auto rec = std::make_unique<RecordState>();
    ResetGameRecord(*rec, OpeningPosition());
    const auto before = std::make_unique<RecordState>(*rec);
    EXPECT_EQ(SetUpGameRecord(*rec, c.fen), c.message);
    EXPECT_TRUE(rec->LineStartBoards == before->LineStartBoards);
    EXPECT_EQ(rec->Start, before->Start);
  }
}

// At the edge of what a game can reach: all taken as set-ups.
TEST(SetUpStart, TakesWhatAGameCanReach) {
  for (const char* fen : {
           "QQQQQQQQ/pppppppp/8/8/7k/8/Q7/RRBBNNK1 w - - 0 1",  // eight pawns made queens
           "4k3/8/8/8/8/8/PPPPPP2/B1B1KB1B w - - 0 1",          // two bishops made, two pawns missing
           "4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1",                 // a knight's check uncovering a rook's
           "4k3/8/8/8/1b6/5n2/8/4K3 w - - 0 1",                 // knight and bishop on other lines
           "4k3/8/8/8/8/8/8/4K3 w - - 9999 9999",
       }) {
    auto rec = std::make_unique<RecordState>();
    EXPECT_EQ(SetUpGameRecord(*rec, fen), "") << fen;
  }
}

TEST(SetUpStart, KeepsWhatTheFenSaysAndTheOpeningPositionIsNoSetUp) {
  auto rec = std::make_unique<RecordState>();
  ASSERT_EQ(SetUpGameRecord(*rec, "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 40"), "");
  EXPECT_EQ(rec->Start.SetUp, kTrue);
  EXPECT_EQ(rec->Start.WhiteToMove, kFalse);
  EXPECT_EQ(rec->Start.MoveNumber, 40);
  EXPECT_EQ(StartFen(*rec), "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 40");
  EXPECT_EQ(rec->LineStartBoards[0][81], Code("BR"));
  EXPECT_EQ(rec->LineStartBoards[0][12], kEmpty);
  // Black plays node 1 at move 40, White node 2 at move 41.
  EXPECT_FALSE(WhiteMoves(*rec, 1));
  EXPECT_EQ(MovePrefix(*rec, 1), "40... ");
  EXPECT_EQ(MovePrefix(*rec, 2), "41. ");
  EXPECT_EQ(WhiteToMoveAfter(*rec, 0), kFalse);
  EXPECT_EQ(WhiteToMoveAfter(*rec, 1), kTrue);

  ASSERT_EQ(SetUpGameRecord(*rec, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), "");
  EXPECT_EQ(rec->Start.SetUp, kFalse);
  EXPECT_EQ(MovePrefix(*rec, 1), "1. ");
}

// The set-up's en passant square stands for the advance just before the
// game: the first move may take that pawn, the record keeps it as "EP",
// its replay holds, and taking it back puts the pawn back.
TEST(SetUpStart, TheFirstMoveMayTakeEnPassantOnTheStartsSquare) {
  Game g;
  const std::string fen = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 12";
  chess::Position start;
  ASSERT_EQ(chess::Position::FromFen(fen, start), "");
  g.SetPosition(CellsOf(start), true);
  ASSERT_EQ(SetUpGameRecord(g.s.Rec, fen), "");
  g.s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(g.s);
  EXPECT_EQ(IsOffList(g.s.Moves, 55, 64), kFalse) << "e5xd6 is listed";

  ASSERT_TRUE(g.Play(55, 64));
  EXPECT_EQ(g.Node(0).Special, Code("EP"));
  EXPECT_EQ(g.Node(0).Material, Code("BP"));
  EXPECT_EQ(g.At(54), kEmpty);
  EXPECT_EQ(g.At(64), Code("WP"));
  EXPECT_EQ(CheckReplay(g.s.Rec), "");
  EXPECT_EQ(g.Invariants(), "");

  // Black's reply, stepped back and forward over.
  ASSERT_TRUE(g.Play(85, 84));
  g.Back();
  g.Forward();
  EXPECT_EQ(g.At(84), Code("BK"));
  EXPECT_EQ(g.At(54), kEmpty);
  EXPECT_EQ(g.Invariants(), "");

  // Taken back at once, the capture puts the pawn on d5 back.
  Game h;
  h.SetPosition(CellsOf(start), true);
  ASSERT_EQ(SetUpGameRecord(h.s.Rec, fen), "");
  h.s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(h.s);
  ASSERT_TRUE(h.Play(55, 64));
  h.Take();
  EXPECT_EQ(h.At(54), Code("BP"));
  EXPECT_EQ(h.At(55), Code("WP"));
  EXPECT_EQ(h.At(64), kEmpty);
  EXPECT_EQ(h.s.Pos.WhiteToMove, kTrue);
  EXPECT_TRUE(h.Screen() == testing::FrameOf(CellsOf(start)));
}

// The move table follows the start's castling rights: a castling the start
// gave up is not offered, and its drop is refused and not recorded, in the
// start position and after the king went away and came back.
TEST(SetUpStart, CastlingFollowsTheStartsRights) {
  struct Case {
    const char* fen;
    int from;
    int to;
    bool listed;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 15, 17, false},  {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 15, 17, true},
      {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", 15, 13, false}, {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", 15, 17, true},
      {"r3k2r/8/8/8/8/8/8/4K3 b q - 0 1", 85, 87, false}, {"r3k2r/8/8/8/8/8/8/4K3 b q - 0 1", 85, 83, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
    Game g;
    chess::Position start;
    ASSERT_EQ(chess::Position::FromFen(c.fen, start), "");
    g.SetPosition(CellsOf(start), start.SideToMove() == chess::kWhite);
    ASSERT_EQ(SetUpGameRecord(g.s.Rec, c.fen), "");
    g.s.Moves.MoveTableStale = kTrue;
    BuildMoveTable(g.s);
    EXPECT_EQ(IsOffList(g.s.Moves, static_cast<int16_t>(c.from), static_cast<int16_t>(c.to)),
              Flag(!c.listed));
    EXPECT_EQ(g.Play(c.from, c.to), c.listed);
    EXPECT_EQ(g.Node(0).NodeNum, c.listed ? 1 : 0);
    if (c.listed) {
      EXPECT_EQ(g.Node(0).Special, Code(c.to > c.from ? "CK" : "CQ"));
    }
    EXPECT_EQ(g.Invariants(), "");
  }

  Game g;
  const std::string fen = "4k3/8/8/8/8/8/8/4K2R w - - 0 1";
  chess::Position start;
  ASSERT_EQ(chess::Position::FromFen(fen, start), "");
  g.SetPosition(CellsOf(start), true);
  ASSERT_EQ(SetUpGameRecord(g.s.Rec, fen), "");
  g.s.Moves.MoveTableStale = kTrue;
  BuildMoveTable(g.s);
  ASSERT_TRUE(g.Play(15, 16));  // Kf1
  ASSERT_TRUE(g.Play(85, 84));  // Kd8
  ASSERT_TRUE(g.Play(16, 15));  // Ke1
  ASSERT_TRUE(g.Play(84, 85));  // Ke8
  EXPECT_EQ(IsOffList(g.s.Moves, 15, 17), kTrue);
  EXPECT_FALSE(g.Play(15, 17));
  EXPECT_EQ(g.s.Rec.NodeBuffer.NodeNum, 4);
  EXPECT_EQ(g.Invariants(), "");
}

}  // namespace
}  // namespace gambitry
