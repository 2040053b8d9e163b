// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/screen.h"

namespace gambitry::sdl {

// Fits the 640 x 200 screen to a window and converts points both ways. ChooseScale picks
// whole-number factors for the opening size, FitScreen keeps their proportions in a window of
// another size and centres the result, and the conversions work within that rectangle. Products
// are taken in long before dividing.
Scale ChooseScale(int usable_w, int usable_h) {
  constexpr double kFourThree = 4.0 / 3.0;
  Scale best{0, 0};
  long best_area = 0;
  double best_gap = 0;
  for (int across = 1; across * kScreenWidth <= usable_w; ++across) {
    for (int down = 1; down * kScreenHeight <= usable_h; ++down) {
      const long w = long{across} * kScreenWidth, h = long{down} * kScreenHeight;
      const double shape = static_cast<double>(w) / static_cast<double>(h);
      // Factors 1 and 1 give 3.2 and are refused; 1 and 2 give 1.6 and pass.
      if (shape < 1.2 || shape > 1.7) continue;
      const long area = w * h;
      const double gap = std::abs(shape - kFourThree);
      // The largest area wins, and the shape nearer 4:3 settles a tie. A usable 1280 x 992 gives
      // {2, 4}, which is 1280 x 800.
      if (area > best_area || (area == best_area && gap < best_gap)) {
        best = {across, down};
        best_area = area;
        best_gap = gap;
      }
    }
  }
  if (best_area > 0) return best;
  if (usable_w >= kScreenWidth && usable_h >= 2 * kScreenHeight) return {1, 2};
  return {1, 1};
}

Rect FitScreen(int w, int h, Scale scale) {
  const long shape_w = long{scale.across} * kScreenWidth;
  const long shape_h = long{scale.down} * kScreenHeight;
  // A zero or negative size counts as one pixel.
  w = std::max(w, 1);
  h = std::max(h, 1);
  Rect r;
  // Compares w / h with shape_w / shape_h by cross-multiplying, so nothing is rounded. A 1000 x
  // 400 window at scale {1, 2} takes this branch: r is 640 x 400 with x at 180.
  if (long{w} * shape_h >= long{h} * shape_w) {
    // Wider than the shape: full height, margins left and right.
    r.h = h;
    r.w = static_cast<int>(std::max<long>(1, (long{h} * shape_w + shape_h / 2) / shape_h));
  } else {
    r.w = w;
    r.h = static_cast<int>(std::max<long>(1, (long{w} * shape_h + shape_w / 2) / shape_w));
  }
  r.w = std::min(r.w, w);
  r.h = std::min(r.h, h);
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

namespace {

int ToScreen(int window, int origin, int extent, int pixels) {
  // A point in the margin goes to the nearest edge pixel.
  const long offset = long{window} - origin;
  if (offset < 0 || extent <= 0) return 0;
  return static_cast<int>(std::min<long>(pixels - 1, offset * pixels / extent));
}

int ToWindow(int screen, int origin, int extent, int pixels) {
  // The window offsets o with floor(o * pixels / extent) == screen run from
  // ceil(screen * extent / pixels) to ceil((screen + 1) * extent / pixels) - 1.
  const long lo = (long{screen} * extent + pixels - 1) / pixels;
  const long hi = ((long{screen} + 1) * extent + pixels - 1) / pixels - 1;
  // A window smaller than the screen has no offset for some pixels: the
  // nearest one below.
  const long at = hi >= lo ? (lo + hi) / 2 : long{screen} * extent / pixels;
  // Taking the middle of the range lets ToScreen give the same pixel back: with extent 1280 and
  // 640 pixels, pixel 3 covers offsets 6 to 7, and 6 is returned.
  return origin + static_cast<int>(std::clamp<long>(at, 0, std::max(extent - 1, 0)));
}

}  // namespace

ScreenPoint WindowToScreen(const Rect& r, int wx, int wy) {
  return {ToScreen(wx, r.x, r.w, kScreenWidth), ToScreen(wy, r.y, r.h, kScreenHeight)};
}

ScreenPoint ScreenToWindow(const Rect& r, int x, int y) {
  x = std::clamp(x, 0, kScreenWidth - 1);
  y = std::clamp(y, 0, kScreenHeight - 1);
  return {ToWindow(x, r.x, r.w, kScreenWidth), ToWindow(y, r.y, r.h, kScreenHeight)};
}

}  // namespace gambitry::sdl
