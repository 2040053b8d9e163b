// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "platform/screen.h"

namespace gambitry {
namespace {

// An ImageBlock of w x h with every pixel set (or a pattern).
std::vector<uint8_t> Block(int w, int h, uint8_t fill = 0xFF) {
  // Rows are padded to whole bytes: a width of 13 takes 2 bytes, a width of 60 takes 8. The fill
  // also sets the padding bits, which PutXor must not draw.
  const size_t row_bytes = static_cast<size_t>((w + 7) / 8);
  std::vector<uint8_t> b(4 + row_bytes * static_cast<size_t>(h), fill);
  // The header holds width and height, low byte first: 640 becomes 0x80, 0x02.
  b[0] = static_cast<uint8_t>(w & 0xFF);
  b[1] = static_cast<uint8_t>(w >> 8);
  b[2] = static_cast<uint8_t>(h & 0xFF);
  b[3] = static_cast<uint8_t>(h >> 8);
  return b;
}

// Both corners are inclusive, so a full screen is 0, 0 to 639, 199.
int CountPixels(const Screen& s, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) n += s.Pixel(x, y) ? 1 : 0;
  }
  return n;
}

// The cell's pixels equal the font's glyph for ch.
bool CellShows(const Screen& s, int row, int column, uint8_t ch) {
  const auto& font = PcFont();
  for (int i = 0; i < 8; ++i) {
    // A glyph is eight bytes, one per pixel row from the top, stored at eight times the character
    // code.
    const uint8_t want = font[static_cast<size_t>(ch) * 8 + static_cast<size_t>(i)];
    // Rows and columns count from 1, and a cell is one byte wide. With 80 bytes per pixel row, the
    // top of row 3, column 10 is byte 16 * 80 + 9 = 1289.
    if (s.Bits()[static_cast<size_t>(((row - 1) * 8 + i) * kBytesPerRow + column - 1)] != want) return false;
  }
  return true;
}

class ScreenTest : public ::testing::TestWithParam<ScreenMode> {
 protected:
  void SetUp() override { s.SetMode(GetParam()); }
  Screen s;
};

