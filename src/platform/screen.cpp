// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

namespace gambitry {

namespace {

// Keeps three parallel pictures of the display: a one-bit framebuffer, a grid of character codes
// and a grid of attributes. Printed text goes through PutChar, which updates the grids and, in
// graphics mode, also draws the glyph into the framebuffer; scrolling moves the same three
// together. The view limits Clear and PutXor but not text output. Changes to what is shown end in
// Touch, which raises the generation counter that tells a backend to redraw.
constexpr uint8_t kBlank = ' ';

int CellIndex(int row, int column) {
  // Rows and columns count from 1, the arrays from 0: (1, 1) is 0 and (25, 80) is 24 * 80 + 79 =
  // 1999. There is no range check, so callers clamp or test first.
  return (row - 1) * kTextColumns + (column - 1);
}

uint16_t ReadLe16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

Screen::Screen() {
  chars_.fill(kBlank);
  // Attribute 7 is what FillAttribute gives for the initial colours, foreground 7 on background 0.
  attrs_.fill(7);
}

uint8_t Screen::FillAttribute() const {
  // Foreground bit 4 moves to bit 7 (blink) and the low three background bits to bits 4..6.
  // Foreground 20 on background 1 gives 0x80 | 0x10 | 0x04 = 0x94.
  return static_cast<uint8_t>(((fg_ & 0x10) << 3) | ((bg_ & 0x07) << 4) | (fg_ & 0x0F));
}

void Screen::SetMode(ScreenMode mode) {
  // The mode and the view flag must be set before Clear, which picks its fill attribute from the
  // one and its area from the other.
  mode_ = mode;
  has_view_ = false;
  vx1_ = 0;
  vy1_ = 0;
  vx2_ = kScreenWidth - 1;
  vy2_ = kScreenHeight - 1;
  Clear();  // with no view: the whole screen and grid
}

void Screen::Clear() {
  if (has_view_) {
    for (int y = vy1_; y <= vy2_; ++y) {
      for (int x = vx1_; x <= vx2_; ++x) SetPixelQuiet(x, y, false);
    }
    // Text cells wholly inside the view lose their characters.
    for (int r = 1; r <= kTextRows; ++r) {
      for (int c = 1; c <= kTextColumns; ++c) {
        const int x0 = (c - 1) * 8, y0 = (r - 1) * 8;
        // A cell only partly inside the view keeps its character code, though its pixels inside
        // the view are cleared. With the view starting at x = 4, column 1 (pixels 0..7) is kept
        // and column 2 (8..15) can be blanked.
        if (x0 >= vx1_ && x0 + 7 <= vx2_ && y0 >= vy1_ && y0 + 7 <= vy2_) {
          chars_[CellIndex(r, c)] = kBlank;
        }
      }
    }
  } else {
    bits_.fill(0);
    chars_.fill(kBlank);
    attrs_.fill(mode_ == ScreenMode::Text ? FillAttribute() : uint8_t{7});
  }
  row_ = 1;
  col_ = 1;
  pending_wrap_ = false;
  Touch();
}

void Screen::SetView(int x1, int y1, int x2, int y2) {
  // Corners may come in either order; sorting and clamping leave x1 <= x2 and y1 <= y2 on the
  // screen, which lets Clear write pixels unchecked.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  vx1_ = std::clamp(x1, 0, kScreenWidth - 1);
  vx2_ = std::clamp(x2, 0, kScreenWidth - 1);
  vy1_ = std::clamp(y1, 0, kScreenHeight - 1);
  vy2_ = std::clamp(y2, 0, kScreenHeight - 1);
  has_view_ = true;
}

void Screen::ClearViewSetting() {
  has_view_ = false;
  vx1_ = 0;
  vy1_ = 0;
  vx2_ = kScreenWidth - 1;
  vy2_ = kScreenHeight - 1;
}

void Screen::SetColours(int foreground, int background, int border) {
  // The foreground keeps five bits because bit 4 means blink. Cells already written keep their
  // attributes; new colours apply to later text and fills.
  const int fg = foreground & 0x1F, bg = background & 0x0F, bd = border & 0x0F;
  if (fg == fg_ && bg == bg_ && bd == border_) return;
  fg_ = fg;
  bg_ = bg;
  border_ = bd;
  Touch();  // the border shows at once
}

void Screen::Locate(int row, int column, int visible) {
  row_ = std::clamp(row, 1, kTextRows);
  col_ = std::clamp(column, 1, kTextColumns);
  pending_wrap_ = false;
  if (visible >= 0) {
    const bool v = visible != 0;
    if (v != cursor_visible_) {
      cursor_visible_ = v;
      Touch();
    }
  }
  if (cursor_visible_) Touch();  // the visible cursor moved
}

void Screen::Print(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

void Screen::PutChar(uint8_t ch) {
  // A character in column 80 leaves the cursor there with the wrap pending, and the row advances
  // only when another character arrives. NewLine, Locate and Clear cancel the pending wrap, which
  // avoids a second row advance.
  if (pending_wrap_) {
    pending_wrap_ = false;
    NewLine();
  }
  const int i = CellIndex(row_, col_);
  const uint8_t attr = mode_ == ScreenMode::Text ? FillAttribute() : uint8_t{7};
  bool changed = chars_[i] != ch || attrs_[i] != attr;
  chars_[i] = ch;
  attrs_[i] = attr;
  // DrawGlyph stands first in the or; the other way round, a changed code or attribute would skip
  // the drawing.
  if (mode_ == ScreenMode::Graphics) changed = DrawGlyph(row_, col_, ch) || changed;
  if (changed || cursor_visible_) Touch();
  if (col_ == kTextColumns) {
    pending_wrap_ = true;
  } else {
    ++col_;
  }
}

bool Screen::DrawGlyph(int row, int column, uint8_t ch) {
  const auto& font = PcFont();
  bool changed = false;
  for (int i = 0; i < 8; ++i) {
    // A cell is 8 pixels wide, so it covers exactly one byte in each of its 8 pixel rows, and
    // column - 1 is the byte offset.
    uint8_t& byte = bits_[static_cast<size_t>(((row - 1) * 8 + i) * kBytesPerRow + (column - 1))];
    const uint8_t glyph_row = font[static_cast<size_t>(ch) * 8 + static_cast<size_t>(i)];
    if (byte != glyph_row) {
      byte = glyph_row;
      changed = true;
    }
  }
  return changed;
}

void Screen::NewLine() {
  pending_wrap_ = false;
  col_ = 1;
  // Row 24 scrolls and stays at 24; from row 25 the cursor moves back up to 24.
  if (row_ >= kTextRows - 1) {
    // The text area is rows 1..24; row 25 stays put.
    ScrollTextArea();
    row_ = kTextRows - 1;
  } else {
    ++row_;
  }
  if (cursor_visible_) Touch();
}

void Screen::NewLineWithin(int left, int right) {
  pending_wrap_ = false;
  // Clamped here because the cursor column is set from it; right is clamped inside ScrollText.
  left = std::clamp(left, 1, kTextColumns);
  if (row_ >= kTextRows - 1) {
    ScrollText(1, left, kTextRows - 1, right, 1, true,
               mode_ == ScreenMode::Text ? FillAttribute() : uint8_t{7});
    row_ = kTextRows - 1;
  } else {
    ++row_;
  }
  col_ = left;
  if (cursor_visible_) Touch();
}

void Screen::ScrollTextArea() {
  ScrollText(1, 1, kTextRows - 1, kTextColumns, 1, true,
             mode_ == ScreenMode::Text ? FillAttribute() : uint8_t{7});
}

void Screen::TabTo(int column) {
  column = std::min(column, kTextColumns);
  // With a wrap pending, column 80 is already filled, so the line is past any target. Otherwise
  // blanks stop just before the target column, which is left for the next character.
  if (pending_wrap_) return;
  while (col_ < column && !pending_wrap_) PutChar(kBlank);
}

uint8_t Screen::CharAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
  return chars_[CellIndex(row, column)];
}

uint8_t Screen::AttributeAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return 0;
  return attrs_[CellIndex(row, column)];
}

std::string Screen::RowText(int row) const {
  if (row < 1 || row > kTextRows) return std::string(kTextColumns, ' ');
  return std::string(reinterpret_cast<const char*>(&chars_[CellIndex(row, 1)]), kTextColumns);
}

void Screen::ScrollText(int top, int left, int bottom, int right, int rows, bool up, uint8_t attribute) {
  top = std::clamp(top, 1, kTextRows);
  bottom = std::clamp(bottom, 1, kTextRows);
  left = std::clamp(left, 1, kTextColumns);
  right = std::clamp(right, 1, kTextColumns);
  if (top > bottom || left > right || rows <= 0) return;
  const int height = bottom - top + 1;
  // Capping at the height makes an oversized scroll a plain clear: the copy loop doesn't run and
  // the clear loop covers the whole rectangle.
  const int n = std::min(rows, height);
  const bool graphics = mode_ == ScreenMode::Graphics;
  const uint8_t fill_attr = graphics ? uint8_t{7} : attribute;
  const int width = right - left + 1;
  auto copy_row = [&](int to, int from) {
    std::memcpy(&chars_[CellIndex(to, left)], &chars_[CellIndex(from, left)], static_cast<size_t>(width));
    std::memcpy(&attrs_[CellIndex(to, left)], &attrs_[CellIndex(from, left)], static_cast<size_t>(width));
    if (graphics) {
      for (int i = 0; i < 8; ++i) {
        std::memcpy(&bits_[static_cast<size_t>(((to - 1) * 8 + i) * kBytesPerRow + (left - 1))],
                    &bits_[static_cast<size_t>(((from - 1) * 8 + i) * kBytesPerRow + (left - 1))],
                    static_cast<size_t>(width));
      }
    }
  };
  auto clear_row = [&](int r) {
    std::memset(&chars_[CellIndex(r, left)], kBlank, static_cast<size_t>(width));
    std::memset(&attrs_[CellIndex(r, left)], fill_attr, static_cast<size_t>(width));
    if (graphics) {
      for (int i = 0; i < 8; ++i) {
        std::memset(&bits_[static_cast<size_t>(((r - 1) * 8 + i) * kBytesPerRow + (left - 1))], 0,
                    static_cast<size_t>(width));
      }
    }
  };
  if (up) {
    // Copying runs in the direction of the scroll, so each source row is read before it is
    // overwritten. Rows 1..24 up by 1 copy 2..24 onto 1..23, then clear 24.
    for (int r = top; r + n <= bottom; ++r) copy_row(r, r + n);
    for (int r = bottom - n + 1; r <= bottom; ++r) clear_row(r);
  } else {
    for (int r = bottom; r - n >= top; --r) copy_row(r, r - n);
    for (int r = top; r < top + n; ++r) clear_row(r);
  }
  Touch();
}

int Screen::PutXor(int x, int y, std::span<const uint8_t> block) {
  if (block.size() < 4) return kErrIllegalFunction;
  const int width = ReadLe16(block, 0);
  const int height = ReadLe16(block, 2);
  if (width == 0 || height == 0) return kErrIllegalFunction;
  // Rows are padded to whole bytes: a block 10 wide and 3 high needs 4 + 2 * 3 = 10 bytes.
  const size_t row_bytes = static_cast<size_t>((width + 7) / 8);
  if (block.size() < 4 + row_bytes * static_cast<size_t>(height)) return kErrIllegalFunction;
  if (x < 0 || y < 0) return kErrIllegalFunction;
  // With no view set the bounds hold the whole screen, so one test serves both cases. It runs
  // before any drawing, so a refused put changes nothing.
  if (x < vx1_ || y < vy1_ || x + width - 1 > vx2_ || y + height - 1 > vy2_) return kErrIllegalFunction;
  bool changed = false;
  for (int r = 0; r < height; ++r) {
    const uint8_t* src = &block[4 + row_bytes * static_cast<size_t>(r)];
    for (int c = 0; c < width; ++c) {
      if (src[c / 8] & (0x80 >> (c % 8))) {
        const int px = x + c;
        // Source and target bits are placed separately, so x needn't be a multiple of 8: x = 5, c
        // = 4 reads mask 0x08 of source byte 0 and flips pixel 9, mask 0x40 of byte 1. Putting the
        // same block again restores the pixels.
        bits_[static_cast<size_t>((y + r) * kBytesPerRow + px / 8)] ^= static_cast<uint8_t>(0x80 >> (px % 8));
        changed = true;
      }
    }
  }
  if (changed) Touch();
  return 0;
}

void Screen::Capture(std::span<uint8_t> out) const {
  const size_t needed = 4 + bits_.size();
  if (out.size() < needed) return;
  // The head has the low-byte-first layout PutXor reads: 640 is stored as 0x80, 0x02. A buffer
  // under 16004 bytes is left untouched.
  out[0] = static_cast<uint8_t>(kScreenWidth & 0xFF);
  out[1] = static_cast<uint8_t>(kScreenWidth >> 8);
  out[2] = static_cast<uint8_t>(kScreenHeight & 0xFF);
  out[3] = static_cast<uint8_t>(kScreenHeight >> 8);
  std::memcpy(&out[4], bits_.data(), bits_.size());
}

bool Screen::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return false;
  return (bits_[static_cast<size_t>(y * kBytesPerRow + x / 8)] & (0x80 >> (x % 8))) != 0;
}

void Screen::SetPixel(int x, int y, bool on) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  if (Pixel(x, y) == on) return;
  SetPixelQuiet(x, y, on);
  Touch();
}

// Neither checks the range nor raises the generation; the caller does both, so Clear can set many
// pixels and call Touch once.
void Screen::SetPixelQuiet(int x, int y, bool on) {
  uint8_t& byte = bits_[static_cast<size_t>(y * kBytesPerRow + x / 8)];
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  if (on) {
    byte = static_cast<uint8_t>(byte | mask);
  } else {
    byte = static_cast<uint8_t>(byte & ~mask);
  }
}

}  // namespace gambitry
