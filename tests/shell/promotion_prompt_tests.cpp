// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's promotion prompt: its texts, the keys it takes, the panel
// given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "record/game_fixture.h"
#include "shell/promotion_prompt.h"

namespace gambitry {
namespace {

using testing::EmptyBoard;
using testing::Game;
using testing::With;

TEST(PromotionPromptTest, IgnoresOtherKeysShowsItsTextsAndRedrawsThePanelOnce) {
  Game g;
  UsePanelPromotionPrompt(g.s);
  g.SetPosition(With(EmptyBoard(), {{11, "WK"}, {88, "BK"}, {72, "WP"}}));
  std::vector<std::string> seen;
  bool cursor_on_at_prompt = false;
  auto& b = g.m.backend;
  b.Key("K");
  b.Key("7");
  b.Key(kKeyUp);
  b.Call([&] {
    for (int row : {1, 6, 11, 16, 21, 24}) seen.push_back(testing::RowText(g.m.platform, row, 62, 79));
    const Screen& screen = g.m.platform.screen();
    cursor_on_at_prompt = screen.CursorVisible() && screen.CursorRow() == 24 && screen.CursorColumn() == 77;
  });
  b.Key("q");
  ASSERT_TRUE(g.Play(72, 82));
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], "Promotion Pieces: ");
  EXPECT_EQ(seen[1], "Rook:   (Enter R) ");
  EXPECT_EQ(seen[2], "Knight: (Enter N) ");
  EXPECT_EQ(seen[3], "Bishop: (Enter B) ");
  EXPECT_EQ(seen[4], "Queen:  (Enter Q) ");
  EXPECT_EQ(seen[5].substr(0, 15), "Make A Choice: ");
  EXPECT_TRUE(cursor_on_at_prompt);
  EXPECT_FALSE(g.m.platform.screen().CursorVisible());
  EXPECT_EQ(g.At(82), Code("WQ"));
  // The prompt's rows are cleared when the choice is made and the command
  // rows drawn again: none of its texts stays between them.
  const auto row = [&g](int r) { return testing::RowText(g.m.platform, r, 62, 79); };
  EXPECT_EQ(row(1).substr(0, 13), "Curr Linenum:");
  EXPECT_EQ(row(13), "Save Game:" + std::string(6, ' ') + "S ");
  EXPECT_EQ(row(21), "Exit Program:" + std::string(3, ' ') + "X ");
  for (int r : {2, 4, 6, 16, 18, 20, 25}) EXPECT_EQ(row(r), std::string(18, ' ')) << r;
  EXPECT_EQ(b.StepsLeft(), 0u);
}

}  // namespace
}  // namespace gambitry
