// SPDX-License-Identifier: GPL-3.0-or-later
// The line information screen: each line in use with its parent line and
// branch node, one per key, Q, the closing and the panel drawn again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/line_info.h"
#include "support/machine.h"

namespace gambitry {
namespace {

using testing::Machine;
using testing::RowText;

struct Rig {
  Rig() {
    testing::ShowBoardScreen(m.platform);
    m.state.Rec.LineTable[0] = LineRecord{kTrue, -1, -1};
  }
  void Note() {
    m.backend.Call([this] { noted.push_back(testing::PanelRows(m.platform)); });
  }
  Machine m;
  std::vector<std::vector<std::string>> noted;
};

std::vector<std::string> Rows(std::vector<std::string> rows) {
  rows.resize(24);
  return rows;
}

const std::vector<std::string> kHeader = {"Any key scrolls", "Except 'Q' quits", "      line node"};

std::vector<std::string> WithHeader(const std::vector<std::string>& lines) {
  std::vector<std::string> rows = kHeader;
  rows.insert(rows.end(), lines.begin(), lines.end());
  return Rows(rows);
}

std::vector<std::string> Closing(const std::vector<std::string>& lines) {
  std::vector<std::string> rows = WithHeader(lines);
  rows[22] = "Press Any Key To";
  rows[23] = "Exit This Screen";
  return rows;
}

// A freed line number (line 3 here) is skipped: every line in use is
// listed, also those numbered after it.
TEST(LineInfo, ListsEveryLineInUseOnePerKey) {
  Rig rig;
  RecordState& rec = rig.m.state.Rec;
  rec.LineTable[1] = LineRecord{kTrue, 3, 0};
  rec.LineTable[2] = LineRecord{kTrue, 12, 1};
  rec.LineTable[3] = LineRecord{kFalse, 5, 0};  // freed: not listed
  rec.LineTable[4] = LineRecord{kTrue, 7, 2};
  // Old panel text is cleared first.
  rig.m.platform.Locate(13, 62);
  rig.m.platform.Print("Save Game:");
  rig.m.platform.Locate(13, 78);
  rig.m.platform.Print("S");

  rig.Note();
  rig.m.backend.Key(" ");
  rig.Note();
  rig.m.backend.Key(kKeyDown);
  rig.Note();
  rig.m.backend.Key("a");
  rig.Note();
  rig.m.backend.Key("b");
  rig.Note();
  rig.m.backend.Key("q");  // the closing key: any key, Q too

  ShowLineInfo(rig.m.state);

  const std::string l0 = " 0   -1   -1";
  const std::string l1 = " 1    0    3";
  const std::string l2 = " 2    1    12";
  const std::string l4 = " 4    2    7";
  ASSERT_EQ(rig.noted.size(), 5u);
  EXPECT_EQ(rig.noted[0], WithHeader({l0}));
  EXPECT_EQ(rig.noted[1], WithHeader({l0, l1}));
  EXPECT_EQ(rig.noted[2], WithHeader({l0, l1, l2}));
  EXPECT_EQ(rig.noted[3], WithHeader({l0, l1, l2, l4}));
  EXPECT_EQ(rig.noted[4], Closing({l0, l1, l2, l4}));
  EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
  // Cleared, then the command panel drawn again.
  EXPECT_EQ(RowText(rig.m.platform, 1, 62, 74), "Curr Linenum:");
  EXPECT_EQ(RowText(rig.m.platform, 4, 62, 80), std::string(19, ' '));
}

TEST(LineInfo, QStopsTheListAndTheClosingStillWaits) {
  for (const std::string q : {"q", "Q"}) {
    Rig rig;
    rig.m.state.Rec.LineTable[1] = LineRecord{kTrue, 3, 0};
    rig.m.backend.Key(q);
    rig.Note();
    rig.m.backend.Key(" ");

    ShowLineInfo(rig.m.state);

    ASSERT_EQ(rig.noted.size(), 1u);
    EXPECT_EQ(rig.noted[0], Closing({" 0   -1   -1"}));
    EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
  }
}

TEST(LineInfo, OnlyLineZeroShowsOneRowThenTheClosing) {
  Rig rig;
  rig.Note();
  rig.m.backend.Key(" ");
  rig.Note();
  rig.m.backend.Key(" ");

  ShowLineInfo(rig.m.state);

  ASSERT_EQ(rig.noted.size(), 2u);
  EXPECT_EQ(rig.noted[0], WithHeader({" 0   -1   -1"}));
  EXPECT_EQ(rig.noted[1], Closing({" 0   -1   -1"}));
  EXPECT_EQ(rig.m.backend.StepsLeft(), 0u);
}

}  // namespace
}  // namespace gambitry