TEST(Font, HasGlyphsForLettersAndTheArrows) {
  const auto& font = PcFont();
  auto blank = [&](int code) {
    for (int i = 0; i < 8; ++i) {
      if (font[static_cast<size_t>(code * 8 + i)] != 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(blank(' '));
  EXPECT_TRUE(blank(0));
  for (int code : {65, 122, 48, 63, 24, 25, 0xDB, 0xC4}) EXPECT_FALSE(blank(code)) << code;
  EXPECT_EQ(PcCodeToUnicode('A'), U'A');
  EXPECT_EQ(PcCodeToUnicode(24), U'\u2191');
  EXPECT_EQ(PcCodeToUnicode(0xDB), U'\u2588');
}

TEST_P(ScreenTest, PrintPlacesTextAndMovesTheCursor) {
  s.Locate(3, 10);
  s.Print("Hello");
  EXPECT_EQ(s.CharAt(3, 10), 'H');
  EXPECT_EQ(s.CharAt(3, 14), 'o');
  EXPECT_EQ(s.CharAt(3, 15), ' ');
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorColumn(), 15);
  // RowText is indexed from 0, so column 10 is at index 9.
  EXPECT_EQ(s.RowText(3).substr(9, 5), "Hello");
  EXPECT_EQ(s.RowText(3).size(), 80u);
  // A position off the screen gives 0, which differs from the ' ' of a blank cell.
  EXPECT_EQ(s.CharAt(0, 1), 0);
  EXPECT_EQ(s.CharAt(1, 81), 0);
  if (GetParam() == ScreenMode::Graphics) {
    EXPECT_TRUE(CellShows(s, 3, 10, 'H'));
    EXPECT_TRUE(CellShows(s, 3, 14, 'o'));
  }
}

TEST_P(ScreenTest, WritingPastColumn80WrapsOnTheNextCharacter) {
  struct Case {
    int column;
    const char* text;
    bool new_line;
    int row_after, column_after;
  };
  const Case cases[] = {
      {79, "abc", false, 6, 2},     // 'c' wraps to the next row
      {76, "12345", false, 5, 80},  // ends in column 80: the wrap waits
      {76, "12345", true, 6, 1},    // ... and a line end then advances one row only
      {1, "", true, 6, 1},
  };
  for (const Case& c : cases) {
    s.SetMode(GetParam());
    s.Locate(5, c.column);
    s.Print(c.text);
    if (c.new_line) s.NewLine();
    EXPECT_EQ(s.CursorRow(), c.row_after) << c.text;
    EXPECT_EQ(s.CursorColumn(), c.column_after) << c.text;
  }
  // The table checks only where the cursor ends up; this checks where the characters themselves
  // landed.
  s.SetMode(GetParam());
  s.Locate(5, 79);
  s.Print("abc");
  EXPECT_EQ(s.CharAt(5, 79), 'a');
  EXPECT_EQ(s.CharAt(5, 80), 'b');
  EXPECT_EQ(s.CharAt(6, 1), 'c');
}

TEST_P(ScreenTest, NewLineFromTheBottomScrollsRowsOneTo24) {
  // Both starting rows must give the same result: rows 1 to 24 move up, the cursor lands on row
  // 24, and row 25 is untouched.
  for (int start_row : {24, 25}) {
    s.SetMode(GetParam());
    s.Locate(1, 1);
    s.Print("top");
    s.Locate(2, 1);
    s.Print("second");
    s.Locate(24, 1);
    s.Print("row24");
    s.Locate(25, 1);
    s.Print("row25");
    s.Locate(start_row, 1);
    s.NewLine();
    EXPECT_EQ(s.CursorRow(), 24) << start_row;
    EXPECT_EQ(s.CursorColumn(), 1);
    EXPECT_EQ(s.RowText(1).substr(0, 6), "second");
    EXPECT_EQ(s.RowText(23).substr(0, 5), "row24");
    EXPECT_EQ(s.RowText(24), std::string(80, ' '));
    EXPECT_EQ(s.RowText(25).substr(0, 5), "row25");
    if (GetParam() == ScreenMode::Graphics) {
      EXPECT_TRUE(CellShows(s, 1, 1, 's'));
      EXPECT_TRUE(CellShows(s, 23, 1, 'r'));
      // Text row 24 covers pixel rows 184 to 191, since (24 - 1) * 8 = 184.
      EXPECT_EQ(CountPixels(s, 0, 184, 639, 191), 0);
      EXPECT_TRUE(CellShows(s, 25, 1, 'r'));
    }
  }
  // Printing on and on keeps the cursor on row 24.
  s.SetMode(GetParam());
  // Forty lines are more than the 24 scrolling rows, so the later ones each scroll. The last
  // NewLine leaves row 24 empty and the last text on row 23.
  for (int i = 0; i < 40; ++i) {
    s.Print("line");
    s.NewLine();
  }
  EXPECT_EQ(s.CursorRow(), 24);
  EXPECT_EQ(s.RowText(23).substr(0, 4), "line");
}

TEST_P(ScreenTest, TabToWritesBlanksUpToTheColumn) {
  s.Locate(2, 1);
  s.Print("xxxxxxxxxx");
  s.Locate(2, 3);
  // TabTo overwrites what it passes: columns 3, 4 and 5 turn blank and the x in column 6 stays.
  s.TabTo(6);
  EXPECT_EQ(s.CursorColumn(), 6);
  EXPECT_EQ(s.RowText(2).substr(0, 10), "xx   xxxxx");
  s.TabTo(4);  // already past: nothing
  EXPECT_EQ(s.CursorColumn(), 6);
  EXPECT_EQ(s.RowText(2).substr(0, 10), "xx   xxxxx");
  // A target beyond the screen stops at column 80 and does not wrap to the next row.
  s.TabTo(200);
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorColumn(), 80);
}

TEST_P(ScreenTest, ScrollTextMovesOnlyTheRectangle) {
  // Each row gets its own letter, 'A' for row 1 to 'Y' for row 25, so a letter tells which row it
  // came from. Filling row 25 to column 80 must leave the wrap waiting; wrapping at once would
  // scroll the rows just written.
  for (int r = 1; r <= 25; ++r) {
    s.Locate(r, 1);
    s.Print(std::string(80, static_cast<char>('A' + r - 1)));
  }
  // Up one row inside columns 62..80 of rows 1..24.
  s.ScrollText(1, 62, 24, 80, 1, true, 7);
  EXPECT_EQ(s.CharAt(1, 61), 'A');
  EXPECT_EQ(s.CharAt(1, 62), 'B');
  EXPECT_EQ(s.CharAt(23, 80), 'X');
  EXPECT_EQ(s.CharAt(24, 62), ' ');
  EXPECT_EQ(s.CharAt(24, 61), 'X');
  EXPECT_EQ(s.CharAt(25, 62), 'Y');
  if (GetParam() == ScreenMode::Graphics) {
    EXPECT_TRUE(CellShows(s, 1, 62, 'B'));
    EXPECT_TRUE(CellShows(s, 1, 61, 'A'));
    // Column 62 starts at pixel 61 * 8 = 488, and row 24 at pixel row 184.
    EXPECT_EQ(CountPixels(s, 61 * 8, 23 * 8, 639, 23 * 8 + 7), 0);
  }
  // Down one row: row 1 blank, the rest back down.
  s.ScrollText(1, 62, 24, 80, 1, false, 7);
  // The 'A' scrolled out earlier is gone for good, so row 1 is blank while 'B' returns to row 2.
  EXPECT_EQ(s.CharAt(1, 62), ' ');
  EXPECT_EQ(s.CharAt(2, 62), 'B');
  EXPECT_EQ(s.CharAt(23, 62), 'W');
  if (GetParam() == ScreenMode::Graphics) {
    EXPECT_TRUE(CellShows(s, 2, 62, 'B'));
  }
  // As many rows as the height (or more) clears the rectangle.
  for (int n : {24, 99}) {
    // Something is written inside the rectangle first, so that the second pass also has text to
    // clear.
    s.Locate(5, 70);
    s.Print("q");
    s.ScrollText(1, 62, 24, 80, n, true, 7);
    for (int r = 1; r <= 24; ++r) ASSERT_EQ(s.RowText(r).substr(61), std::string(19, ' ')) << r;
    EXPECT_EQ(s.CharAt(24, 61), 'X');
  }
}

// A line end kept inside the panel columns: from the bottom row only
// those columns of rows 1..24 move up; the cells and pixels beside them and
// row 25 stay.
TEST_P(ScreenTest, NewLineWithinScrollsOnlyItsColumns) {
  for (int r = 1; r <= 25; ++r) {
    s.Locate(r, 1);
    s.Print(std::string(80, static_cast<char>('A' + r - 1)));
  }
  // Takes one entry per pixel for x 0 to 487, everything left of column 62, to be compared after
  // the scrolls.
  const auto left_of_panel = [&] {
    std::vector<uint8_t> bits;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < 61 * 8; ++x) bits.push_back(s.Pixel(x, y) ? 1 : 0);
    }
    return bits;
  };
  const std::vector<uint8_t> before = left_of_panel();
  s.Locate(5, 62);
  s.NewLineWithin(62, 80);
  EXPECT_EQ(s.CursorRow(), 6);
  EXPECT_EQ(s.CursorColumn(), 62);
  EXPECT_EQ(s.CharAt(6, 62), 'F');  // nothing moved above the bottom
  // Each pass scrolls the panel by one row. After both, row 1 shows 'C', row 22 shows 'X', and
  // rows 23 and 24 are blank.
  for (int start_row : {24, 25}) {
    s.Locate(start_row, 70);
    s.NewLineWithin(62, 80);
    EXPECT_EQ(s.CursorRow(), 24);
    EXPECT_EQ(s.CursorColumn(), 62);
  }
  EXPECT_EQ(s.CharAt(1, 62), 'C');
  EXPECT_EQ(s.CharAt(22, 80), 'X');
  EXPECT_EQ(s.CharAt(23, 62), ' ');
  EXPECT_EQ(s.CharAt(24, 62), ' ');
  EXPECT_EQ(s.CharAt(25, 62), 'Y');
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(s.RowText(r).substr(0, 61), std::string(61, static_cast<char>('A' + r - 1))) << r;
  if (GetParam() == ScreenMode::Graphics) {
    EXPECT_TRUE(left_of_panel() == before);
    EXPECT_TRUE(CellShows(s, 1, 62, 'C'));
    EXPECT_EQ(CountPixels(s, 61 * 8, 22 * 8, 639, 24 * 8 - 1), 0);
    EXPECT_TRUE(CellShows(s, 25, 62, 'Y'));
  }
}

