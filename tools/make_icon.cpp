// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's icon from our own knight picture.
//   make_icon PICTURE.txt SIZE OUTPUT.png
//
// The picture is a piece drawing of assets/pictures ('#' set, '.' clear,
// ';' comment lines). The icon is a SIZE x SIZE RGBA PNG: a light square
// with a dark edge and the piece on it in black, its pixels made 2.4 times
// taller than wide as the program's screen shows them, edges smoothed by
// sampling each icon pixel 8 x 8 times.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A 640 x 200 screen shown at 4:3: a pixel is 2.4 times taller than wide.
constexpr double kPixelAspect = 2.4;
constexpr int kSamples = 8;

using Rgba = std::array<double, 4>;
constexpr Rgba kClear = {0, 0, 0, 0};
constexpr Rgba kTile = {0.95, 0.94, 0.90, 1};
constexpr Rgba kEdge = {0.20, 0.20, 0.20, 1};
constexpr Rgba kPiece = {0, 0, 0, 1};

bool Fail(const std::string& what) {
  std::fprintf(stderr, "make_icon: %s\n", what.c_str());
  return false;
}

bool ReadPicture(const char* path, std::vector<std::string>& rows) {
  std::ifstream in(path);
  if (!in) return Fail(std::string("cannot read ") + path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    rows.push_back(line);
  }
  return !rows.empty() || Fail(std::string("no picture in ") + path);
}

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
};

Box SetPixels(const std::vector<std::string>& rows) {
  Box b{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows[static_cast<size_t>(y)].size()); ++x) {
      if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] != '#') continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

// Inside a square of side s with rounded corners of radius r, inset by d.
bool InRoundedSquare(double u, double v, double s, double r, double d) {
  const double lo = d + r, hi = s - d - r;
  const double cu = std::clamp(u, lo, hi), cv = std::clamp(v, lo, hi);
  return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= r * r && u >= d && v >= d && u <= s - d && v <= s - d;
}

bool WritePng(const char* path, int size, const std::vector<unsigned char>& rgba) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return Fail(std::string("cannot write ") + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return Fail(std::string("cannot write ") + path);
  }
  png_init_io(png, f);
  const auto side = static_cast<png_uint_32>(size);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    png_write_row(png, &rgba[static_cast<size_t>(y) * static_cast<size_t>(size) * 4]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 || Fail(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_icon PICTURE.txt SIZE OUTPUT.png\n");
    return 2;
  }
  std::vector<std::string> rows;
  if (!ReadPicture(argv[1], rows)) return 1;
  // A size with anything after its digits is no size (atoi would take "64x").
  char* end = nullptr;
  const long parsed = std::strtol(argv[2], &end, 10);
  const int size = end == argv[2] || *end != '\0' ? 0 : static_cast<int>(std::clamp(parsed, 0L, 100000L));
  if (size < 16 || size > 1024) {
    Fail("SIZE must be 16 to 1024");
    return 2;
  }
  const Box box = SetPixels(rows);
  if (box.right < 0) {
    Fail(std::string("nothing drawn in ") + argv[1]);
    return 1;
  }

  const double s = size;
  const double edge = std::max(1.0, s / 32);
  const double inset = s / 16;
  const double radius = s / 8;
  // The piece fills 70 % of the icon's height, centred.
  const double piece_w = box.right - box.left + 1;
  const double piece_h = (box.bottom - box.top + 1) * kPixelAspect;
  const double scale = std::min(0.70 * s / piece_h, 0.70 * s / piece_w);
  const double origin_u = (s - piece_w * scale) / 2;
  const double origin_v = (s - piece_h * scale) / 2;

  std::vector<unsigned char> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgba sum = kClear;  // alpha-weighted colour, then alpha
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          const double u = px + (i + 0.5) / kSamples;
          const double v = py + (j + 0.5) / kSamples;
          Rgba c = kClear;
          if (InRoundedSquare(u, v, s, radius, inset)) {
            c = InRoundedSquare(u, v, s, std::max(0.0, radius - edge), inset + edge) ? kTile : kEdge;
            const double x = std::floor((u - origin_u) / scale) + box.left;
            const double y = std::floor((v - origin_v) / (scale * kPixelAspect)) + box.top;
            if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom &&
                rows[static_cast<size_t>(y)].size() > static_cast<size_t>(x) &&
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') {
              c = kPiece;
            }
          }
          for (int k = 0; k < 3; ++k) sum[static_cast<size_t>(k)] += c[static_cast<size_t>(k)] * c[3];
          sum[3] += c[3];
        }
      }
      unsigned char* out =
          &rgba[(static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4];
      const double alpha = sum[3] / (kSamples * kSamples);
      for (int k = 0; k < 3; ++k) {
        const double value = sum[3] > 0 ? sum[static_cast<size_t>(k)] / sum[3] : 0;
        out[k] = static_cast<unsigned char>(std::lround(value * 255));
      }
      out[3] = static_cast<unsigned char>(std::lround(alpha * 255));
    }
  }
  return WritePng(argv[3], size, rgba) ? 0 : 1;
}
