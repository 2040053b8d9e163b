// SPDX-License-Identifier: GPL-3.0-or-later
// Compares the board of an F12 screenshot with a golden screen.
//   board_check SHOT.png GOLDEN.pbm
// Only the board view (x 0..480, every row) is compared, so the panel's
// text and the pointer over it do not count. Prints the number of pixels
// that differ; exit status 0 when none, 1 when some, 2 when a file cannot
// be read.
//   board_check --sum SHOT.png
// Prints one checksum of the board's pixels (x 0..479, every row), so a
// script can tell whether the board changed between two screenshots
// without an image tool.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 200;
constexpr int kBoardRight = 480;

// The screenshot's pixels as grey levels, row by row; false when it cannot
// be read or is not 640 x 200.
bool ReadShot(const char* path, std::vector<png_byte>& gray) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "board_check: cannot read %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_GRAY;
  if (image.width != kWidth || image.height != kHeight) {
    std::fprintf(stderr, "board_check: %s is %ux%u, not %dx%d\n", path, image.width, image.height, kWidth,
                 kHeight);
    png_image_free(&image);
    return false;
  }
  gray.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  if (!png_image_finish_read(&image, nullptr, gray.data(), kWidth, nullptr)) {
    std::fprintf(stderr, "board_check: cannot read %s: %s\n", path, image.message);
    return false;
  }
  return true;
}

// 64-bit FNV-1a over the board's grey levels.
int PrintBoardSum(const char* path) {
  std::vector<png_byte> gray;
  if (!ReadShot(path, gray)) return 2;
  std::uint64_t hash = 14695981039346656037ULL;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kBoardRight; ++x) {
      hash = (hash ^ gray[static_cast<size_t>(y * kWidth + x)]) * 1099511628211ULL;
    }
  }
  std::printf("%016llx\n", static_cast<unsigned long long>(hash));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--sum") return PrintBoardSum(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: board_check SHOT.png GOLDEN.pbm | board_check --sum SHOT.png\n");
    return 2;
  }
  std::vector<png_byte> gray;
  if (!ReadShot(argv[1], gray)) return 2;
  std::ifstream in(argv[2], std::ios::binary);
  const std::string pbm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string header = "P4\n640 200\n";
  if (pbm.size() != header.size() + static_cast<size_t>(kWidth / 8 * kHeight) ||
      pbm.compare(0, header.size(), header) != 0) {
    std::fprintf(stderr, "board_check: %s is no 640 x 200 portable bitmap\n", argv[2]);
    return 2;
  }
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x <= kBoardRight; ++x) {
      const auto byte =
          static_cast<unsigned char>(pbm[header.size() + static_cast<size_t>(y * kWidth + x) / 8]);
      const bool golden_lit = ((byte >> (7 - x % 8)) & 1) == 0;  // a set bit is dark
      const bool shot_lit = gray[static_cast<size_t>(y * kWidth + x)] >= 128;
      differing += golden_lit != shot_lit ? 1 : 0;
    }
  }
  std::printf("%d\n", differing);
  return differing == 0 ? 0 : 1;
}