TEST(ScreenText, ScrollFillsWithTheAttributeInTextMode) {
  Screen s;
  s.SetMode(ScreenMode::Text);
  s.SetColours(14, 1, 4);
  s.Locate(1, 1);
  s.Print("a");
  // The background is in the high four bits and the foreground in the low four: 1 and 14 give
  // 0x1E.
  EXPECT_EQ(s.AttributeAt(1, 1), 0x1E);
  // The vacated row takes the attribute passed in, not the colours set above.
  s.ScrollText(1, 1, 5, 10, 1, true, 0x70);
  EXPECT_EQ(s.AttributeAt(5, 1), 0x70);
  EXPECT_EQ(s.AttributeAt(5, 11), 0x07);  // outside: as the mode switch cleared it
  s.Clear();
  EXPECT_EQ(s.AttributeAt(5, 11), 0x1E);  // a clear uses the colours in force
  s.SetColours(16 + 2, 0, 0);             // blinking green
  // A foreground of 16 or more sets the top bit: 18 becomes 0x80 + 2.
  EXPECT_EQ(s.FillAttribute(), 0x82);
}

TEST(ScreenText, ModeSwitchClearsAndHomes) {
  Screen s;
  s.SetMode(ScreenMode::Graphics);
  s.SetView(0, 0, 480, 199);
  s.Locate(10, 10);
  s.Print("x");
  s.SetMode(ScreenMode::Text);
  EXPECT_FALSE(s.HasView());
  EXPECT_EQ(s.CharAt(10, 10), ' ');
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(CountPixels(s, 0, 0, 639, 199), 0);
}

