// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pictures.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace gambitry {
namespace {

constexpr Code CodeOf(const PictureEntry& e) {
  return Code(e.code[0], e.code[1]);
}
static_assert(CodeOf(kPictureTable[kBlackBishop]) == Code("BB") &&
                  CodeOf(kPictureTable[kWhiteRook]) == Code("WR"),
              "the picture table lists the pieces in the order of PieceIndex");

constexpr size_t kHeaderBytes = 7;

void Put(State& s, int x, int y, const PictureBuffer& buffer) {
  s.P.PutImage(x, y, buffer.bytes);
}

// The board view the mark must stay in, corners inclusive.
constexpr int kViewRight = 480;
constexpr int kViewBottom = 199;

// The part of an ImageBlock put at (x, y) that lies inside the board view,
// as a block of its own, with (x, y) moved to its top-left pixel; empty
// when nothing of it is inside (or the block is damaged).
std::vector<uint8_t> ClipToView(std::span<const uint8_t> block, int& x, int& y) {
  if (block.size() < 4) return {};
  const int width = block[0] | (block[1] << 8);
  const int height = block[2] | (block[3] << 8);
  const size_t row_bytes = static_cast<size_t>((width + 7) / 8);
  if (width == 0 || height == 0 || block.size() < 4 + row_bytes * static_cast<size_t>(height)) return {};
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width - 1, kViewRight), bottom = std::min(y + height - 1, kViewBottom);
  if (left > right || top > bottom) return {};
  const int w = right - left + 1, h = bottom - top + 1;
  const size_t out_row = static_cast<size_t>((w + 7) / 8);
  std::vector<uint8_t> out(4 + out_row * static_cast<size_t>(h), 0);
  out[0] = static_cast<uint8_t>(w & 0xFF);
  out[1] = static_cast<uint8_t>(w >> 8);
  out[2] = static_cast<uint8_t>(h & 0xFF);
  out[3] = static_cast<uint8_t>(h >> 8);
  for (int r = 0; r < h; ++r) {
    const uint8_t* src = &block[4 + row_bytes * static_cast<size_t>(top - y + r)];
    uint8_t* dst = &out[4 + out_row * static_cast<size_t>(r)];
    for (int c = 0; c < w; ++c) {
      const int sc = left - x + c;
      if (src[sc / 8] & (0x80 >> (sc % 8))) dst[c / 8] = static_cast<uint8_t>(dst[c / 8] | (0x80 >> (c % 8)));
    }
  }
  x = left;
  y = top;
  return out;
}

// Puts one piece at each square in turn, writing its code into Board right
// after each put.
void PlaceAll(State& s, Code code, std::initializer_list<int> squares) {
  for (const int square : squares) {
    const Pixel origin = ScreenOrigin(s, square);
    PutPiecePicture(s, code, origin.x, origin.y);
    s.Pos.Board[static_cast<size_t>(square)] = code;
  }
}

}  // namespace

int PieceIndexOf(Code code) {
  for (int i = 0; i < kPieceCount; ++i) {
    if (CodeOf(kPictureTable[i]) == code) return i;
  }
  return -1;
}

const char* PictureFileName(int piece_index) {
  if (piece_index < 0 || piece_index >= kPieceCount) return "";
  return kPictureTable[piece_index].file;
}

Pixel PieceOffset(int piece_index) {
  if (piece_index < 0 || piece_index >= kPieceCount) return Pixel{};
  const PictureEntry& e = kPictureTable[piece_index];
  return Pixel{static_cast<int16_t>(e.x_offset), static_cast<int16_t>(e.y_offset)};
}

// The header's marker, segment and offset are not examined. A file whose
// data would not fit its buffer is cut to the buffer; a file shorter than
// its header or than the N bytes the header announces is damaged and loads
// nothing, so the buffer keeps the picture it held (a never-loaded buffer
// draws nothing).
bool DecodePictureFile(std::string_view bytes, std::span<uint8_t> buffer) {
  if (bytes.size() < kHeaderBytes) return false;
  const size_t n =
      static_cast<uint8_t>(bytes[5]) | (static_cast<size_t>(static_cast<uint8_t>(bytes[6])) << 8);
  if (bytes.size() - kHeaderBytes < n) return false;
  const size_t copied = std::min(n, buffer.size());
  std::copy_n(bytes.begin() + kHeaderBytes, copied, buffer.begin());
  return true;
}

