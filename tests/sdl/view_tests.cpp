// SPDX-License-Identifier: GPL-3.0-or-later
// Window geometry: the default scale, the fitted screen rectangle after a
// resize, and the mapping of window positions to screen pixels.
#include <gtest/gtest.h>

#include "platform/sdl/view.h"

namespace gambitry::sdl {
namespace {

TEST(ChooseScale, PicksTheLargestWindowOfAboutFourByThreeThatFits) {
  struct Case {
    int w, h;
    Scale want;
  };
  const Case cases[] = {
      {1280, 992, {2, 4}},                       // 1280 x 800
      {1280, 1024, {2, 5}},                      // 1280 x 1000, nearer 4:3 and larger
      {1920, 1048, {2, 5}},                      // three across would be too wide for any height that fits
      {2560, 1400, {3, 7}},                      // 1920 x 1400
      {800, 600, {1, 2}},                        // 640 x 400
      {640, 400, {1, 2}},   {640, 300, {1, 1}},  // too small for any 4:3 window
      {100, 100, {1, 1}},
  };
  for (const Case& c : cases) {
    const Scale got = ChooseScale(c.w, c.h);
    EXPECT_EQ(got.across, c.want.across) << c.w << "x" << c.h;
    EXPECT_EQ(got.down, c.want.down) << c.w << "x" << c.h;
  }
}

TEST(FitScreen, KeepsTheShapeAndCentresTheMargin) {
  struct Case {
    int w, h;
    Scale scale;
    Rect want;
  };
  const Case cases[] = {
      {1280, 800, {2, 4}, {0, 0, 1280, 800}},  // the window as opened: no margin
      {1280, 1000, {2, 5}, {0, 0, 1280, 1000}},
      {1600, 800, {2, 4}, {160, 0, 1280, 800}},   // wider: margins left and right
      {1280, 1000, {2, 4}, {0, 100, 1280, 800}},  // taller: margins above and below
      {641, 400, {1, 2}, {0, 0, 640, 400}},       // one spare column
      {320, 100, {2, 4}, {80, 0, 160, 100}},
      {0, 0, {2, 4}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitScreen(c.w, c.h, c.scale), c.want) << c.w << "x" << c.h;
  }
}

TEST(WindowToScreen, MapsAndClampsToTheScreen) {
  const Rect r{160, 0, 1280, 800};
  struct Case {
    int wx, wy;
    ScreenPoint want;
  };
  const Case cases[] = {
      {160, 0, {0, 0}},        {161, 3, {0, 0}},        {162, 4, {1, 1}},
      {1439, 799, {639, 199}}, {800, 400, {320, 100}},  {0, 0, {0, 0}},
      {100, -5, {0, 0}},       {1500, 900, {639, 199}}, {-1000, 2000, {0, 199}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowToScreen(r, c.wx, c.wy), c.want) << c.wx << "," << c.wy;
  }
}

// A warp to a screen pixel must come back as the same pixel, also at
// fractional scales after a resize and below one window pixel per screen
// pixel.
TEST(ScreenToWindow, EveryPixelMapsBackToItself) {
  const Rect rects[] = {{0, 0, 1280, 800}, {37, 11, 1001, 517}, {0, 0, 640, 200}, {5, 7, 1923, 1201}};
  for (const Rect& r : rects) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 640; ++x) {
        const ScreenPoint w = ScreenToWindow(r, x, y);
        ASSERT_EQ(WindowToScreen(r, w.x, w.y), (ScreenPoint{x, y}))
            << "rect " << r.w << "x" << r.h << " pixel " << x << "," << y;
      }
    }
  }
  // Smaller than the screen: the warp lands on a nearby pixel, inside.
  const Rect small{0, 0, 320, 100};
  const ScreenPoint w = ScreenToWindow(small, 639, 199);
  EXPECT_LT(w.x, 320);
  EXPECT_LT(w.y, 100);
  EXPECT_EQ(ScreenToWindow(small, 900, -4), ScreenToWindow(small, 639, 0));
}

}  // namespace
}  // namespace gambitry::sdl
