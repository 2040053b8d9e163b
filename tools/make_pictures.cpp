// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the fourteen picture files from our readable sources.
//   make_pictures SOURCE_DIR OUTPUT_DIR
//
// Sources (one text file per picture, ';' starts a comment line):
// - a piece is a 60 x 25 canvas, one character per pixel of its square,
//   '#' for a set pixel and '.' for a clear one. The picture starts at the
//   piece's offset within the square and reaches the last set column and
//   row, so the canvas shows exactly where the piece sits in its square.
// - the mark is a 60 x 30 canvas: its first 5 rows lie above the square's
//   top edge (it is put 10 right and 5 above the square's origin).
// - the board is 8 rows of 8 characters, one per square, rank 8 first,
//   '#' lit and '.' dark; each square becomes 60 x 25 pixels, and a lit
//   column at x = 480 closes the board's right edge.
//
// Output: a 7-byte header (marker 0xFD, segment 0, offset 0, N LE) and an
// image block (width in bits LE, height LE, rows MSB first, each row
// byte-aligned). A drawing that would not fit its buffer, or would leave
// the board view on the h-file or on rank 1, fails the build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum class Kind { Piece, Mark, Board };

struct PictureDef {
  const char* source;
  const char* output;
  Kind kind;
  int x_offset;
  int y_offset;         // for the mark: rows of its canvas above the square
  int buffer_elements;  // four-byte elements of the buffer it is loaded into
};

constexpr int kSquareWidth = 60;
constexpr int kSquareHeight = 25;
constexpr int kMarkRowsAbove = 5;

constexpr PictureDef kPictureDefs[] = {
    {"brook.txt", "brook.grh", Kind::Piece, 20, 0, 164},
    {"bknight.txt", "bknight.grh", Kind::Piece, 10, 0, 284},
    {"bbishop.txt", "bbishop.grh", Kind::Piece, 20, 1, 164},
    {"bqueen.txt", "bqueen.grh", Kind::Piece, 0, 0, 284},
    {"bking.txt", "bking.grh", Kind::Piece, 0, 0, 284},
    {"bpawn.txt", "bpawn.grh", Kind::Piece, 19, 0, 164},
    {"wrook.txt", "wrook.grh", Kind::Piece, 20, 0, 164},
    {"wknight.txt", "wknight.grh", Kind::Piece, 10, 0, 284},
    {"wbishop.txt", "wbishop.grh", Kind::Piece, 20, 1, 164},
    {"wqueen.txt", "wqueen.grh", Kind::Piece, 0, 0, 284},
    {"wking.txt", "wking.grh", Kind::Piece, 0, 0, 284},
    {"wpawn.txt", "wpawn.grh", Kind::Piece, 19, 0, 164},
    {"xfig.txt", "xfig.grh", Kind::Mark, 10, 0, 164},
    {"board.txt", "board.grh", Kind::Board, 0, 0, 4045},
};

using Rows = std::vector<std::string>;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::vector<bool>> pixels;  // [row][column]
};

bool Fail(const std::string& what) {
  std::fprintf(stderr, "make_pictures: %s\n", what.c_str());
  return false;
}

bool ReadRows(const std::filesystem::path& path, Rows& rows) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path.string());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    for (char c : line) {
      if (c != '#' && c != '.') return Fail(path.string() + ": only '#' and '.' may draw, found '" + c + "'");
    }
    rows.push_back(line);
  }
  return true;
}

bool CheckCanvas(const std::string& name, const Rows& rows, int width, int height) {
  if (static_cast<int>(rows.size()) != height)
    return Fail(name + ": " + std::to_string(rows.size()) + " rows, the canvas has " +
                std::to_string(height));
  for (const auto& row : rows) {
    if (static_cast<int>(row.size()) != width)
      return Fail(name + ": a row of " + std::to_string(row.size()) + " pixels, the canvas is " +
                  std::to_string(width) + " wide");
  }
  return true;
}

// Crops a canvas to the picture that starts at (x0, y0) and ends with the
// last set column and row; nothing may be set left of x0 or above y0.
bool Crop(const std::string& name, const Rows& rows, int x0, int y0, Image& image) {
  int last_x = -1;
  int last_y = -1;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
      if (rows[y][x] != '#') continue;
      if (x < x0 || y < y0) return Fail(name + ": a pixel left of or above the picture's offset");
      if (x > last_x) last_x = x;
      if (y > last_y) last_y = y;
    }
  }
  if (last_x < 0) return Fail(name + ": the drawing is empty");
  image.width = last_x - x0 + 1;
  image.height = last_y - y0 + 1;
  image.pixels.assign(image.height, std::vector<bool>(image.width, false));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) image.pixels[y][x] = rows[y0 + y][x0 + x] == '#';
  }
  return true;
}

