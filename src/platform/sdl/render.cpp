// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/render.h"

namespace gambitry::sdl {

namespace {

// Turns a Screen into pixels: RenderScreen picks the graphics or the text path by mode and then
// lays the cursor over the result. The cursor must come last, because in graphics mode it inverts
// pixels already drawn. The helpers index out with no bounds check of their own and rely on
// RenderScreen's size test.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

void RenderGraphics(const Screen& screen, std::span<uint32_t> out) {
  const auto& bits = screen.Bits();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int xb = 0; xb < kBytesPerRow; ++xb) {
      const uint8_t b = bits[static_cast<size_t>(y * kBytesPerRow + xb)];
      uint32_t* p = &out[static_cast<size_t>(y * kScreenWidth + xb * 8)];
      // The top bit is the leftmost pixel: 0x81 whitens the first and the last of the eight.
      for (int i = 0; i < 8; ++i) p[i] = (b & (0x80 >> i)) ? kWhite : kBlack;
    }
  }
}

void RenderText(const Screen& screen, std::span<uint32_t> out) {
  const auto& font = PcFont();
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextColumns; ++col) {
      const uint8_t ch = screen.CharAt(row, col);
      const uint8_t attr = screen.AttributeAt(row, col);
      const uint32_t fg = kCgaPalette[attr & 0x0F];
      // Attribute 0x1E gives foreground 14 (0xFFFF55) on background 1 (0x0000AA).
      const uint32_t bg = kCgaPalette[(attr >> 4) & 0x07];
      for (int gy = 0; gy < 8; ++gy) {
        const uint8_t line = font[static_cast<size_t>(ch * 8 + gy)];
        // Rows and columns count from 1: cell (2, 3) with gy 5 starts at pixel row 13, column 16.
        uint32_t* p = &out[static_cast<size_t>(((row - 1) * 8 + gy) * kScreenWidth + (col - 1) * 8)];
        for (int gx = 0; gx < 8; ++gx) p[gx] = (line & (0x80 >> gx)) ? fg : bg;
      }
    }
  }
}

void RenderCursor(const Screen& screen, std::span<uint32_t> out) {
  const int row = screen.CursorRow(), col = screen.CursorColumn();
  // A cursor outside the grid is not drawn; its offset could fall outside out.
  if (row < 1 || row > kTextRows || col < 1 || col > kTextColumns) return;
  const bool text = screen.Mode() == ScreenMode::Text;
  const uint32_t colour = kCgaPalette[screen.AttributeAt(row, col) & 0x0F];
  for (int gy = 6; gy < 8; ++gy) {
    uint32_t* p = &out[static_cast<size_t>(((row - 1) * 8 + gy) * kScreenWidth + (col - 1) * 8)];
    for (int gx = 0; gx < 8; ++gx) p[gx] = text ? colour : (p[gx] ^ kWhite);
  }
}

}  // namespace

void RenderScreen(const Screen& screen, std::span<uint32_t> out, bool with_cursor) {
  // Too small a buffer is left untouched.
  if (out.size() < static_cast<size_t>(kPixelCount)) return;
  if (screen.Mode() == ScreenMode::Graphics) {
    RenderGraphics(screen, out);
  } else {
    RenderText(screen, out);
  }
  if (with_cursor && screen.CursorVisible()) RenderCursor(screen, out);
}

uint32_t MarginColour(const Screen& screen) {
  return screen.Mode() == ScreenMode::Text ? kCgaPalette[screen.Border() & 0x0F] : kBlack;
}

}  // namespace gambitry::sdl
