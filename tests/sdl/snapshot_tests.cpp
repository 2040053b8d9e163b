// SPDX-License-Identifier: GPL-3.0-or-later
// F12 screenshots and the screen as the monitor shows it.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/sdl/render.h"
#include "platform/sdl/snapshot.h"
#include "support/machine.h"

namespace gambitry::sdl {
namespace {

namespace fs = std::filesystem;

// These tests draw on a Screen in memory and check what leaves it: the UTF-8 text grid, the
// numbered PNG and text pair on disk, and the pixels rendered for the window. The helpers read
// results back independently of the code under test, the PNG through libpng. Each file test works
// in its own temporary directory, so numbering starts at 0 unless the test plants files first.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Leaves exactly one byte, "x", which a later read can use to tell that the file was not
// overwritten. The stream is a temporary, so the file is closed before the function returns.
void Touch(const fs::path& p) {
  std::ofstream(p) << "x";
}

// A newline at the very end adds no empty last line, so the count is the same with or without it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// RGB pixels of a PNG, or empty when it cannot be read.
std::vector<uint8_t> ReadPng(const fs::path& p, int& w, int& h) {
  // libpng's simplified API needs the structure zeroed and the version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, p.c_str())) return {};
  // Must follow the begin call, which fills in the file's own format. PNG_IMAGE_SIZE depends on
  // this choice, three bytes a pixel here.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return rgb;
}

// Packs a pixel as 0xRRGGBB. The index assumes rows of kScreenWidth pixels, so check the image's
// size first. With 640 across, pixel (10, 5) starts at byte (5 * 640 + 10) * 3 = 9630.
uint32_t RgbAt(const std::vector<uint8_t>& rgb, int x, int y) {
  const size_t i = static_cast<size_t>(y * kScreenWidth + x) * 3;
  return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

TEST(SnapshotText, TwentyFiveLinesOfEightyCharactersInUtf8) {
  Screen screen;
  screen.SetMode(ScreenMode::Text);
  // Locate counts rows and columns from 1, so this text is found at lines[11], offset 19.
  screen.Locate(12, 20);
  screen.Print("    G A M B I T R Y");
  screen.Locate(25, 1);
  screen.Print("caf\x82 \xc9\xcd\xbb");
  const std::vector<std::string> lines = Lines(SnapshotText(screen));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], std::string(80, ' '));
  EXPECT_EQ(lines[11].substr(19, 19), "    G A M B I T R Y");
  EXPECT_EQ(lines[11].size(), 80u);
  // é takes two bytes, the box characters three each.
  EXPECT_EQ(lines[24].substr(0, 15), "caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");
  // 80 characters, one extra byte for é and two extra for each of three box characters: 87 bytes.
  EXPECT_EQ(lines[24].size(), 80u + 1 + 3 * 2);
}

// Either file of a pair is enough to take its number. Number 3 being taken does not hide the gap
// at 2, and removing gamb0000.png frees 0 again because no gamb0000.txt exists.
TEST(NextSnapshotNumber, TheLowestNumberWithNeitherFile) {
  testing::TempDir dir;
  EXPECT_EQ(NextSnapshotNumber(dir.path()), 0);
  Touch(dir.path() / "gamb0000.png");
  EXPECT_EQ(NextSnapshotNumber(dir.path()), 1);
  Touch(dir.path() / "gamb0001.txt");
  EXPECT_EQ(NextSnapshotNumber(dir.path()), 2);
  Touch(dir.path() / "gamb0003.png");
  EXPECT_EQ(NextSnapshotNumber(dir.path()), 2);
  fs::remove(dir.path() / "gamb0000.png");
  EXPECT_EQ(NextSnapshotNumber(dir.path()), 0);
}

TEST(WriteSnapshot, GraphicsScreenGivesTheFramebufferAndTheTextGrid) {
  testing::TempDir dir;
  Screen screen;
  screen.SetMode(ScreenMode::Graphics);
  screen.SetPixel(10, 5, true);
  // The last pixel of the last row, to catch a picture cut short or shifted at its edge.
  screen.SetPixel(639, 199, true);
  screen.Locate(3, 70);
  screen.Print("Hi");
  std::string error;
  const fs::path txt = WriteSnapshot(screen, dir.path(), error);
  ASSERT_EQ(txt, dir.path() / "gamb0000.txt") << error;
  EXPECT_EQ(ReadFile(txt), SnapshotText(screen));
  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = ReadPng(dir.path() / "gamb0000.png", w, h);
  ASSERT_FALSE(rgb.empty());
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 200);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // An assertion, so a wrong picture stops at its first bad pixel instead of reporting up to
      // 128,000.
      ASSERT_EQ(RgbAt(rgb, x, y), screen.Pixel(x, y) ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  }
  // No temporary file left behind; the next one takes the next number.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  // The PNG and the text file. The iterator also lists names starting with a dot, so a leftover
  // ".part" file would be counted.
  EXPECT_EQ(files, 2);
  EXPECT_EQ(WriteSnapshot(screen, dir.path(), error), dir.path() / "gamb0001.txt");
}