bool MakeBoard(const std::string& name, const Rows& rows, Image& image) {
  if (!CheckCanvas(name, rows, 8, 8)) return false;
  image.width = 8 * kSquareWidth + 1;
  image.height = 8 * kSquareHeight;
  image.pixels.assign(image.height, std::vector<bool>(image.width, false));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < 8 * kSquareWidth; ++x)
      image.pixels[y][x] = rows[y / kSquareHeight][x / kSquareWidth] == '#';
    image.pixels[y][8 * kSquareWidth] = true;
  }
  return true;
}

std::vector<uint8_t> Encode(const Image& image) {
  const int row_bytes = (image.width + 7) / 8;
  std::vector<uint8_t> block;
  block.push_back(static_cast<uint8_t>(image.width & 0xFF));
  block.push_back(static_cast<uint8_t>(image.width >> 8));
  block.push_back(static_cast<uint8_t>(image.height & 0xFF));
  block.push_back(static_cast<uint8_t>(image.height >> 8));
  for (int y = 0; y < image.height; ++y) {
    for (int b = 0; b < row_bytes; ++b) {
      uint8_t byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = 8 * b + bit;
        if (x < image.width && image.pixels[y][x]) byte = static_cast<uint8_t>(byte | (0x80 >> bit));
      }
      block.push_back(byte);
    }
  }
  return block;
}

bool CheckLimits(const PictureDef& def, const Image& image, size_t block_bytes) {
  const std::string name = def.source;
  const size_t buffer_bytes = static_cast<size_t>(def.buffer_elements) * 4;
  if (block_bytes > buffer_bytes)
    return Fail(name + ": " + std::to_string(block_bytes) + " bytes do not fit the buffer of " +
                std::to_string(buffer_bytes));
  // The view is (0,0)-(480,199); the h-file's origin is x = 420, rank 1's y = 175.
  int max_width = 0;
  int max_height = 0;
  switch (def.kind) {
    case Kind::Piece:
      max_width = 61 - def.x_offset;
      max_height = kSquareHeight - def.y_offset;
      break;
    case Kind::Mark:
      max_width = 61 - def.x_offset;
      max_height = kSquareHeight + kMarkRowsAbove;
      break;
    case Kind::Board:
      max_width = 481;
      max_height = 200;
      break;
  }
  if (image.width > max_width || image.height > max_height)
    return Fail(name + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " would leave the board view (at most " + std::to_string(max_width) + " x " +
                std::to_string(max_height) + ")");
  return true;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> file = {
      0xFD, 0, 0, 0, 0, static_cast<uint8_t>(block.size() & 0xFF), static_cast<uint8_t>(block.size() >> 8)};
  file.insert(file.end(), block.begin(), block.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) return Fail("cannot write " + path.string());
  return true;
}

bool Make(const PictureDef& def, const std::filesystem::path& source_dir, std::vector<uint8_t>& block) {
  const std::string name = def.source;
  Rows rows;
  if (!ReadRows(source_dir / def.source, rows)) return false;
  Image image;
  switch (def.kind) {
    case Kind::Piece:
      if (!CheckCanvas(name, rows, kSquareWidth, kSquareHeight)) return false;
      if (!Crop(name, rows, def.x_offset, def.y_offset, image)) return false;
      break;
    case Kind::Mark:
      if (!CheckCanvas(name, rows, kSquareWidth, kSquareHeight + kMarkRowsAbove)) return false;
      if (!Crop(name, rows, def.x_offset, 0, image)) return false;
      break;
    case Kind::Board:
      if (!MakeBoard(name, rows, image)) return false;
      break;
  }
  block = Encode(image);
  return CheckLimits(def, image, block.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pictures SOURCE_DIR OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path source_dir = argv[1];
  const std::filesystem::path output_dir = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(output_dir, ec);
  // Every drawing is checked before any file is written, so a failed build
  // leaves no half-new set of pictures behind.
  std::vector<std::vector<uint8_t>> blocks(std::size(kPictureDefs));
  bool ok = true;
  for (size_t i = 0; i < std::size(kPictureDefs); ++i) ok = Make(kPictureDefs[i], source_dir, blocks[i]) && ok;
  if (!ok) return 1;
  for (size_t i = 0; i < std::size(kPictureDefs); ++i) {
    if (!WriteFile(output_dir / kPictureDefs[i].output, blocks[i])) return 1;
  }
  return 0;
}
