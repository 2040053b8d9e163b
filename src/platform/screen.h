// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC display, pure data: a 640 x 200 one-bit framebuffer with
// an 80 x 25 text grid over it (kept in graphics mode too, so the character
// at a cell can be read back), and the 80 x 25 colour text mode. In text
// mode the framebuffer is unused: a backend draws the grid with the
// attributes and PcFont().
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "charset/pc_charset.h"

namespace gambitry {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 200;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kBytesPerRow = kScreenWidth / 8;
// A whole-screen ImageBlock: 4-byte head and 200 rows of 80 bytes, stored in
// 4045 four-byte elements.
inline constexpr int kScreenCopyElements = 4045;
inline constexpr int kScreenCopyBytes = kScreenCopyElements * 4;

// Error number of a refused put (Illegal function call).
inline constexpr int kErrIllegalFunction = 5;

enum class ScreenMode { Text, Graphics };

class Screen {
 public:
  Screen();

  // Switching modes clears the screen and the text grid, homes the cursor,
  // and forgets the board view.
  void SetMode(ScreenMode mode);
  ScreenMode Mode() const { return mode_; }

  // Clears the board view when one is set (pixels and the text cells wholly
  // inside it), else the whole screen and grid; homes the cursor.
  void Clear();
  // Board view, both corners inclusive, absolute coordinates.
  void SetView(int x1, int y1, int x2, int y2);
  void ClearViewSetting();
  bool HasView() const { return has_view_; }

  // Text-mode colours (CGA numbers 0..15).
  void SetColours(int foreground, int background, int border);
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }
  int Border() const { return border_; }
  // The attribute byte text is written with in text mode: blink (foreground
  // 16..31), background 0..7, foreground 0..15.
  uint8_t FillAttribute() const;

  // Cursor, rows and columns from 1. visible: -1 keeps the setting.
  void Locate(int row, int column, int visible = -1);
  bool CursorVisible() const { return cursor_visible_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return col_; }
  // True after a character went into column 80: the next one goes to the
  // start of the next row.
  bool WrapPending() const { return pending_wrap_; }

  // Writes PC character codes at the cursor (every code is a glyph; none is
  // a control); a write past column 80 wraps
  // (the wrap is deferred until the next character, so a text ending in
  // column 80 followed by a line end advances one row only). In graphics
  // mode each character's 8 x 8 glyph replaces the cell's pixels.
  void Print(std::string_view text);
  // Line end: column 1 of the next row; from row 24 or 25 the text area
  // (rows 1..24) scrolls up one row, whole width, pixels included.
  void NewLine();
  // Line end inside the text rectangle of columns left..right: column left
  // of the next row; from row 24 or 25 only rows 1..24 of those columns
  // scroll up one row (pixels included), the rest of the screen stays.
  void NewLineWithin(int left, int right);
  // Moves to column n with blanks (nothing when already at or past it).
  void TabTo(int column);

  // Character code and attribute at a text cell (row, column from 1).
  uint8_t CharAt(int row, int column) const;
  uint8_t AttributeAt(int row, int column) const;
  // The text of one row, PC codes, 80 characters.
  std::string RowText(int row) const;

  // Scrolls rows top..bottom, columns left..right (inclusive, from 1) by n
  // rows; n at least the height clears the rectangle. In graphics mode the
  // pixels of those cells move along with the grid. attribute fills in text
  // mode (graphics mode fills with blank pixels). n <= 0 does nothing.
  void ScrollText(int top, int left, int bottom, int right, int rows, bool up, uint8_t attribute);

  // Exclusive-or put of an ImageBlock (width in bits, height, rows MSB
  // first, each row on a byte boundary) at (x, y). Returns 0, or 5 when the
  // rectangle does not lie wholly inside the view (or the screen when no
  // view is set), or the block is shorter than its head says, or it has no
  // pixels; nothing is drawn then.
  int PutXor(int x, int y, std::span<const uint8_t> block);
  // Copies (0,0)-(639,199) into a whole-screen ImageBlock (4 + 16000 bytes).
  void Capture(std::span<uint8_t> out) const;

  // Puts back everything a copy held (mode, pixels, text, colours, cursor,
  // view), as a redraw.
  void RestoreFrom(const Screen& saved);
  // Puts back only the text grid and the cursor of a copy; the pixels stay.
  void RestoreTextFrom(const Screen& saved);

  bool Pixel(int x, int y) const;
  void SetPixel(int x, int y, bool on);
  const std::array<uint8_t, kBytesPerRow * kScreenHeight>& Bits() const { return bits_; }

  // Bumped by every change that alters what is shown, so a backend can
  // present only when needed.
  uint64_t Generation() const { return generation_; }

 private:
  void Touch() { ++generation_; }
  void PutChar(uint8_t ch);
  // True when the cell's pixels changed.
  bool DrawGlyph(int row, int column, uint8_t ch);
  void SetPixelQuiet(int x, int y, bool on);
  void ScrollTextArea();

  ScreenMode mode_ = ScreenMode::Text;
  std::array<uint8_t, kBytesPerRow * kScreenHeight> bits_{};
  std::array<uint8_t, kTextRows * kTextColumns> chars_{};
  std::array<uint8_t, kTextRows * kTextColumns> attrs_{};
  bool has_view_ = false;
  int vx1_ = 0, vy1_ = 0, vx2_ = kScreenWidth - 1, vy2_ = kScreenHeight - 1;
  int fg_ = 7, bg_ = 0, border_ = 0;
  int row_ = 1, col_ = 1;
  bool pending_wrap_ = false;
  bool cursor_visible_ = false;
  uint64_t generation_ = 0;
};

// The 8 x 8 PC font (256 glyphs, 8 bytes each, top row first, MSB left),
// converted at build time from the console font package.
const std::array<uint8_t, 256 * 8>& PcFont();

}  // namespace gambitry
