// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the display tests: a headless machine on the graphics screen
// with the board view, an error handler that records instead of showing,
// and an independent drawing of positions straight from the picture files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/pictures.h"
#include "platform/platform.h"
#include "support/machine.h"

namespace gambitry::testing {

// The build's data directory, where the picture files are written.
inline std::filesystem::path DataDir() {
  if (const char* env = std::getenv("GAMBITRY_DATA_DIR"); env != nullptr && *env != '\0') return env;
  return GAMBITRY_TEST_DATA_DIR;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The image block of a picture file in the data directory (after the
// 7-byte header, N bytes).
inline std::vector<uint8_t> BlockOf(const std::string& file_name) {
  const std::vector<uint8_t> file = ReadBytes(DataDir() / file_name);
  if (file.size() < 7) return {};
  const size_t n = file[5] | (static_cast<size_t>(file[6]) << 8);
  if (file.size() < 7 + n) return {};
  return std::vector<uint8_t>(file.begin() + 7, file.begin() + 7 + static_cast<std::ptrdiff_t>(n));
}

inline int BlockWidth(const std::vector<uint8_t>& b) {
  return b.size() < 4 ? 0 : b[0] | (b[1] << 8);
}
inline int BlockHeight(const std::vector<uint8_t>& b) {
  return b.size() < 4 ? 0 : b[2] | (b[3] << 8);
}

// A picture file as the program reads it: marker, segment, offset, N, data.
inline std::vector<uint8_t> PictureFileOf(const std::vector<uint8_t>& block, size_t announced) {
  // Sized at once: inserting after a 7-byte list trips a false -Warray-bounds of GCC 12 at -O3.
  std::vector<uint8_t> file(7 + block.size(), 0);
  file[0] = 0xFD;
  file[5] = static_cast<uint8_t>(announced & 0xFF);
  file[6] = static_cast<uint8_t>(announced >> 8);
  std::copy(block.begin(), block.end(), file.begin() + 7);
  return file;
}

// An image block of the given size with every pixel set.
inline std::vector<uint8_t> SolidBlock(int width, int height) {
  std::vector<uint8_t> block = {static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(height & 0xFF), static_cast<uint8_t>(height >> 8)};
  const size_t row_bytes = static_cast<size_t>((width + 7) / 8);
  for (int y = 0; y < height; ++y) {
    for (size_t b = 0; b < row_bytes; ++b) {
      const int left = width - static_cast<int>(8 * b);
      block.push_back(left >= 8 ? uint8_t{0xFF} : static_cast<uint8_t>(0xFF << (8 - left)));
    }
  }
  return block;
}

// The twelve pieces as the picture table gives them, kept apart from the
// code under test.
struct PieceRow {
  Code code;
  const char* file_name;
  int x_offset;
  int y_offset;
  size_t buffer_bytes;
};
// The twelve pieces as the picture table gives them.
inline const std::array<PieceRow, 12>& PieceTable() {
  static const std::array<PieceRow, 12> rows = [] {
    std::array<PieceRow, 12> r{};
    for (size_t i = 0; i < r.size(); ++i) {
      const PictureEntry& e = kPictureTable[i];
      r[i] = PieceRow{Code(e.code[0], e.code[1]), e.file, e.x_offset, e.y_offset,
                      static_cast<size_t>(e.buffer_elements) * 4};
    }
    return r;
  }();
  return rows;
}
inline const PieceRow* RowOf(Code code) {
  for (const PieceRow& row : PieceTable()) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// A picture toggled on a square: the reference drawing XORs each one.
struct Toggle {
  Code code;
  int square;
};

// The screen a list of toggles should give over the board picture, drawn
// with the screen model alone from the files in the data directory.
inline Screen ReferenceScreen(const std::vector<Toggle>& toggles) {
  Screen screen;
  screen.SetMode(ScreenMode::Graphics);
  screen.SetView(0, 0, 480, 199);
  screen.PutXor(0, 0, BlockOf("board.grh"));
  for (const Toggle& t : toggles) {
    const PieceRow* row = RowOf(t.code);
    if (row == nullptr) continue;
    const Pixel origin = SquareOrigin(t.square);
    screen.PutXor(origin.x + row->x_offset, origin.y + row->y_offset, BlockOf(row->file_name));
  }
  return screen;
}

// The opening position as toggles, in no particular order.
inline std::vector<Toggle> OpeningToggles() {
  std::vector<Toggle> toggles;
  const char* back = "RNBQKBNR";
  for (int file = 1; file <= 8; ++file) {
    toggles.push_back({Code('W', back[file - 1]), 10 + file});
    toggles.push_back({Code('W', 'P'), 20 + file});
    toggles.push_back({Code('B', 'P'), 70 + file});
    toggles.push_back({Code('B', back[file - 1]), 80 + file});
  }
  return toggles;
}

// A machine on a freshly cleared graphics screen with the board view, and
// an error handler that records every error and continues.
class DisplayTest : public ::testing::Test {
 protected:
  DisplayTest() {
    m.platform.files().DataDirectories = {DataDir()};
    m.platform.InstallErrorHandler([this](int error) {
      errors.push_back(error);
      pointer_visible_at_error.push_back(m.backend.pointer_visible);
      return ErrorOutcome::Continue;
    });
    testing::ShowBoardScreen(m.platform);
  }

  State& s() { return m.state; }
  const Screen& screen() { return m.platform.screen(); }
  int Count(int error) const {
    int n = 0;
    for (const int e : errors) n += e == error ? 1 : 0;
    return n;
  }
  // Files of the root (the current directory) override the data directory.
  void WriteRootFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes(m.dir.path() / name, bytes);
  }

  Machine m;
  std::vector<int> errors;
  std::vector<bool> pointer_visible_at_error;
};

}  // namespace gambitry::testing
