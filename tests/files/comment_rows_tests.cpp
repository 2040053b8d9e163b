// SPDX-License-Identifier: GPL-3.0-or-later
// What a change of the record takes from the comments: the positions gone
// and their commands in TAGS.PGN.
#include <gtest/gtest.h>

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
