// SPDX-License-Identifier: GPL-3.0-or-later
// Where the 640 x 200 screen sits in the window, and how window pixels map
// back to screen pixels. Pure arithmetic, no SDL.
#pragma once

namespace gambitry::sdl {

struct Scale {
  int across = 1;
  int down = 2;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The largest whole factors (across, down) whose window fits in
// usable_w x usable_h and whose shape is about that of a 4:3 monitor
// (width / height between 1.2 and 1.7, the nearer to 4:3 on a tie of
// area). Falls back to 1 x 2, then 1 x 1 on a tiny display.
Scale ChooseScale(int usable_w, int usable_h);

// The largest rectangle with the shape (640 * across) : (200 * down) that
// fits centred in a w x h window; the rest is margin.
Rect FitScreen(int w, int h, Scale scale);

// A window position to a screen pixel, clamped to 0..639, 0..199.
ScreenPoint WindowToScreen(const Rect& screen_rect, int wx, int wy);
// The window position of the centre of screen pixel (x, y); maps back to
// the same pixel.
ScreenPoint ScreenToWindow(const Rect& screen_rect, int x, int y);

}  // namespace gambitry::sdl