TEST(ScreenView, ClearTouchesOnlyTheView) {
  Screen s;
  s.SetMode(ScreenMode::Graphics);
  const auto full = Block(640, 200);
  // Every pixel is lit first, so whatever the clear reaches shows up as dark.
  ASSERT_EQ(s.PutXor(0, 0, full), 0);
  s.Locate(1, 60);
  s.Print("ab");  // columns 60 (inside the view) and 61 (straddles x = 480)
  s.Locate(5, 70);
  s.Print("panel");
  s.SetView(0, 0, 480, 199);
  s.Clear();
  EXPECT_EQ(CountPixels(s, 0, 0, 480, 199), 0);
  // Column 61 covers x 480 to 487, of which only x = 480 is inside the view. The seven pixel
  // columns to its right stay lit; the count starts at y = 8 because the glyph of 'b' changed the
  // rows above.
  EXPECT_EQ(CountPixels(s, 481, 8, 487, 199), 7 * 192);
  EXPECT_TRUE(CellShows(s, 5, 70, 'p'));
  EXPECT_TRUE(s.Pixel(481, 100));
  EXPECT_TRUE(s.Pixel(639, 199));
  EXPECT_EQ(s.CharAt(1, 60), ' ');
  // The cell straddling the edge keeps its character though its first pixel column was cleared;
  // only cells wholly inside the view lose their text.
  EXPECT_EQ(s.CharAt(1, 61), 'b');
  EXPECT_EQ(s.RowText(5).substr(69, 5), "panel");
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  // Without a view the whole screen clears.
  s.ClearViewSetting();
  s.Clear();
  EXPECT_EQ(CountPixels(s, 0, 0, 639, 199), 0);
  EXPECT_EQ(s.CharAt(5, 70), ' ');
}

TEST(ScreenView, PutsThatLeaveTheViewAreRefused) {
  struct Case {
    bool view;
    int x, y, w, h;
    int result;
  };
  const Case cases[] = {
      {true, 0, 0, 60, 25, 0},     {true, 420, 174, 60, 25, 0},  // a corner square
      {true, 421, 175, 60, 25, 0},  // right edge x = 480 and bottom y = 199 exactly inside
      {true, 422, 175, 60, 25, 5},  // x = 481 outside
      {true, 421, 176, 60, 25, 5},  // y = 200 outside
      {true, -1, 0, 8, 8, 5},      {true, 0, -1, 8, 8, 5},       {true, 480, 199, 1, 1, 0},
      {true, 481, 0, 1, 1, 5},     {true, 0, 0, 0, 0, 5},        {true, 0, 0, 0, 5, 5},
      {true, 0, 0, 5, 0, 5},       {false, 580, 175, 60, 25, 0}, {false, 581, 175, 60, 25, 5},
      {false, 0, 0, 640, 200, 0},  {false, 0, 1, 640, 200, 5},
  };
  for (const Case& c : cases) {
    Screen s;
    s.SetMode(ScreenMode::Graphics);
    if (c.view) s.SetView(0, 0, 480, 199);
    const auto block = Block(c.w, c.h);
    EXPECT_EQ(s.PutXor(c.x, c.y, block), c.result) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    // The screen was blank, so an accepted block lights exactly w * h pixels. A refused one must
    // light none, not even the part that would fit.
    const int lit = CountPixels(s, 0, 0, 639, 199);
    EXPECT_EQ(lit, c.result == 0 ? c.w * c.h : 0) << c.x << "," << c.y;
  }
}

