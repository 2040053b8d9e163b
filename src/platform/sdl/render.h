// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as the monitor shows it: 640 x 200 pixels of 0xRRGGBB. Pure,
// shared by the window and the F12 picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/screen.h"

namespace gambitry::sdl {

inline constexpr int kPixelCount = kScreenWidth * kScreenHeight;

// The sixteen colours of the colour adapter's text mode, 0xRRGGBB.
inline constexpr std::array<uint32_t, 16> kCgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Fills out (kPixelCount entries, row after row). Graphics mode: the
// framebuffer, white where a bit is set, else black. Text mode: every cell's
// glyph in the colours of its attribute (low four bits the foreground, the
// next three the background; the blink bit is not shown). with_cursor adds
// the text cursor when it is visible: an underline on the cell's two bottom
// rows, in the cell's foreground colour (graphics mode: inverted pixels).
void RenderScreen(const Screen& screen, std::span<uint32_t> out, bool with_cursor);

// The colour around the screen when the window is larger: the border colour
// in text mode, black in graphics mode.
uint32_t MarginColour(const Screen& screen);

}  // namespace gambitry::sdl