// Links planted under the screenshot's names are never followed: a
// dangling link takes its number, a link as the temporary is replaced.
TEST(WriteSnapshot, NeverWritesThroughASymbolicLink) {
  testing::TempDir dir;
  testing::TempDir outside;
  // The target is never created. A check that follows links would call this name free and pick
  // number 0.
  fs::create_symlink(outside.path() / "png", dir.path() / "gamb0000.png");
  Touch(outside.path() / "part");
  fs::create_symlink(outside.path() / "part", dir.path() / ".gamb0001.txt.part");
  Screen screen;
  std::string error;
  EXPECT_EQ(WriteSnapshot(screen, dir.path(), error), dir.path() / "gamb0001.txt") << error;
  // Nothing may have been created through the dangling link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside.path() / "png")));
  EXPECT_EQ(ReadFile(outside.path() / "part"), "x");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "gamb0001.png"));
  EXPECT_FALSE(fs::is_symlink(dir.path() / "gamb0001.txt"));
  EXPECT_EQ(ReadFile(dir.path() / "gamb0001.txt"), SnapshotText(screen));
}

TEST(WriteSnapshot, UnwritableDirectoryGivesAnError) {
  testing::TempDir dir;
  Screen screen;
  std::string error;
  EXPECT_TRUE(WriteSnapshot(screen, dir.path() / "missing", error).empty());
  // Number 0 is still chosen when the directory does not exist, and the message names the file
  // that failed.
  EXPECT_NE(error.find("gamb0000.png"), std::string::npos) << error;
}

TEST(RenderScreen, TextCellsInTheirAttributeColours) {
  Screen screen;
  screen.SetMode(ScreenMode::Text);
  screen.SetColours(14, 1, 4);
  screen.Locate(2, 3);
  screen.Print("A");
  std::vector<uint32_t> px(kPixelCount);
  RenderScreen(screen, px, false);
  const auto& font = PcFont();
  int lit = 0;
  for (int gy = 0; gy < 8; ++gy) {
    for (int gx = 0; gx < 8; ++gx) {
      // A glyph is eight bytes, top row first, with the highest bit as the leftmost pixel.
      const bool on = font[static_cast<size_t>('A' * 8 + gy)] & (0x80 >> gx);
      lit += on;
      // Row 2, column 3 starts at pixel (16, 8). Colour 14 on 1 gives yellow on blue; the third
      // colour, 4, shows only in the margin.
      EXPECT_EQ(px[static_cast<size_t>((8 + gy) * kScreenWidth + 16 + gx)], on ? 0xFFFF55u : 0x0000AAu);
    }
  }
  // Guards against a blank glyph, which would pass the loop as plain background.
  EXPECT_GT(lit, 10);
  EXPECT_EQ(MarginColour(screen), 0xAA0000u);
}

TEST(RenderScreen, CursorOnlyWhenVisibleAndAsked) {
  Screen screen;
  screen.SetMode(ScreenMode::Text);
  screen.Locate(5, 10, 1);
  std::vector<uint32_t> with(kPixelCount), without(kPixelCount);
  RenderScreen(screen, with, true);
  RenderScreen(screen, without, false);
  // The bottom line of the cell at row 5, column 10: pixel (72, 39), index 39 * 640 + 72 = 25032.
  const size_t under = static_cast<size_t>((4 * 8 + 7) * kScreenWidth + 9 * 8);
  EXPECT_EQ(without[under], 0x000000u);
  EXPECT_EQ(with[under], 0xAAAAAAu);
  screen.Locate(5, 10, 0);
  // Reuses the buffer that holds the cursor, so the renderer must also paint over what was there.
  RenderScreen(screen, with, true);
  EXPECT_EQ(with[under], 0x000000u);

  screen.SetMode(ScreenMode::Graphics);
  // The same pixel as under, lit this time, so the cursor turns it black and its unlit neighbour
  // white.
  screen.SetPixel(9 * 8, 4 * 8 + 7, true);
  screen.Locate(5, 10, 1);
  RenderScreen(screen, with, true);
  EXPECT_EQ(with[under], 0x000000u);  // inverted
  EXPECT_EQ(with[under + 1], 0xFFFFFFu);
  EXPECT_EQ(MarginColour(screen), 0u);
}

}  // namespace
}  // namespace gambitry::sdl
