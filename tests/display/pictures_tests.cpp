// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/board_geometry.h"
#include "display/display_fixture.h"
#include "display/pictures.h"

namespace gambitry::testing {
namespace {

// --- the picture table ------------------------------------------------------

// Every piece code, spelled apart from the table, has a buffer of its own,
// and the file named after its colour and kind.
TEST(PictureTable, EveryPieceCodeHasABufferAndAFileOfItsOwn) {
  const std::pair<char, const char*> kinds[] = {{'P', "pawn"},   {'R', "rook"},  {'N', "knight"},
                                                {'B', "bishop"}, {'Q', "queen"}, {'K', "king"}};
  std::vector<int> seen;
  for (const char colour : {'W', 'B'}) {
    for (const auto& [kind, word] : kinds) {
      const Code code(colour, kind);
      SCOPED_TRACE(code.Str());
      const int index = PieceIndexOf(code);
      ASSERT_GE(index, 0);
      std::string file(1, colour == 'W' ? 'w' : 'b');
      file += word;
      file += ".grh";
      EXPECT_EQ(std::string(PictureFileName(index)), file);
      seen.push_back(index);
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "two codes share a buffer";
}

// Near misses of real codes: lower case, the two letters swapped, an unknown kind, blanks and a
// missing colour. Each must give -1, since callers use any other result as an index.
TEST(PictureTable, NonPiecesHaveNoPicture) {
  for (const Code code :
       {Code("MT"), Code("KO"), Code("bp"), Code("PW"), Code("WX"), Code("  "), Code(" P")}) {
    EXPECT_EQ(PieceIndexOf(code), -1) << code.Str();
  }
}

// Rooks, bishops and pawns in the small buffers of 164 four-byte elements,
// kings, queens and knights in the large ones of 284; the mark in a small
// one, the board in one that holds the whole screen.
TEST(PictureTable, EachPictureLoadsIntoABufferOfItsSize) {
  Machine m;
  for (const PieceRow& row : PieceTable()) {
    const bool small = row.code.Kind() == 'R' || row.code.Kind() == 'B' || row.code.Kind() == 'P';
    const int index = PieceIndexOf(row.code);
    EXPECT_EQ(m.state.Pics.PiecePictures[static_cast<size_t>(index)].bytes.size(), small ? 656u : 1136u)
        << row.code.Str();
  }
  EXPECT_EQ(m.state.Pics.MarkPicture.bytes.size(), 656u);
  EXPECT_EQ(m.state.Pics.BoardPicture.bytes.size(), 16180u);
}

// --- the picture files we ship ----------------------------------------------

struct Bounds {
  // The limits start inverted, so the first set pixel replaces all four. A block without set
  // pixels keeps right and bottom at -1, which is how a caller recognises an empty picture.
  int left = 1000, top = 1000, right = -1, bottom = -1;
};
// Finds the smallest rectangle, with inclusive edges, that holds all set pixels of a block, in the
// block's own coordinates. The blank margin of a picture therefore does not count when its
// centring is judged.
Bounds SetPixelsOf(const std::vector<uint8_t>& block) {
  Bounds b;
  const int w = BlockWidth(block);
  const int row_bytes = (w + 7) / 8;
  for (int y = 0; y < BlockHeight(block); ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows follow the four-byte head from the top down, each padded to whole bytes, with the
      // leftmost pixel in the highest bit. In a block 10 wide a row takes 2 bytes, so pixel (9, 1)
      // is in byte 4 + 2 + 1 = 7 under the mask 0x40.
      if (block[static_cast<size_t>(4 + y * row_bytes + x / 8)] & (0x80 >> (x % 8))) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
  }
  return b;
}

// Each picture file we ship against its entry in the table: the size its
// header announces is the file's and the block's, and fits the buffer; put
// at the entry's offsets from a square's origin, a piece or the mark lies
// wholly in the view on the h-file and on rank 1; a piece is centred across
// its square and stands on the same pixel row as every other piece; the
// board, put at (0, 0), covers the board's part of the screen.
TEST(ShippedPictures, EachFileAgreesWithItsEntryInTheTable) {
  std::optional<int> baseline;
  for (const PictureEntry& e : kPictureTable) {
    SCOPED_TRACE(e.file);
    const std::vector<uint8_t> file = ReadBytes(DataDir() / e.file);
    ASSERT_GE(file.size(), 11u);
    const size_t n = file[5] | (static_cast<size_t>(file[6]) << 8);
    EXPECT_EQ(file.size(), 7 + n);
    EXPECT_LE(n, static_cast<size_t>(e.buffer_elements) * 4);
    const std::vector<uint8_t> block = BlockOf(e.file);
    const int w = BlockWidth(block);
    const int h = BlockHeight(block);
    EXPECT_EQ(n, 4 + static_cast<size_t>(h) * static_cast<size_t>((w + 7) / 8));
    if (e.kind == PictureKind::Board) {
      EXPECT_EQ(e.x_offset, 0);
      EXPECT_EQ(e.y_offset, 0);
      EXPECT_TRUE(w == 480 || w == 481) << w;
      EXPECT_EQ(h, 200);
      continue;
    }
    EXPECT_LE(w, 61 - e.x_offset);
    EXPECT_LE(h, 25 - e.y_offset);
    const Bounds b = SetPixelsOf(block);
    ASSERT_GE(b.right, 0) << "an empty picture";
    if (e.kind != PictureKind::Piece) continue;
    // Centred across the square (columns 0..59) within a pixel, and drawn
    // inside the square's rows.
    const int left = e.x_offset + b.left;
    const int right = e.x_offset + b.right;
    EXPECT_LE(std::abs((left + right) - 59), 2) << "drawn in columns " << left << ".." << right;
    EXPECT_GE(e.y_offset + b.top, 1);
    if (!baseline) baseline = e.y_offset + b.bottom;
    EXPECT_EQ(e.y_offset + b.bottom, *baseline) << "the lowest row drawn";
  }
  EXPECT_TRUE(baseline.has_value());
  EXPECT_LE(baseline.value_or(0), 23);
}

// Catches a file copied over its counterpart of the other colour, which the size and centring
// checks would let through.
TEST(ShippedPictures, WhiteAndBlackOfAKindDiffer) {
  for (const char kind : {'P', 'R', 'N', 'B', 'Q', 'K'}) {
    EXPECT_NE(BlockOf(RowOf(Code('W', kind))->file_name), BlockOf(RowOf(Code('B', kind))->file_name)) << kind;
  }
}

TEST(ShippedPictures, TheBoardHasCleanSquaresA1DarkH1Lit) {
  Screen screen;
  screen.SetMode(ScreenMode::Graphics);
  screen.SetView(0, 0, 480, 199);
  const std::vector<uint8_t> block = BlockOf("board.grh");
  ASSERT_LE(block.size(), 16180u);
  // Both widths fit the view, whose columns run from 0 to 480 inclusive. The 481st column lies to
  // the right of the h file and belongs to no square.
  ASSERT_TRUE(BlockWidth(block) == 480 || BlockWidth(block) == 481);
  ASSERT_EQ(BlockHeight(block), 200);
  // Putting by xor on a dark screen leaves the picture itself, so the loops below can read the
  // board's own pixels back from the screen. A result other than 0 means that the put was refused
  // and nothing useful can be compared.
  ASSERT_EQ(screen.PutXor(0, 0, block), 0);
  for (int rank = 1; rank <= 8; ++rank) {
    for (int file = 1; file <= 8; ++file) {
      const Pixel o = SquareOrigin(SquareAt(rank, file));
      // a1 gives 1 + 1 = 2, even and dark; h1 gives 1 + 8 = 9, odd and lit.
      const bool lit = (rank + file) % 2 == 1;  // a1 dark, h1 lit
      // Wrong pixels are counted so that a bad square gives one failure instead of up to 1500.
      int wrong = 0;
      for (int y = o.y; y < o.y + 25; ++y) {
        for (int x = o.x; x < o.x + 60; ++x) wrong += screen.Pixel(x, y) != lit ? 1 : 0;
      }
      EXPECT_EQ(wrong, 0) << "square " << SquareAt(rank, file);
    }
  }
}

// --- every picture on the corners of the board ------------------------------

class OnTheCorners : public DisplayTest {};

TEST_F(OnTheCorners, EveryPieceShowsOnH1AndA8AndPuttingItTwiceRestoresTheScreen) {
  s().Pics.LoadPictures = kTrue;
  ShowBoardPicture(s());
  s().Pics.LoadPictures = kFalse;
  for (const PieceRow& row : PieceTable()) {
    // Squares are numbered ten times the rank plus the file. h1 (18) has the least room to the
    // right and below, a8 (81) lies at the view's origin, and e4 (45) stands for the inside of the
    // board.
    for (const int square : {18, 81, 45}) {
      SCOPED_TRACE(row.code.Str() + " on " + std::to_string(square));
      const auto before = screen().Bits();
      const Pixel o = SquareOrigin(square);
      s().Pics.LoadPictures = kTrue;  // the first put reads the file
      PutPiecePicture(s(), row.code, o.x, o.y);
      s().Pics.LoadPictures = kFalse;
      EXPECT_TRUE(errors.empty()) << "refused with error " << (errors.empty() ? 0 : errors[0]);
      EXPECT_NE(screen().Bits(), before);
      // This put draws from the buffer that the first one filled. Because pictures are put by xor,
      // the same picture at the same place cancels itself, whatever was underneath.
      PutPiecePicture(s(), row.code, o.x, o.y);
      EXPECT_EQ(screen().Bits(), before);
    }
  }
}

// On rank 8 the mark's top rows lie above the view: the rest of it shows.
TEST_F(OnTheCorners, TheMarkShowsOnEveryEdgeOfTheBoardAndASecondToggleRemovesIt) {
  s().Pics.LoadPictures = kTrue;
  // While LoadPictures is on, ToggleMark reads its file and draws nothing, so square 0, which is
  // off the board, is harmless as an argument.
  ToggleMark(s(), 0);
  s().Pics.LoadPictures = kFalse;
  const auto empty = screen().Bits();
  for (const int16_t square :
       {int16_t{11}, int16_t{18}, int16_t{45}, int16_t{81}, int16_t{84}, int16_t{88}}) {
    ToggleMark(s(), square);
    EXPECT_TRUE(errors.empty()) << square;
    EXPECT_NE(screen().Bits(), empty) << square;
    ToggleMark(s(), square);
    EXPECT_EQ(screen().Bits(), empty) << square;
  }
  // Error 5 is what a refused put raises. None may occur even on rank 8, where the mark is cut at
  // the top edge rather than refused.
  EXPECT_EQ(Count(5), 0);
}

// A mark put partly above the view: exactly its rows inside the view are
// toggled, at their own places.
TEST_F(OnTheCorners, TheMarkOnRankEightLosesOnlyItsRowsAboveTheView) {
  // Eight rows starting at y = -5 cover -5..2: five are cut off and rows 0..2 remain, which is the
  // y < 3 tested below.
  const std::vector<uint8_t> block = SolidBlock(3, 8);
  WriteRootFile("xfig.grh", PictureFileOf(block, block.size()));
  s().Pics.LoadPictures = kTrue;
  ToggleMark(s(), 0);
  s().Pics.LoadPictures = kFalse;
  const auto empty = screen().Bits();
  ToggleMark(s(), 82);  // b8: origin (60, 0), the mark from (70, -5)
  // The window reaches past the mark to the left, to the right and below, so a picture that is
  // shifted instead of cut shows up as a wrong pixel.
  for (int y = 0; y < 12; ++y) {
    for (int x = 60; x < 80; ++x) {
      const bool inside = x >= 70 && x < 73 && y < 3;
      EXPECT_EQ(screen().Pixel(x, y), inside) << x << "," << y;
    }
  }
  ToggleMark(s(), 82);
  // The second toggle must cut exactly the same rows as the first, or pixels would be left behind.
  EXPECT_EQ(screen().Bits(), empty);
  EXPECT_TRUE(errors.empty());
}

TEST_F(OnTheCorners, TheMarkIsPutTenRightAndFiveAboveTheSquaresOrigin) {
  // Two rows starting at 100 - 5 = 95 lie wholly in the rows of e5 (75..99), and three columns
  // starting at 240 + 10 give 250..252. A mark put without its offsets would therefore miss this
  // place entirely.
  const std::vector<uint8_t> block = SolidBlock(3, 2);
  WriteRootFile("xfig.grh", PictureFileOf(block, block.size()));
  s().Pics.LoadPictures = kTrue;
  ToggleMark(s(), 0);
  s().Pics.LoadPictures = kFalse;
  ToggleMark(s(), 45);  // e4: origin (240, 100)
  for (int y = 90; y < 110; ++y) {
    for (int x = 240; x < 260; ++x) {
      const bool inside = x >= 250 && x < 253 && y >= 95 && y < 97;
      EXPECT_EQ(screen().Pixel(x, y), inside) << x << "," << y;
    }
  }
}

TEST_F(OnTheCorners, ToggleMarkWhileLoadingOnlyLoads) {
  const auto before = screen().Bits();
  s().Pics.LoadPictures = kTrue;
  ToggleMark(s(), 45);
  EXPECT_EQ(screen().Bits(), before);
  // The buffer keeps its full size whatever the length of the file, which is why the picture is
  // compared only with the buffer's first bytes.
  EXPECT_EQ(s().Pics.MarkPicture.bytes.size(), 656u);
  const std::vector<uint8_t> block = BlockOf("xfig.grh");
  EXPECT_TRUE(std::equal(block.begin(), block.end(), s().Pics.MarkPicture.bytes.begin()));
}

// --- the set-up sequence --------------------------------------------------------

class SetUpSequence : public DisplayTest {};

// One string for each rank and two characters for each cell, including the border: KO marks border
// cells and MT empty ones. The string index is the cell number's tens digit and the pair index its
// units digit.
const char* const kOpening[10] = {
    "KOKOKOKOKOKOKOKOKOKO",  // rank 0
    "KOWRWNWBWQWKWBWNWRKO",  // rank 1
    "KOWPWPWPWPWPWPWPWPKO", "KOMTMTMTMTMTMTMTMTKO", "KOMTMTMTMTMTMTMTMTKO",
    "KOMTMTMTMTMTMTMTMTKO", "KOMTMTMTMTMTMTMTMTKO", "KOBPBPBPBPBPBPBPBPKO",
    "KOBRBNBBBQBKBBBNBRKO",  // rank 8
    "KOKOKOKOKOKOKOKOKOKO",
};

TEST_F(SetUpSequence, LeavesTheOpeningPositionWhateverTheBoardHeld) {
  // Both boards are filled with codes that the opening position does not contain, so a cell that
  // the sequence fails to write is found.
  for (Code& cell : s().Pos.Board) cell = Code("XX");
  for (Code& cell : s().Pos.DisplayBoard) cell = Code("YY");
  RunSetUpSequence(s(), true);
  for (int cell = 0; cell < 100; ++cell) {
    const char* rank_text = kOpening[cell / 10];
    // Cell 15 is rank 1, file 5: characters 10 and 11 of the second string, "WK".
    const Code expected(rank_text[2 * (cell % 10)], rank_text[2 * (cell % 10) + 1]);
    EXPECT_EQ(s().Pos.Board[static_cast<size_t>(cell)], expected) << "cell " << cell;
  }
  EXPECT_EQ(s().Pos.DisplayBoard, s().Pos.Board);
  // The sequence must switch loading off again, or later puts would go back to the files and
  // ToggleMark would only load instead of drawing.
  EXPECT_EQ(s().Pics.LoadPictures, kFalse);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SetUpSequence, DrawsTheOpeningPositionOnTheBoard) {
  RunSetUpSequence(s(), true);
  // Compares the whole screen, so stray pixels outside the squares fail too.
  EXPECT_EQ(screen().Bits(), ReferenceScreen(OpeningToggles()).Bits());
}

TEST_F(SetUpSequence, LoadsTheMarkOnlyWhenAsked) {
  // The run without the mark has to come first: once the mark has been read its buffer stays
  // filled, and the check for zeros would prove nothing.
  RunSetUpSequence(s(), false);
  EXPECT_TRUE(std::all_of(s().Pics.MarkPicture.bytes.begin(), s().Pics.MarkPicture.bytes.end(),
                          [](uint8_t b) { return b == 0; }));
  RunSetUpSequence(s(), true);
  const std::vector<uint8_t> block = BlockOf("xfig.grh");
  EXPECT_TRUE(std::equal(block.begin(), block.end(), s().Pics.MarkPicture.bytes.begin()));
}

// Ranks 1, 2, 7 and 8 keep their XX inside the border. ShowBoardPicture clears only ranks 3 to 6
// and rewrites the border, so the home ranks need the rest of the set-up sequence to get their
// pieces.
TEST_F(SetUpSequence, ShowBoardPictureResetsOnlyTheMiddleAndTheBorder) {
  for (Code& cell : s().Pos.Board) cell = Code("XX");
  ShowBoardPicture(s());
  for (int cell = 0; cell < 100; ++cell) {
    const int rank = cell / 10;
    const int file = cell % 10;
    const bool border = rank == 0 || rank == 9 || file == 0 || file == 9;
    const bool home = rank == 1 || rank == 2 || rank == 7 || rank == 8;
    const Code expected = border ? kBorder : home ? Code("XX") : kEmpty;
    EXPECT_EQ(s().Pos.Board[static_cast<size_t>(cell)], expected) << "cell " << cell;
  }
}

TEST_F(SetUpSequence, ShowBoardPictureReadsItsFileEvenWhenNotLoading) {
  // A solid block 16 wide and 3 high has its last pixel at (15, 2), and (16, 2) is the first one
  // beyond it. The two pixel checks thus prove both the place and the width of what was drawn.
  const std::vector<uint8_t> block = SolidBlock(16, 3);
  WriteRootFile("board.grh", PictureFileOf(block, block.size()));
  s().Pics.LoadPictures = kFalse;
  ShowBoardPicture(s());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), s().Pics.BoardPicture.bytes.begin()));
  EXPECT_TRUE(screen().Pixel(15, 2));
  EXPECT_FALSE(screen().Pixel(16, 2));
}

TEST_F(SetUpSequence, PutBoardPictureUsesTheBufferAsItIs) {
  RunSetUpSequence(s(), false);
  // Clears the screen but not the buffers, so the board can be put again from what the sequence
  // loaded. The pieces do not come back, hence the reference without toggles.
  m.platform.ClearScreen();
  PutBoardPicture(s());
  EXPECT_EQ(screen().Bits(), ReferenceScreen({}).Bits());
}

TEST_F(SetUpSequence, ABoardPictureTooWideForTheViewIsRefusedAndThePiecesStillShow) {
  // The view is 481 columns wide, 0 to 480, so 482 is the smallest width that no longer fits.
  const std::vector<uint8_t> block = SolidBlock(482, 200);
  WriteRootFile("board.grh", PictureFileOf(block, block.size()));
  RunSetUpSequence(s(), false);
  EXPECT_GE(Count(5), 1);
  // No board underneath: the white king stands on a dark background.
  Screen expected;
  expected.SetMode(ScreenMode::Graphics);
  expected.SetView(0, 0, 480, 199);
  // The expected screen is built by hand because ReferenceScreen starts from the board picture,
  // which is absent here. Each opening piece is put by xor on the dark background at its square's
  // origin plus its offset.
  for (const Toggle& t : OpeningToggles()) {
    const PieceRow* row = RowOf(t.code);
    const Pixel o = SquareOrigin(t.square);
    expected.PutXor(o.x + row->x_offset, o.y + row->y_offset, BlockOf(row->file_name));
  }
  EXPECT_EQ(screen().Bits(), expected.Bits());
  EXPECT_EQ(s().Pos.Board[15], Code("WK"));
}

// --- loading picture files --------------------------------------------------

class Loading : public DisplayTest {
 protected:
  // Replaces the data directories with an empty one, so these tests find only the pictures they
  // write themselves with WriteRootFile. The member empty_data is constructed before this body
  // runs, so its path is ready.
  Loading() { m.platform.files().DataDirectories = {empty_data.path()}; }
  TempDir empty_data;  // a data directory without pictures
};

// During the set-up a missing picture is noted, not told at each put (a
// pawn's file is read eight times); a never-loaded buffer draws nothing.
TEST_F(Loading, AMissingFileDuringTheSetUpIsNotedAndANeverLoadedBufferDrawsNothing) {
  const auto before = screen().Bits();
  s().Pics.LoadPictures = kTrue;
  PutPiecePicture(s(), "WK", 240, 175);
  PutPiecePicture(s(), "WK", 240, 175);
  EXPECT_EQ(errors, (std::vector<int>{5, 5}));  // the 0 x 0 block is refused without a message
  // Two failed reads leave one entry: a name already noted is not added again. Error 5 in contrast
  // is raised by each of the two puts.
  EXPECT_EQ(s().Pics.NotFound, std::vector<std::string>{"wking.grh"});
  EXPECT_TRUE(s().Pics.Unreadable.empty());
  EXPECT_EQ(screen().Bits(), before);
  const auto& bytes = s().Pics.PiecePictures[kWhiteKing].bytes;
  EXPECT_EQ(bytes.size(), 1136u);
  // A failed read leaves the buffer at its full size and all zero, which is read as a block 0 wide
  // and 0 high.
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Loading, AMissingFileOutsideTheSetUpGoesToTheHandler) {
  // LoadPictures decides where a missing file is reported: on, the name is added to NotFound; off,
  // error 53 goes to the handler and nothing is noted.
  s().Pics.LoadPictures = kFalse;
  LoadPictureFile(s(), "wking.grh", s().Pics.PiecePictures[kWhiteKing]);
  EXPECT_EQ(errors, std::vector<int>{53});  // "File not found", shown by the handler
  EXPECT_TRUE(s().Pics.NotFound.empty());
}

// Every picture missing: the set-up names them all in one line on standard
// error, with the directories searched, and raises nothing to the handler.
TEST_F(Loading, TheSetUpReportsItsMissingFilesInOneLine) {
  std::vector<std::string> reports;
  m.platform.files().ReportMissingData = [&](const std::string& line) { reports.push_back(line); };
  RunSetUpSequence(s(), true);
  EXPECT_EQ(Count(53), 0);
  // Twelve pieces, the board and the mark.
  ASSERT_EQ(s().Pics.NotFound.size(), 14u);
  EXPECT_EQ(s().Pics.NotFound.front(), "board.grh");  // in the order tried
  EXPECT_EQ(s().Pics.NotFound.back(), "xfig.grh");
  ASSERT_EQ(reports.size(), 1u);
  for (const PictureEntry& e : kPictureTable) EXPECT_NE(reports[0].find(e.file), std::string::npos) << e.file;
  EXPECT_NE(
      reports[0].find(" not found; looked in " + m.dir.path().string() + ", " + empty_data.path().string()),
      std::string::npos)
      << reports[0];
  // The board's cells are set up all the same.
  EXPECT_EQ(s().Pos.Board[15], Code("WK"));
  EXPECT_EQ(s().Pos.DisplayBoard, s().Pos.Board);
  // A second set-up (a game loaded) notes them again but reports nothing new.
  RunSetUpSequence(s(), false);
  // The list is started afresh by each set-up, or it would still hold the mark from the first run.
  // It now has the board and the twelve pieces.
  EXPECT_EQ(s().Pics.NotFound.size(), 13u);  // the mark is not read again
  EXPECT_EQ(reports.size(), 1u);
}

// A picture name that is a directory, or a file too short for its header:
// found, but of no use; noted apart from the missing ones.
TEST_F(Loading, AnUnusableFileDuringTheSetUpIsNotedAsUnreadable) {
  // A directory under the picture's name exists but cannot be read as a file, which sets it apart
  // from a missing one.
  std::filesystem::create_directory(m.dir.path() / "xfig.grh");
  WriteRootFile("wpawn.grh", {0xFD, 0, 0});
  s().Pics.LoadPictures = kTrue;
  ToggleMark(s(), 0);
  PutPiecePicture(s(), "WP", 0, 150);
  // The names stand in the order in which they were tried: the mark first, then the pawn.
  EXPECT_EQ(s().Pics.Unreadable, (std::vector<std::string>{"xfig.grh", "wpawn.grh"}));
  EXPECT_TRUE(s().Pics.NotFound.empty());
  EXPECT_EQ(Count(53), 0);
  EXPECT_EQ(Count(75), 0);
}

// A failed read must leave the buffer as it was. The picture from the first read is still there
// for the later puts, even though its file is gone.
TEST_F(Loading, AMissingFileKeepsThePictureReadBefore) {
  const std::vector<uint8_t> block = SolidBlock(8, 4);
  WriteRootFile("bpawn.grh", PictureFileOf(block, block.size()));
  s().Pics.LoadPictures = kTrue;
  PutPiecePicture(s(), "BP", 0, 0);
  std::filesystem::remove(m.dir.path() / "bpawn.grh");
  PutPiecePicture(s(), "BP", 0, 0);  // reads again, fails, puts the old picture
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(s().Pics.NotFound, std::vector<std::string>{"bpawn.grh"});
  EXPECT_FALSE(screen().Pixel(19, 0));  // put twice: gone again
  s().Pics.LoadPictures = kFalse;
  PutPiecePicture(s(), "BP", 60, 0);
  // The pawn's x offset is 19, so on a square starting at column 60 the 8 x 4 block covers columns
  // 79..86 and rows 0..3. Column 87 is the first one outside.
  EXPECT_TRUE(screen().Pixel(79, 0));
  EXPECT_TRUE(screen().Pixel(86, 3));
  EXPECT_FALSE(screen().Pixel(87, 3));
}

TEST_F(Loading, AFileInTheCurrentDirectoryOverridesTheDataDirectory) {
  // The real data directory is restored, so a wrook.grh exists in both places. The buffer must
  // begin with the small solid block, not with the shipped rook.
  m.platform.files().DataDirectories = {DataDir()};
  const std::vector<uint8_t> block = SolidBlock(2, 1);
  WriteRootFile("wrook.grh", PictureFileOf(block, block.size()));
  LoadPictureFile(s(), "wrook.grh", s().Pics.PiecePictures[kWhiteRook]);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), s().Pics.PiecePictures[kWhiteRook].bytes.begin()));
}

