// SPDX-License-Identifier: GPL-3.0-or-later
// What a change of the record takes from the comments: the positions gone
// and their commands in TAGS.PGN.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "files/comments.h"
#include "record/game_record.h"
#include "support/sample_games.h"

namespace gambitry {
namespace {

using Gone = std::vector<CommentPosition>;

TEST(PositionsGone, TheMovesDeletedAndTheStartsOfTheLinesFreed) {
  const auto before = testing::SmallGame();
  // Line 1's moves taken back (its line stays, empty) with line 2 hanging on them.
  auto after = std::make_unique<RecordState>(*before);
  after->NodeTable[1].NextIndex = NoNode;
  FreeChain(*after, 3);
  FreeChain(*after, 5);
  after->LineTable[2].InUse = kFalse;
  EXPECT_EQ(PositionsGone(*before, *after), (Gone{{1, 3}, {1, 4}, {2, 0}, {2, 4}}));
  EXPECT_EQ(PositionsGone(*before, *before), Gone{});
  // A move recorded in their place is no position gone either way round.
  EXPECT_EQ(PositionsGone(*after, *before), Gone{});
}

// A comment file's name and the position it names, both ways, at the
// limits of the line and node numbers; what is no comment file's name is
// refused, whatever its case.
TEST(ParseCommentName, RoundTripsTheNamesAndRefusesOthers) {
  const struct {
    int line, node_num;
    const char* leaf;
  } names[] = {{0, 0, "TXT00000.DAT"},    {0, 999, "TXT00999.DAT"}, {99, 0, "TXT99000.DAT"},
               {99, 999, "TXT99999.DAT"}, {1, 5, "TXT01005.DAT"},   {12, 345, "TXT12345.DAT"}};
  for (const auto& n : names) {
    EXPECT_EQ(CommentLeafName(n.line, n.node_num), n.leaf);
    EXPECT_EQ(CommentFileName("GAME.HBD", n.line, n.node_num), std::string("GAME\\") + n.leaf);
    EXPECT_EQ(ParseCommentName(n.leaf), (CommentPosition{n.line, n.node_num})) << n.leaf;
    std::string lower = n.leaf;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(ParseCommentName(lower), (CommentPosition{n.line, n.node_num})) << lower;
  }
  for (const char* other :
       {"TAGS.PGN", "TXT0100.DAT", "TXT010050.DAT", "TXT0100X.DAT", "TXT-1005.DAT", "TXT 1005.DAT",
        "TXT01005.DAX", "TXT01005DAT", "XTXT01005.DAT", "TXT01005.DAT ", "GAME\\TXT01005.DAT", "", "TXT"})
    EXPECT_FALSE(ParseCommentName(other).has_value()) << other;
}

// The key of a position is the same wherever the way to it is the same, and
// none where the record holds no such position: a comment of one record
// belongs to the other's position only then.
TEST(PositionKey, FollowsTheWayToThePosition) {
  const auto game = testing::SmallGame();
  const auto same = testing::SmallGame();
  for (const CommentPosition& p : Gone{{0, 0}, {0, 1}, {0, 3}, {1, 0}, {1, 3}, {1, 4}, {2, 0}, {2, 4}}) {
    ASSERT_TRUE(PositionKey(*game, p.first, p.second).has_value()) << p.first << " " << p.second;
    EXPECT_EQ(PositionKey(*game, p.first, p.second), PositionKey(*same, p.first, p.second));
  }
  EXPECT_FALSE(PositionKey(*game, 0, 4).has_value());
  EXPECT_FALSE(PositionKey(*game, 3, 0).has_value());
  // Another move 3 of line 1 (b1-a3): its key and the keys after it differ,
  // and so does the start of line 2, which branches from it.
  auto other = testing::SmallGame();
  other->NodeTable[3].ToSquare = 31;
  EXPECT_EQ(PositionKey(*other, 0, 2), PositionKey(*game, 0, 2));
  EXPECT_NE(PositionKey(*other, 1, 3), PositionKey(*game, 1, 3));
  EXPECT_NE(PositionKey(*other, 1, 4), PositionKey(*game, 1, 4));
  EXPECT_NE(PositionKey(*other, 2, 0), PositionKey(*game, 2, 0));
}

TEST(WithoutCommandsOf, DropsTheCommandsOfThePositionsGoneOnly) {
  const struct {
    const char* what;
    std::string text;
    Gone gone;
    std::string kept;
  } cases[] = {
      {"one of three",
       "{[%nag 0 2 2]} {[%nag 0 3 4]} {[%nag 1 4 1 3]} 1-0\n",
       {{0, 3}},
       "{[%nag 0 2 2]} {[%nag 1 4 1 3]} 1-0\n"},
      {"the last two",
       "{[%nag 0 2 2]} {[%nag 0 3 4]} {[%nag 1 4 1]} *\n",
       {{0, 3}, {1, 4}},
       "{[%nag 0 2 2]} *\n"},
      {"none named", "{[%nag 0 2 2]} *\n", {{2, 2}, {0, 3}}, "{[%nag 0 2 2]} *\n"},
      {"wrapped by a writer", "{[%nag\n0 3 4]}\n*\n", {{0, 3}}, "\n*\n"},
      {"inside a longer comment", "{kept [%nag 0 3 4] text} *", {{0, 3}}, "{kept text} *"},
      {"a move's key goes with its symbols",
       "{[%nag 0 3 4]} {[%movekey 0 3 77]} {[%mainline 9]} 1-0",
       {{0, 3}},
       "{[%mainline 9]} 1-0"},
      {"tags stay", "[Event \"0 3\"]\n\n{[%nag 0 3 4]} *", {{0, 3}}, "[Event \"0 3\"]\n\n*"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutCommandsOf(c.text, c.gone), c.kept) << c.what;
}

}  // namespace
}  // namespace gambitry