TEST(ScreenView, ShortOrHeadlessBlocksAreRefused) {
  Screen s;
  s.SetMode(ScreenMode::Graphics);
  auto block = Block(60, 25);
  // The full block is 4 + 8 * 25 = 204 bytes; one byte less no longer covers the last row.
  block.pop_back();
  EXPECT_EQ(s.PutXor(0, 0, block), 5);
  EXPECT_EQ(s.PutXor(0, 0, std::span<const uint8_t>(block.data(), 3)), 5);
  EXPECT_EQ(s.PutXor(0, 0, std::span<const uint8_t>()), 5);
  EXPECT_EQ(CountPixels(s, 0, 0, 639, 199), 0);
  // Extra bytes after the rows are fine (buffers are larger than pictures).
  auto roomy = Block(9, 2);
  roomy.resize(roomy.size() + 40, 0xFF);
  EXPECT_EQ(s.PutXor(3, 3, roomy), 0);
  // Only the 9 x 2 pixels named by the header are drawn, whatever follows the rows.
  EXPECT_EQ(CountPixels(s, 0, 0, 639, 199), 18);
}

TEST(ScreenPut, ExclusiveOrTwiceRestoresTheScreen) {
  Screen s;
  s.SetMode(ScreenMode::Graphics);
  s.Locate(2, 2);
  s.Print("Board");
  const auto before = s.Bits();
  // An odd width with a pattern, at an x not on a byte boundary.
  auto block = Block(13, 7, 0);
  // Starts at 4 to leave the header intact.
  for (size_t i = 4; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0xA5 ^ i);
  ASSERT_EQ(s.PutXor(5, 3, block), 0);
  EXPECT_NE(s.Bits(), before);
  // Only the 13 x 7 rectangle changed.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x >= 5 && x < 18 && y >= 3 && y < 10) continue;
      // The leftmost pixel is the highest bit of its byte: x = 5 is mask 0x04 in byte 0 of the
      // row.
      const bool was = (before[static_cast<size_t>(y * 80 + x / 8)] & (0x80 >> (x % 8))) != 0;
      ASSERT_EQ(s.Pixel(x, y), was) << x << "," << y;
    }
  }
  ASSERT_EQ(s.PutXor(5, 3, block), 0);
  EXPECT_EQ(s.Bits(), before);
}

TEST(ScreenPut, CaptureRoundTrips) {
  Screen s;
  s.SetMode(ScreenMode::Graphics);
  s.Locate(12, 30);
  s.Print("Some text");
  ASSERT_EQ(s.PutXor(100, 50, Block(37, 11)), 0);
  // The buffer is prefilled with a marker value so that bytes Capture does not write can be
  // recognised.
  std::vector<uint8_t> copy(kScreenCopyBytes, 0xEE);
  s.Capture(copy);
  EXPECT_EQ(copy[0], 0x80);  // 640 little-endian
  EXPECT_EQ(copy[1], 0x02);
  EXPECT_EQ(copy[2], 200);
  EXPECT_EQ(copy[3], 0);
  // The picture takes 80 * 200 = 16000 bytes after the 4-byte header, so this is the first byte
  // past it.
  EXPECT_EQ(copy[4 + 16000], 0xEE);  // the rest of the buffer is left alone

  Screen other;
  other.SetMode(ScreenMode::Graphics);
  // A capture is itself a valid block, and exclusive-or onto a blank screen reproduces the picture
  // exactly.
  ASSERT_EQ(other.PutXor(0, 0, copy), 0);
  EXPECT_EQ(other.Bits(), s.Bits());
}

TEST(ScreenGeneration, BumpsOnVisibleChangesOnly) {
  Screen s;
  s.SetMode(ScreenMode::Graphics);
  uint64_t g = s.Generation();
  s.Locate(1, 1);
  s.Print("A");
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  // The cursor is hidden here, so moving it back does not count as a change.
  s.Locate(1, 1);
  s.Print("A");  // the same character again
  EXPECT_EQ(s.Generation(), g);
  s.SetPixel(300, 100, true);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.SetPixel(300, 100, true);
  EXPECT_EQ(s.Generation(), g);
  ASSERT_EQ(s.PutXor(0, 0, Block(8, 1, 0)), 0);  // no bit set: nothing changes
  EXPECT_EQ(s.Generation(), g);
  s.SetColours(7, 0, 3);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  // The third argument turns the cursor on; from here on its position is part of what is visible.
  s.Locate(4, 4, 1);
  EXPECT_GT(s.Generation(), g);
  EXPECT_TRUE(s.CursorVisible());
  g = s.Generation();
  s.Locate(5, 5);  // a visible cursor moving is a change
  EXPECT_GT(s.Generation(), g);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ScreenTest, ::testing::Values(ScreenMode::Text, ScreenMode::Graphics),
                         [](const ::testing::TestParamInfo<ScreenMode>& mode) {
                           return mode.param == ScreenMode::Text ? "Text" : "Graphics";
                         });

}  // namespace
}  // namespace gambitry