TEST_F(Loading, DataThatWouldNotFitIsCutToTheBuffer) {
  // 2000 bytes announced and present, for a buffer of 656.
  std::vector<uint8_t> data(2000);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so data copied from an
  // offset of a few bytes would not match.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  WriteRootFile("wpawn.grh", PictureFileOf(data, data.size()));
  PictureBuffer& buffer = s().Pics.PiecePictures[kWhitePawn];
  LoadPictureFile(s(), "wpawn.grh", buffer);
  // Cutting the data is not an error: the first 656 bytes are kept and the rest is dropped without
  // a message.
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(buffer.bytes.size(), 656u);
  EXPECT_TRUE(std::equal(buffer.bytes.begin(), buffer.bytes.end(), data.begin()));
}

TEST_F(Loading, AnAnnouncedSizeBeyondTheBufferIsCutAndThePutRefused) {
  // A block whose head claims more rows than the buffer holds: loaded cut,
  // and the put refuses it rather than read past the buffer.
  const std::vector<uint8_t> block = SolidBlock(64, 100);  // 804 bytes
  WriteRootFile("brook.grh", PictureFileOf(block, block.size()));
  const auto before = screen().Bits();
  s().Pics.LoadPictures = kTrue;
  PutPiecePicture(s(), "BR", 0, 0);
  // The one error comes from the put, since a load that is cut raises none. The head still claims
  // 100 rows of 8 bytes, while the 652 bytes after it hold only 81 full rows.
  EXPECT_EQ(errors, std::vector<int>{5});
  EXPECT_EQ(screen().Bits(), before);
}

