// SPDX-License-Identifier: GPL-3.0-or-later
// The line listing on paper with the program's own error handler: a
// printer that is not there, and one that runs out of paper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/list_line.h"
#include "platform/platform.h"
#include "shell/errors.h"
#include "support/machine.h"
#include "support/recording_backend.h"
#include "support/shell_rig.h"

namespace gambitry {
namespace {

using testing::RowText;
using testing::TextAt;

struct Rig : testing::ShellRig {
  Rig() {
    // 1. d2-d4 d7-d5 2. c2-c4
    RecordState& rec = state.Rec;
    rec.NodeTable[0] = NodeRecord{1, 0, 24, 44, "MT", "RM", 1, -1};
    rec.NodeTable[1] = NodeRecord{2, 0, 74, 54, "MT", "RM", 2, 0};
    rec.NodeTable[2] = NodeRecord{3, 0, 23, 43, "MT", "RM", NoNode, 1};
    rec.LineTable[0] = LineRecord{kTrue, -1, -1};
  }
  int Boxes(const std::string& message) const {
    int n = 0;
    for (const auto& snap : backend.snapshots) n += TextAt(snap, 12, 20, message.size()) == message;
    return n;
  }
};

const std::string kUnavailable = "Device Unavailable...Press 'X' to exit program";

TEST(ListingPrinter, NoPrinterAndAKeyOtherThanXGivesUpTheListing) {
  Rig rig;
  rig.backend.printer.fail_with = kErrDeviceUnavailable;
  rig.backend.printer.fail_count = -1;
  const auto bits_before = rig.platform.screen().Bits();
  rig.backend.Type("0\r");
  rig.backend.Type("p\r");
  rig.backend.Key("a");  // answers the message

  ListLine(rig.state);

  EXPECT_EQ(rig.Boxes(kUnavailable), 1);
  EXPECT_EQ(rig.state.Errors.DeviceUnavailable, kTrue);
  EXPECT_TRUE(rig.backend.printer.lines.empty());
  EXPECT_EQ(rig.platform.screen().Mode(), ScreenMode::Graphics);
  EXPECT_TRUE(rig.platform.screen().Bits() == bits_before);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(RowText(rig.platform, r, 62, 79), std::string(18, ' ')) << r;
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

TEST(ListingPrinter, PrintingLeavesTheBoardWhereItIs) {
  Rig rig;
  for (int x = 0; x < 481; x += 7) rig.platform.screen().SetPixel(x, (x * 3) % 200, true);
  const auto bits_before = rig.platform.screen().Bits();
  rig.backend.Type("0\r");
  rig.backend.Type("P\r");
  rig.backend.Key("a");  // after 1... d7-d5
  rig.backend.Key("a");  // Any key continues

  ListLine(rig.state);

  ASSERT_EQ(rig.backend.printer.lines.size(), 3u);
  // Only the panel columns changed: nothing scrolled.
  const auto& bits = rig.platform.screen().Bits();
  for (int y = 0; y < 200; ++y) {
    for (int byte = 0; byte < 61; ++byte) {
      ASSERT_EQ(bits[static_cast<size_t>(y * 80 + byte)], bits_before[static_cast<size_t>(y * 80 + byte)])
          << "row " << y;
    }
  }
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

TEST(ListingPrinter, NoPrinterAndXEndsTheProgram) {
  for (const std::string x : {"x", "X"}) {
    Rig rig;
    rig.backend.printer.fail_with = kErrDeviceUnavailable;
    rig.backend.printer.fail_count = -1;
    rig.backend.Type("0\r");
    rig.backend.Type("P\r");
    rig.backend.Key(x);

    EXPECT_THROW(ListLine(rig.state), ProgramEnd);
    EXPECT_EQ(rig.Boxes(kUnavailable), 1);
  }
}

// Paper that is a file on a full disk: one "DISK FULL..." box, the listing
// given up, and the program goes on.
TEST(ListingPrinter, AFullDiskGivesUpTheListingOnce) {
  Rig rig;
  rig.backend.printer.fail_with = 61;
  rig.backend.printer.fail_count = -1;
  rig.backend.Type("0\r");
  rig.backend.Type("p\r");

  ListLine(rig.state);

  EXPECT_EQ(rig.Boxes("DISK FULL..."), 1);
  EXPECT_TRUE(rig.backend.printer.lines.empty());
  EXPECT_EQ(rig.platform.screen().Mode(), ScreenMode::Graphics);
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

TEST(ListingPrinter, OutOfPaperIsRetriedAfterAKeyAndNothingIsLost) {
  Rig rig;
  rig.backend.printer.fail_with = 27;
  rig.backend.printer.fail_count = 1;
  rig.backend.Type("0\r");
  rig.backend.Type("p\r");
  rig.backend.Key(" ");  // after the message: paper is in again
  rig.backend.Key(" ");  // the pause after Black's move
  rig.backend.Key(" ");  // the closing

  ListLine(rig.state);

  EXPECT_EQ(rig.Boxes("Printer Out Of Paper."), 1);
  const std::vector<std::string> expected = {"Printing line number 0", "D2-D4              D7 - D5", "C2-C4"};
  EXPECT_EQ(rig.backend.printer.lines, expected);
  EXPECT_EQ(rig.backend.printer.jobs, 1);
  EXPECT_EQ(rig.state.Errors.DeviceUnavailable, kFalse);
  EXPECT_EQ(rig.backend.StepsLeft(), 0u);
}

}  // namespace
}  // namespace gambitry
