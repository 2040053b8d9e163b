// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer is the user's: the commands that rebuild the move table for a
// new position leave it where it is, so the keys typed next, with the mouse
// not moved, act at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "integration/session.h"
#include "platform/keyboard.h"

namespace gambitry {
namespace {

using testing::M;
using testing::Session;

TEST(Pointer, KeysRightAfterALineSwitchOrALoadActAtOnce) {
  struct Case {
    std::string name;
    std::function<void(Session&)> command;  // ends with the pointer over the panel
    std::string next_key;                   // typed with the mouse not moved
    int16_t line;
    int16_t ply;
  };
  const std::vector<Case> cases = {
      {"Up opens a line", [](Session& s) { s.Key(kKeyUp); }, kKeyDown, 0, 0},
      {"Down",
       [](Session& s) {
         s.Key(kKeyUp);
         s.Key(kKeyDown);
       },
       "L", 0, 3},
      {"N goes to a line",
       [](Session& s) {
         s.Key("N");
         s.Answer("0");
       },
       "L", 0, 3},
      {"G loads a game",
       [](Session& s) {
         s.Key("S");
         s.backend.Type("GAME");
         s.Answer("\r");
         s.Key("G");
         s.backend.Type("GAME");
         s.Answer("\r");
       },
       "L", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3")});
    c.command(s);
    PointerState rest{};
    s.Then([&] { rest = s.platform.pointer().Live(); });
    s.Answer(c.next_key);
    s.Then([&] {
      EXPECT_EQ(s.state.Rec.CurrentLine, c.line);
      EXPECT_EQ(s.state.Rec.NodeBuffer.NodeNum, c.ply);
      EXPECT_EQ(s.platform.pointer().Live(), rest) << "the pointer stays where the user left it";
      EXPECT_GT(rest.x, 480) << "over the panel";
      EXPECT_TRUE(s.platform.pointer().Visible());
    });
    s.Check();
    EXPECT_EQ(s.Run(), 0);
  }
}

}  // namespace
}  // namespace gambitry