struct DamagedCase {
  const char* name;
  std::vector<uint8_t> file;
};

TEST_F(Loading, ADamagedFileLoadsNothing) {
  const std::vector<uint8_t> block = SolidBlock(8, 2);
  // The second argument is the length written to the header, independent of the data that follows.
  // The block itself is only 4 + 2 * 1 = 6 bytes.
  std::vector<uint8_t> short_data = PictureFileOf(block, 100);  // 6 of 100 bytes
  const DamagedCase cases[] = {
      {"empty", {}},
      {"half a header", {0xFD, 0, 0}},
      {"data shorter than announced", short_data},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A buffer of its own for each case, 164 elements or 656 bytes, so that one case cannot hide
    // what another has written.
    PictureBuffer buffer(164);
    // A mark to show that the old content survives. A loader that copied the data before checking
    // its length would overwrite this byte.
    buffer.bytes[0] = 0xAA;
    WriteRootFile("wbishop.grh", c.file);
    errors.clear();
    LoadPictureFile(s(), "wbishop.grh", buffer);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(buffer.bytes.size(), 656u);
    EXPECT_EQ(buffer.bytes[0], 0xAA);
    EXPECT_TRUE(std::all_of(buffer.bytes.begin() + 1, buffer.bytes.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(Loading, TheHeaderIsNotExaminedAndNothingBeyondNIsRead) {
  const std::vector<uint8_t> block = SolidBlock(8, 2);
  std::vector<uint8_t> file = PictureFileOf(block, block.size());
  // Bytes 5 and 6 are left alone, because they hold the length that the loader does use.
  file[0] = 0x00;
  file[1] = 0x12;
  file[4] = 0x34;
  file.push_back(0x77);  // a byte after the announced data
  WriteRootFile("wqueen.grh", file);
  PictureBuffer& buffer = s().Pics.PiecePictures[kWhiteQueen];
  LoadPictureFile(s(), "wqueen.grh", buffer);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), buffer.bytes.begin()));
  // Index 6 is the first byte after the picture. It would be 0x77 if the loader had read to the
  // end of the file instead of stopping at the announced length.
  EXPECT_EQ(buffer.bytes[block.size()], 0);
}

TEST_F(Loading, WhileNotLoadingPiecesUseTheirBuffers) {
  const std::vector<uint8_t> block = SolidBlock(4, 1);
  WriteRootFile("wknight.grh", PictureFileOf(block, block.size()));
  s().Pics.LoadPictures = kFalse;
  PutPiecePicture(s(), "WN", 0, 0);
  // The file is present and valid, so the refusal can only come from the all-zero buffer, which
  // shows that no read took place.
  EXPECT_EQ(errors, std::vector<int>{5});  // never loaded: the file was not read
}

// --- the golden opening screen ------------------------------------------------

// A portable bitmap, black where the screen is dark.
std::string ToPbm(const Screen& screen) {
  std::string out = "P4\n640 200\n";
  // In this format a set bit is black, so each byte is inverted. The inner cast is needed because
  // ~ works on an int: 0xF0 becomes 0xFFFFFF0F and is cut back to 0x0F.
  for (const uint8_t byte : screen.Bits()) out.push_back(static_cast<char>(static_cast<uint8_t>(~byte)));
  return out;
}

// The screen against a golden bitmap (GAMBITRY_UPDATE_GOLDEN=1 writes it).
void ExpectGolden(const Screen& screen, const char* name) {
  const std::filesystem::path golden = std::filesystem::path(GAMBITRY_GOLDEN_DIR) / name;
  const std::string actual = ToPbm(screen);
  // Only the first character is looked at. The skip and the ASSERTs below return from this
  // function alone, so a calling test carries on with its next statement.
  if (const char* update = std::getenv("GAMBITRY_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
    std::ofstream(golden, std::ios::binary | std::ios::trunc) << actual;
    GTEST_SKIP() << "wrote " << golden;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden << " is missing; GAMBITRY_UPDATE_GOLDEN=1 writes it";
  std::stringstream expected;
  expected << in.rdbuf();
  // Both strings are indexed up to the same length below, so a golden file of another size must
  // stop here.
  ASSERT_EQ(expected.str().size(), actual.size());
  int differing = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    // Counts single pixels, not bytes: 0x0F against 0x0E adds 1. The size of the number tells a
    // small shift in one picture from a broken screen.
    for (int bit = 0; bit < 8; ++bit) differing += ((expected.str()[i] ^ actual[i]) >> bit) & 1;
  }
  EXPECT_EQ(differing, 0) << "pixels differ from " << golden;
}

TEST_F(SetUpSequence, MatchesTheGoldenOpeningScreen) {
  RunSetUpSequence(s(), true);
  ExpectGolden(screen(), "opening.pbm");
}

// The pixels of a square's 60 x 25 cell at its place on the screen.
std::vector<bool> CellAt(const Screen& screen, Pixel origin) {
  std::vector<bool> bits;
  for (int y = origin.y; y < origin.y + 25; ++y) {
    for (int x = origin.x; x < origin.x + 60; ++x) bits.push_back(screen.Pixel(x, y));
  }
  return bits;
}

// Seen from Black's side every square's cell, piece and board picture
// alike, is the cell the usual view draws for it, at the turned place; the
// mark follows too.
TEST_F(SetUpSequence, TheTurnedBoardDrawsEverySquareAtItsTurnedPlace) {
  RunSetUpSequence(s(), true);
  // This has to be a copy: the screen is redrawn below, and a reference would end up being
  // compared with itself.
  const Screen usual = screen();
  s().Pos.BoardTurned = kTrue;
  // Pieces are put by xor, so the turned position is drawn on a cleared screen to keep the old one
  // from mixing into it.
  s().P.ClearScreen();
  RunSetUpSequence(s(), true);
  ExpectGolden(screen(), "opening_turned.pbm");
  for (int square = 11; square <= 88; ++square) {
    // The range also runs over border cells such as 19 and 20, which have no square on the screen.
    if (!IsPlayingSquare(square)) continue;
    // Turning the board sends rank r to 9 - r and file f to 9 - f, which is 99 minus the square's
    // number: e4 (45) is drawn where d5 (54) usually stands.
    EXPECT_EQ(CellAt(screen(), SquareOrigin(99 - square)), CellAt(usual, SquareOrigin(square)))
        << SquareName(square);
  }
  EXPECT_EQ(ScreenOrigin(s(), 11), SquareOrigin(88));
  EXPECT_EQ(ScreenSquareUnder(s(), 5, 5), 18);      // h1 at the top left
  EXPECT_EQ(ScreenSquareUnder(s(), 479, 199), 81);  // a8 at the bottom right
  const Screen before_mark = screen();
  ToggleMark(s(), 45);
  // The mark for e4 must change the cell at its turned place and leave the cell where e4 usually
  // stands untouched.
  EXPECT_NE(CellAt(screen(), SquareOrigin(54)), CellAt(before_mark, SquareOrigin(54)));
  EXPECT_EQ(CellAt(screen(), SquareOrigin(45)), CellAt(before_mark, SquareOrigin(45)));
}

}  // namespace
}  // namespace gambitry::testing
