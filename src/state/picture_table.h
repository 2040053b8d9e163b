// SPDX-License-Identifier: GPL-3.0-or-later
// The picture files, every fact about them in one table: the loader and its
// buffers read it, so do tools/make_pictures (which draws them) and the
// build (tools/CMakeLists.txt takes the file names from the lines below).
// Plain C++ with no includes, so the build-time tool can use it alone.
#pragma once

namespace gambitry {

enum class PictureKind { Piece, Mark, Board };

struct PictureEntry {
  const char* file;    // the picture file the program loads
  const char* source;  // its drawing in assets/pictures
  char code[3];        // the piece it shows; "" for the mark and the board
  PictureKind kind;
  // Where the picture sits from its square's origin, in pixels (the mark
  // reaches 5 rows above the square); 0, 0 for the board.
  int x_offset;
  int y_offset;
  int buffer_elements;  // four-byte elements of the buffer it is loaded into
};

// The twelve pieces first, in the order of PieceIndex; then the mark and the
// board. The pawns sit one pixel left of the rooks and bishops, and the
// bishops one row lower than every other piece.
inline constexpr PictureEntry kPictureTable[] = {
    {"bbishop.grh", "bbishop.txt", "BB", PictureKind::Piece, 20, 1, 164},
    {"bking.grh", "bking.txt", "BK", PictureKind::Piece, 0, 0, 284},
    {"bknight.grh", "bknight.txt", "BN", PictureKind::Piece, 10, 0, 284},
    {"bpawn.grh", "bpawn.txt", "BP", PictureKind::Piece, 19, 0, 164},
    {"bqueen.grh", "bqueen.txt", "BQ", PictureKind::Piece, 0, 0, 284},
    {"brook.grh", "brook.txt", "BR", PictureKind::Piece, 20, 0, 164},
    {"wbishop.grh", "wbishop.txt", "WB", PictureKind::Piece, 20, 1, 164},
    {"wking.grh", "wking.txt", "WK", PictureKind::Piece, 0, 0, 284},
    {"wknight.grh", "wknight.txt", "WN", PictureKind::Piece, 10, 0, 284},
    {"wpawn.grh", "wpawn.txt", "WP", PictureKind::Piece, 19, 0, 164},
    {"wqueen.grh", "wqueen.txt", "WQ", PictureKind::Piece, 0, 0, 284},
    {"wrook.grh", "wrook.txt", "WR", PictureKind::Piece, 20, 0, 164},
    {"xfig.grh", "xfig.txt", "", PictureKind::Mark, 10, -5, 164},
    {"board.grh", "board.txt", "", PictureKind::Board, 0, 0, 4045},
};

inline constexpr int kPictureCount = static_cast<int>(sizeof(kPictureTable) / sizeof(kPictureTable[0]));
inline constexpr int kPiecePictureCount = 12;
inline constexpr const PictureEntry& kMarkEntry = kPictureTable[12];
inline constexpr const PictureEntry& kBoardEntry = kPictureTable[13];
static_assert(kPictureCount == kPiecePictureCount + 2);
static_assert(kMarkEntry.kind == PictureKind::Mark && kBoardEntry.kind == PictureKind::Board);

}  // namespace gambitry