namespace {

void NoteOnce(std::vector<std::string>& names, std::string_view name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

}  // namespace

void LoadPictureFile(State& s, std::string_view file_name, PictureBuffer& buffer) {
  std::string bytes;
  if (s.Pics.LoadPictures != 0) {
    // The set-up reads a picture file at every put (a pawn's eight times):
    // one that cannot be used is noted, and told once after the set-up,
    // rather than once per put.
    const int err = s.P.files().ReadAll(file_name, bytes, kPictureFileMostBytes);
    if (err == kErrFileNotFound) {
      NoteOnce(s.Pics.NotFound, file_name);
    } else if (err != 0 || !DecodePictureFile(bytes, buffer.bytes)) {
      NoteOnce(s.Pics.Unreadable, file_name);
    }
    return;
  }
  if (!s.P.Checked([&] { return s.P.files().ReadDataFile(file_name, bytes, kPictureFileMostBytes); })) return;
  DecodePictureFile(bytes, buffer.bytes);
}

void PutPiecePicture(State& s, Code code, int16_t x, int16_t y) {
  const int index = PieceIndexOf(code);
  if (index < 0) return;
  PictureBuffer& buffer = s.Pics.PiecePictures[static_cast<size_t>(index)];
  if (s.Pics.LoadPictures != 0) LoadPictureFile(s, PictureFileName(index), buffer);
  const Pixel offset = PieceOffset(index);
  Put(s, x + offset.x, y + offset.y, buffer);
}

void ShowBoardPicture(State& s) {
  LoadPictureFile(s, kBoardEntry.file, s.Pics.BoardPicture);
  PutBoardPicture(s);
  BoardCells& board = s.Pos.Board;
  for (int cell = 31; cell <= 68; ++cell) board[static_cast<size_t>(cell)] = kEmpty;
  for (int cell = 0; cell <= 9; ++cell) board[static_cast<size_t>(cell)] = kBorder;
  for (int cell = 90; cell <= 99; ++cell) board[static_cast<size_t>(cell)] = kBorder;
  for (int cell = 10; cell <= 80; cell += 10) board[static_cast<size_t>(cell)] = kBorder;
  for (int cell = 19; cell <= 89; cell += 10) board[static_cast<size_t>(cell)] = kBorder;
}

void PutBoardPicture(State& s) {
  Put(s, 0, 0, s.Pics.BoardPicture);
}

void PlacePawns(State& s) {
  PlaceAll(s, "BP", {71, 72, 73, 74, 75, 76, 77, 78});
  PlaceAll(s, "WP", {21, 22, 23, 24, 25, 26, 27, 28});
}

void PlaceRooks(State& s) {
  PlaceAll(s, "BR", {81, 88});
  PlaceAll(s, "WR", {11, 18});
}

void PlaceKnights(State& s) {
  PlaceAll(s, "BN", {82, 87});
  PlaceAll(s, "WN", {12, 17});
}

void PlaceBishops(State& s) {
  PlaceAll(s, "BB", {83, 86});
  PlaceAll(s, "WB", {13, 16});
}

void PlaceQueens(State& s) {
  PlaceAll(s, "BQ", {84});
  PlaceAll(s, "WQ", {14});
}

void PlaceKings(State& s) {
  PlaceAll(s, "BK", {85});
  PlaceAll(s, "WK", {15});
}

void ToggleMark(State& s, int16_t square) {
  if (s.Pics.LoadPictures != 0) {
    LoadPictureFile(s, kMarkEntry.file, s.Pics.MarkPicture);
    return;
  }
  // Put above rank 8 the mark's top rows would leave the view and the whole
  // put would be refused: only its part inside the view is put, so the
  // mark shows there too and a second toggle still removes it exactly.
  const Pixel origin = ScreenOrigin(s, square);
  int x = origin.x + kMarkEntry.x_offset;
  int y = origin.y + kMarkEntry.y_offset;
  const std::vector<uint8_t> clipped = ClipToView(s.Pics.MarkPicture.bytes, x, y);
  if (clipped.empty()) {
    // Nothing inside the view, or no picture loaded: refused as any put.
    Put(s, x, y, s.Pics.MarkPicture);
    return;
  }
  s.P.PutImage(x, y, clipped);
}

void RunSetUpSequence(State& s, bool load_mark) {
  s.Pics.NotFound.clear();
  s.Pics.Unreadable.clear();
  s.Pics.LoadPictures = kTrue;
  ShowBoardPicture(s);
  PlacePawns(s);
  PlaceRooks(s);
  PlaceKnights(s);
  PlaceBishops(s);
  PlaceQueens(s);
  PlaceKings(s);
  if (load_mark) ToggleMark(s, 0);
  s.Pos.DisplayBoard = s.Pos.Board;
  s.Pics.LoadPictures = kFalse;
  s.P.files().ReportMissing(s.Pics.NotFound);
}

}  // namespace gambitry
