// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files, their buffers, the exclusive-or put of pieces and the
// mark, and the set-up of the opening position on the screen and in Board.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "display/board_geometry.h"
#include "state/state.h"

namespace gambitry {

// The piece buffer of a code, -1 for "MT", "KO" and any other value.
int PieceIndexOf(Code code);
const char* PictureFileName(int piece_index);  // "brook.grh", ...
Pixel PieceOffset(int piece_index);            // offset from SquareOrigin

// Reads a picture file (current directory first, then the installed data
// directory) into buffer: 7-byte header, then N bytes from the buffer's
// first byte, cut to the buffer's size. A file that cannot be used leaves
// the buffer as it was: while LoadPictures is set (the set-up sequence) it
// is noted in Pics.NotFound or Pics.Unreadable; otherwise a missing file
// goes to the error handler (53).
void LoadPictureFile(State& s, std::string_view file_name, PictureBuffer& buffer);

// The header's 16-bit N bounds what a picture file can hold: 7 + 65535.
inline constexpr size_t kPictureFileMostBytes = 7 + 0xFFFF;
// The bytes of a picture file into buffer, as LoadPictureFile takes them;
// false (buffer untouched) for a damaged file. Pure.
bool DecodePictureFile(std::string_view bytes, std::span<uint8_t> buffer);

// PutPiecePicture for the code's piece: loads its file first while
// LoadPictures is set, then puts it at (x + x offset, y + y offset).
void PutPiecePicture(State& s, Code code, int16_t x, int16_t y);

void ShowBoardPicture(State& s);  // loads and puts board.grh, resets ranks 3..6 and the border
void PutBoardPicture(State& s);   // puts BoardPicture at (0, 0) from its buffer
void PlacePawns(State& s);
void PlaceRooks(State& s);
void PlaceKnights(State& s);
void PlaceBishops(State& s);
void PlaceQueens(State& s);
void PlaceKings(State& s);
// Loads the mark while LoadPictures is set; otherwise toggles it on the
// square (10 right of its left edge, 5 rows above its top edge).
void ToggleMark(State& s, int16_t square);

// The whole set-up sequence on a freshly cleared graphics screen with the
// view set: LoadPictures, board, the six place operations, at start-up the
// mark load, Board copied into DisplayBoard, LoadPictures cleared. The
// pictures it could not use are left in Pics.NotFound and Pics.Unreadable
// (the missing ones also reported on standard error, in one line) for the
// caller to tell the user.
void RunSetUpSequence(State& s, bool load_mark);

}  // namespace gambitry
