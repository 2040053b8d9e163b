// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "record/game_fixture.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "rules/board.h"

namespace gambitry {
namespace {

using testing::Game;

// Checks the tables of the game record directly, without going through moves where links matter.
// Some tests chain records by hand on a fresh record, others damage copies of a record built by
// play. CheckRecordInvariants is the judge for both: an empty string means the record is sound,
// other text names what is wrong. Moves live in records 0 to 999, and index NoNode, 1000, closes a
// chain and must not hold a move itself.
RecordState FreshRecord() {
  RecordState rec;
  ResetGameRecord(rec, OpeningPosition());
  return rec;
}

// Marks index as a move of line (chained by the caller).
void Use(RecordState& rec, int index, int line, int num, int prev, int next) {
  NodeRecord& r = rec.NodeTable[static_cast<size_t>(index)];
  r.LineNum = static_cast<int16_t>(line);
  r.NodeNum = static_cast<int16_t>(num);
  r.PrevIndex = static_cast<int16_t>(prev);
  r.NextIndex = static_cast<int16_t>(next);
  // The helper gives each record the same move; the tests built on it vary only the numbers and
  // links.
  r.FromSquare = 25;
  r.ToSquare = 35;
}

TEST(GameRecordTest, ResetGivesTheEmptyGame) {
  RecordState rec;
  // The record is dirtied first, so the checks below show that the reset clears old values and
  // does not lean on a newly constructed state.
  for (auto& n : rec.NodeTable) n.LineNum = 3;
  rec.CurrentLine = 4;
  rec.HighLine = 7;
  rec.CurrentNode = 12;
  rec.LineTable[5].InUse = kTrue;
  ResetGameRecord(rec, OpeningPosition());
  EXPECT_EQ(FindNode(rec, -1, 0), 0);
  EXPECT_EQ(FindFreeNode(rec), 1);
  // NextIndex is 0 here, not NoNode: with no current move, CurrentNode is NoNode, and a loop that
  // walks until NextIndex is NoNode must still be able to start.
  EXPECT_EQ(rec.NodeTable[NoNode].NextIndex, 0);
  EXPECT_EQ(rec.NodeTable[NoNode].LineNum, -1);
  EXPECT_EQ(rec.NodeTable[0].NextIndex, NoNode);
  EXPECT_EQ(rec.NodeTable[0].PrevIndex, -1);
  EXPECT_EQ(rec.NodeBuffer.NodeNum, 0);
  EXPECT_EQ(rec.LineTable[0], (LineRecord{-1, -1, -1}));
  EXPECT_EQ(rec.LineTable[5].InUse, 0);
  // Cells 89 and 90 lie past the last square and hold the line's start number as text. The reset
  // leaves "00" in both, where SetStartNumber writes 0 as " 0" and two blanks; both forms read
  // back as 0.
  EXPECT_EQ(rec.LineStartBoards[0][89], Code("00"));
  EXPECT_EQ(rec.LineStartBoards[0][90], Code("00"));
  for (int k = 11; k <= 88; ++k) EXPECT_EQ(rec.LineStartBoards[0][k], OpeningPosition()[k]);
  EXPECT_EQ(rec.CurrentLine, 0);
  EXPECT_EQ(rec.HighLine, 0);
  EXPECT_EQ(rec.CurrentNode, 0);
  EXPECT_EQ(StartNumber(rec, 0), 0);
  EXPECT_EQ(CheckRecordInvariants(rec), "");
}

TEST(GameRecordTest, FreeChainBeyondTheTableChangesNothing) {
  RecordState rec = FreshRecord();
  Use(rec, 0, 0, 1, -1, 1);
  Use(rec, 1, 0, 2, 0, NoNode);
  const auto before = rec.NodeTable;
  // None of the three indices names a record that can hold a move: 1001 is FindNode's answer for
  // "not found", NoNode ends a chain, and -1 stands for no previous move.
  FreeChain(rec, 1001);
  FreeChain(rec, NoNode);
  FreeChain(rec, -1);
  EXPECT_EQ(rec.NodeTable, before);
}

TEST(GameRecordTest, FreedRecordsAreHandedOutAgainLowestFirst) {
  RecordState rec = FreshRecord();
  Use(rec, 0, 0, 1, -1, 1);
  Use(rec, 1, 0, 2, 0, 2);
  Use(rec, 2, 0, 3, 1, 3);
  Use(rec, 3, 0, 4, 2, 4);
  Use(rec, 4, 0, 5, 3, NoNode);
  EXPECT_EQ(FindFreeNode(rec), 5);
  // The chain is cut before its tail is freed; otherwise record 1 would go on pointing at a freed
  // record.
  rec.NodeTable[1].NextIndex = NoNode;
  FreeChain(rec, 2);
  for (int i : {2, 3, 4}) {
    EXPECT_EQ(rec.NodeTable[i].LineNum, -1);
    EXPECT_EQ(rec.NodeTable[i].NodeNum, 0);
    EXPECT_EQ(rec.NodeTable[i].PrevIndex, -1);
    EXPECT_EQ(rec.NodeTable[i].NextIndex, NoNode);
  }
  EXPECT_EQ(FindFreeNode(rec), 2);
  // The walk must stop at NoNode without freeing it. Freeing sets NextIndex to NoNode, which in
  // this record would count as damage.
  EXPECT_EQ(rec.NodeTable[NoNode].LineNum, -1);
  EXPECT_EQ(rec.NodeTable[NoNode].NextIndex, 0);
  EXPECT_EQ(CheckRecordInvariants(rec), "");
}

TEST(GameRecordTest, FreeChainEndsOnADamagedCycle) {
  RecordState rec = FreshRecord();
  Use(rec, 5, 0, 2, 0, 6);
  // Records 5 and 6 point at each other, so the walk does not meet NoNode and has to end for
  // another reason.
  Use(rec, 6, 0, 3, 5, 5);
  FreeChain(rec, 5);
  EXPECT_EQ(rec.NodeTable[5].LineNum, -1);
  EXPECT_EQ(rec.NodeTable[6].LineNum, -1);
}

TEST(GameRecordTest, FindNodeFindsFirstMovesByTheirLinks) {
  RecordState rec = FreshRecord();
  // Line 0: 0 -> 1 -> 2. Line 1 branches after move 2 (record 1): its first
  // move sits at 9, its second at 4 (lower index).
  Use(rec, 0, 0, 1, -1, 1);
  Use(rec, 1, 0, 2, 0, 2);
  Use(rec, 2, 0, 3, 1, NoNode);
  Use(rec, 9, 1, 3, 1, 4);
  Use(rec, 4, 1, 4, 9, NoNode);
  // The branch number here, the start number set next and the NodeNum of record 1 must all be 2,
  // or the record does not count as sound.
  rec.LineTable[1] = LineRecord{kTrue, 2, 0};
  SetStartNumber(rec, 1, 2);
  rec.HighLine = 1;
  EXPECT_EQ(CheckRecordInvariants(rec), "");
  EXPECT_EQ(FindNode(rec, -1, 1), 9);
  EXPECT_EQ(FindNode(rec, -1, 0), 0);
  EXPECT_EQ(FindNode(rec, 4, 1), 4);
  EXPECT_EQ(FindNode(rec, 3, 0), 2);
  EXPECT_EQ(FindNode(rec, 5, 1), 1001);
  EXPECT_EQ(FindNode(rec, -1, 2), 1001);
  EXPECT_EQ(BranchNodeOf(rec, 1), 1);
  EXPECT_EQ(BranchNodeOf(rec, 0), -1);
}

TEST(GameRecordTest, FindFreeNodeOnAFullTableAnswersNoNode) {
  RecordState rec = FreshRecord();
  // A LineNum other than -1 is enough to make a record count as taken.
  for (int i = 0; i < NoNode; ++i) rec.NodeTable[static_cast<size_t>(i)].LineNum = 0;
  EXPECT_EQ(FindFreeNode(rec), NoNode);
  rec.NodeTable[999].LineNum = -1;
  EXPECT_EQ(FindFreeNode(rec), 999);
}

TEST(GameRecordTest, StartNumbersReadBackFromTheirTwoCells) {
  struct Case {
    int16_t number;
    const char* cell89;
    const char* cell90;
  };
  // The number is written with a leading blank and cut into pairs of characters: 12 becomes " 1"
  // and "2 ". With four digits there is no room for the blank, so 1000 fills the cells as "10" and
  // "00".
  const Case cases[] = {
      {0, " 0", "  "},   {3, " 3", "  "},   {12, " 1", "2 "},
      {123, " 1", "23"}, {999, " 9", "99"}, {1000, "10", "00"},
  };
  RecordState rec = FreshRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    SetStartNumber(rec, 4, c.number);
    EXPECT_EQ(rec.LineStartBoards[4][89], Code::FromText(c.cell89));
    EXPECT_EQ(rec.LineStartBoards[4][90], Code::FromText(c.cell90));
    EXPECT_EQ(StartNumber(rec, 4), c.number);
  }
}

// Each fault is made in a record built by play and must be reported.
TEST(RecordInvariantsTest, ReportsEveryKindOfDamage) {
  Game g;
  ASSERT_TRUE(g.Play(25, 45));
  ASSERT_TRUE(g.Play(75, 55));
  ASSERT_TRUE(g.Play(17, 36));
  ASSERT_TRUE(NextLine(g.s));  // line 1 after move 3
  StepForward(g.s);
  ASSERT_TRUE(g.Play(82, 63));
  ASSERT_TRUE(g.Play(16, 43));
  ASSERT_EQ(g.Invariants(), "");
  const RecordState good = g.s.Rec;
  const int16_t first1 = FindNode(good, -1, 1);
  const int16_t second1 = good.NodeTable[first1].NextIndex;
  // The cases write through second1, so it must be a real record and not the end of the chain.
  ASSERT_LT(second1, NoNode);

  struct Case {
    const char* name;
    std::function<void(RecordState&)> damage;
  };
  const Case cases[] = {
      {"record 1000 used", [](RecordState& r) { r.NodeTable[NoNode].LineNum = 0; }},
      {"record 1000 ends a walk", [](RecordState& r) { r.NodeTable[NoNode].NextIndex = NoNode; }},
      {"a cycle", [=](RecordState& r) { r.NodeTable[second1].NextIndex = first1; }},
      {"a gap in the numbers", [=](RecordState& r) { r.NodeTable[second1].NodeNum = 9; }},
      {"a line above HighLine", [](RecordState& r) { r.HighLine = 0; }},
      {"HighLine not in use", [](RecordState& r) { r.HighLine = 2; }},
      {"an unlinked continuation", [](RecordState& r) { r.NodeTable[1].NextIndex = NoNode; }},
      {"a branch line's move without a previous move",
       [=](RecordState& r) { r.NodeTable[first1].PrevIndex = -1; }},
      {"a branch number that is not the branch move's",
       [](RecordState& r) {
         // Both copies of the number change together to 2, so they agree with each other, and only
         // a comparison with the branch move, number 3, can show the damage.
         r.LineTable[1].BranchNodeNum = 2;
         SetStartNumber(r, 1, 2);
       }},
      {"a start number off the branch", [](RecordState& r) { SetStartNumber(r, 1, 5); }},
      {"a move in a line not in use",
       [](RecordState& r) {
         r.LineTable[1].InUse = 0;
         r.HighLine = 0;
         r.CurrentLine = 0;
         r.CurrentNode = 0;
       }},
      {"CurrentNode in another line", [](RecordState& r) { r.CurrentLine = 0; }},
      {"a first move numbered 2 at the opening", [](RecordState& r) { r.NodeTable[0].NodeNum = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so faults do not add up.
    RecordState bad = good;
    c.damage(bad);
    EXPECT_NE(CheckRecordInvariants(bad), "");
  }
}

}  // namespace
}  // namespace gambitry

namespace gambitry {
namespace {

#ifndef NDEBUG
// Debug builds check the record after every record operation.
TEST(RecordCheckDeathTest, AnOperationThatBreaksASoundRecordStopsTheProgram) {
  // This style runs the dying statement in a freshly started test process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto rec = std::make_unique<RecordState>();
  ResetGameRecord(*rec, OpeningPosition());
  ASSERT_EQ(CheckRecordInvariants(*rec), "");
  // The check runs when the block ends and RecordCheck is destroyed, so the damage must be done
  // while it is in scope.
  EXPECT_DEATH(
      {
        const RecordCheck check(*rec);
        rec->HighLine = 5;
      },
      "a record operation broke the record: HighLine is not in use");
}

TEST(RecordCheckDeathTest, ARecordDamagedBeforeTheOperationIsLeftToItsCaller) {
  auto rec = std::make_unique<RecordState>();
  ResetGameRecord(*rec, OpeningPosition());
  rec->HighLine = 5;
  { const RecordCheck check(*rec); }
  // Getting here shows that the destructor let the program live; the damage is still there, so it
  // was not repaired either.
  EXPECT_NE(CheckRecordInvariants(*rec), "");
}
#endif

}  // namespace
}  // namespace gambitry
