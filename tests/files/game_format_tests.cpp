// SPDX-License-Identifier: GPL-3.0-or-later
// The GAM and HBD formats byte for byte, and the checking reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "files/game_files.h"
#include "record/game_record.h"
#include "record/record_replay.h"
#include "rules/board.h"
#include "support/sample_games.h"

namespace gambitry {
namespace {

using testing::CaptureGame;
using testing::EmptyGame;
using testing::OneMoveGame;
using testing::SmallGame;

// Checks the two saved files of a game in both directions. EncodeGam writes the move records and
// EncodeHbd the start board of each line; the tests pin their sizes, offsets and committed bytes.
// DecodeGame reads the pair back, rebuilds the lines from the moves and replays them against the
// start boards; it returns an empty string on success and otherwise a reason. The damage tests
// therefore start from a sound encoding, spoil it and expect a reason. RecordImage, the basis for
// telling whether a game has changed, is checked last.
const std::string kGolden = std::string(GAMBITRY_GOLDEN_DIR) + "/";
const std::string kSeeds = std::string(GAMBITRY_SOURCE_DIR) + "/tests/fuzz/seeds/game_files/";

// Binary mode keeps line-end bytes as they are. A file that cannot be opened reads as an empty
// string, so a missing golden file shows up as a difference at byte 0 with size 0.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a test reads it back. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Where two byte strings first differ, for a short failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // When one string is the beginning of the other, the loop stops at the shorter one's end and
  // that index is reported: "ab" and "abc" give byte 2 (sizes 2, 3).
  if (i == a.size() && i == b.size()) return "none";
  return "byte " + std::to_string(i) + " (sizes " + std::to_string(a.size()) + ", " +
         std::to_string(b.size()) + ")";
}

// Only the variable's presence counts, so even a value of 0 turns updating on.
bool Updating() {
  return std::getenv("GAMBITRY_UPDATE_GOLDEN") != nullptr;
}

// Each byte goes through uint8_t first; a plain char of 0x80 or more could be negative and would
// fill the high byte with ones. The last cast brings the sign back: FE FF is 0xFFFE, which is -2.
int16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

TEST(GameFormat, FileSizesFollowTheTables) {
  const auto rec = SmallGame();
  EXPECT_EQ(EncodeGam(*rec).size(), 16016u);
  EXPECT_EQ(EncodeHbd(*rec).size(), 468u);  // lines 0..2
  EXPECT_EQ(EncodeHbd(*EmptyGame()).size(), 156u);
}

TEST(GameFormat, RecordFieldsAreLittleEndianInTheirOrder) {
  auto rec = SmallGame();
  // These values make no playable move; they are picked to show byte order and sign, and the
  // encoder writes them unchecked. 300 is 0x012C, so its high byte 01 must come second, at offset
  // 5 of the record.
  rec->NodeTable[7] = NodeRecord{-2, 1, 300, 88, Code("BQ"), Code("PN"), 1000, -1};
  const std::string gam = EncodeGam(*rec);
  const size_t at = 7 * 16;
  EXPECT_EQ(Le16(gam, at), -2);
  EXPECT_EQ(static_cast<uint8_t>(gam[at]), 0xFE);
  EXPECT_EQ(static_cast<uint8_t>(gam[at + 1]), 0xFF);
  EXPECT_EQ(Le16(gam, at + 2), 1);
  EXPECT_EQ(Le16(gam, at + 4), 300);
  EXPECT_EQ(static_cast<uint8_t>(gam[at + 5]), 0x01);
  EXPECT_EQ(Le16(gam, at + 6), 88);
  EXPECT_EQ(gam.substr(at + 8, 4), "BQPN");
  EXPECT_EQ(Le16(gam, at + 12), 1000);
  EXPECT_EQ(Le16(gam, at + 14), -1);
  // Record 1 (the second record of the file) is e7-e5.
  EXPECT_EQ(Le16(gam, 16), 2);
  // Byte 20 is 16 + 4, the from square of record 1, and 22 is 16 + 6, its to square. Squares are
  // rank then file: 75 is e7, 55 is e5.
  EXPECT_EQ(Le16(gam, 20), 75);
  EXPECT_EQ(Le16(gam, 22), 55);
}

TEST(GameFormat, StartBoardsAreCells11To88LineByLine) {
  const auto rec = SmallGame();
  const std::string hbd = EncodeHbd(*rec);
  // Line 0, cell 11 is the white rook; cell 19 a border cell.
  EXPECT_EQ(hbd.substr(0, 2), "WR");
  // A cell's offset is (cell - 11) * 2 within its line's block. Border cells are written too, so
  // the offset needs no correction from one rank to the next.
  EXPECT_EQ(hbd.substr((19 - 11) * 2, 2), "KO");
  // Line 1 starts after e2-e4 e7-e5: e4 (45) holds the white pawn.
  EXPECT_EQ(hbd.substr(156 + (45 - 11) * 2, 2), "WP");
  EXPECT_EQ(hbd.substr(156 + (25 - 11) * 2, 2), "MT");
  // Line 2 after b1-c3: c3 (33) holds the knight, cell 88 the black rook.
  EXPECT_EQ(hbd.substr(312 + (33 - 11) * 2, 2), "WN");
  EXPECT_EQ(hbd.substr(312 + 77 * 2, 2), "BR");
}

// The committed files of a small game, compared byte for byte. With
// GAMBITRY_UPDATE_GOLDEN set they are written afresh, with the fuzz seeds.
TEST(GameFormat, GoldenFilesOfASmallGame) {
  const auto rec = SmallGame();
  const std::string gam = EncodeGam(*rec);
  const std::string hbd = EncodeHbd(*rec);
  // In an updating run the files are written first and then read back, so the comparisons below
  // can only show a failed write. A change of format is caught by a run without the variable.
  if (Updating()) {
    WriteFile(kGolden + "small_game.gam", gam);
    WriteFile(kGolden + "small_game.hbd", hbd);
  }
  EXPECT_EQ(FirstDifference(gam, ReadFile(kGolden + "small_game.gam")), "none");
  EXPECT_EQ(FirstDifference(hbd, ReadFile(kGolden + "small_game.hbd")), "none");
}

// A fuzz seed is the GAM file's length (two bytes, little-endian), the GAM
// file, then the HBD file.
std::string Seed(const RecordState& rec) {
  const std::string gam = EncodeGam(rec);
  std::string seed;
  // Low byte first: 16016 is 0x3E90, so a seed begins 90 3E. Two bytes are enough for any length
  // below 65536.
  seed.push_back(static_cast<char>(gam.size() & 0xFF));
  seed.push_back(static_cast<char>(gam.size() >> 8));
  return seed + gam + EncodeHbd(rec);
}

TEST(GameFormat, FuzzSeedsAreOurOwnGames) {
  const struct {
    const char* name;
    std::unique_ptr<RecordState> rec;
  } seeds[] = {{"empty", EmptyGame()},
               {"one_move", OneMoveGame()},
               {"small", SmallGame()},
               {"capture", CaptureGame()}};
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    const std::string path = kSeeds + seed.name + ".bin";
    // Writing comes before the comparison, so one updating run both renews the seed and passes.
    // Otherwise a change in the encoders or the sample games fails here until the seeds are
    // renewed.
    if (Updating()) WriteFile(path, Seed(*seed.rec));
    EXPECT_EQ(FirstDifference(ReadFile(path), Seed(*seed.rec)), "none");
  }
}

TEST(GameDecode, SavedGamesComeBackWholeWithTheirLines) {
  const std::function<std::unique_ptr<RecordState>()> games[] = {EmptyGame, OneMoveGame, SmallGame,
                                                                 CaptureGame};
  for (const auto& make : games) {
    const auto saved = make();
    auto loaded = std::make_unique<RecordState>();
    ASSERT_EQ(DecodeGame(EncodeGam(*saved), EncodeHbd(*saved), *loaded), "");
    EXPECT_EQ(loaded->NodeTable, saved->NodeTable);
    EXPECT_EQ(loaded->HighLine, saved->HighLine);
    // The files hold only move records and start boards, so equal LineTable entries here mean that
    // the decoder worked them out again.
    for (int line = 0; line <= saved->HighLine; ++line) {
      SCOPED_TRACE(line);
      EXPECT_EQ(loaded->LineTable[line], saved->LineTable[line]);
      EXPECT_EQ(loaded->LineStartBoards[line], saved->LineStartBoards[line]);
      EXPECT_EQ(StartNumber(*loaded, line), StartNumber(*saved, line));
    }
    for (int line = saved->HighLine + 1; line < kLineCount; ++line)
      EXPECT_EQ(loaded->LineTable[line].InUse, 0);
    // A loaded game stands at its start, whatever position was current when it was saved.
    EXPECT_EQ(loaded->CurrentLine, 0);
    EXPECT_EQ(loaded->CurrentNode, 0);
    EXPECT_EQ(CheckRecordInvariants(*loaded), "");
  }
}

TEST(GameDecode, LinesAreRebuiltFromTheirFirstMoves) {
  const auto saved = SmallGame();
  auto loaded = std::make_unique<RecordState>();
  ASSERT_EQ(DecodeGame(EncodeGam(*saved), EncodeHbd(*saved), *loaded), "");
  EXPECT_EQ(loaded->LineTable[1], (LineRecord{kTrue, 2, 0}));
  EXPECT_EQ(loaded->LineTable[2], (LineRecord{kTrue, 3, 1}));
  EXPECT_EQ(StartNumber(*loaded, 1), 2);
  EXPECT_EQ(StartNumber(*loaded, 2), 3);
  // A line from the opening position hangs on line 0 at number 0.
  const auto capture = CaptureGame();
  // loaded still holds the small game, so this also checks that a second load replaces the lines
  // of the first.
  ASSERT_EQ(DecodeGame(EncodeGam(*capture), EncodeHbd(*capture), *loaded), "");
  EXPECT_EQ(loaded->LineTable[1], (LineRecord{kTrue, 0, 0}));
}

// A line opened and left empty cannot be rebuilt: it is not in use, and at
// the top it gives its number back, so HighLine is the last line with moves.
TEST(GameDecode, AnEmptyLineIsNotRestored) {
  auto saved = SmallGame();
  BoardCells board = OpeningPosition();
  testing::OpenLine(*saved, 3, 4, 2, board);
  ASSERT_EQ(EncodeHbd(*saved).size(), 4u * 156);
  auto loaded = std::make_unique<RecordState>();
  ASSERT_EQ(DecodeGame(EncodeGam(*saved), EncodeHbd(*saved), *loaded), "");
  EXPECT_EQ(loaded->HighLine, 2);
  EXPECT_EQ(loaded->LineTable[3].InUse, 0);
  EXPECT_EQ(loaded->NodeTable, saved->NodeTable);
}

TEST(GameDecode, ARefusedPairLeavesTheTargetAsItWas) {
  const auto target = SmallGame();
  const auto before = SmallGame();
  const auto other = OneMoveGame();
  // 16000 bytes is one record short. The target already holds a different game, so even a partly
  // written table would show in the comparisons below.
  EXPECT_NE(DecodeGame(EncodeGam(*other).substr(0, 16000), EncodeHbd(*other), *target), "");
  EXPECT_EQ(target->NodeTable, before->NodeTable);
  EXPECT_EQ(target->LineTable, before->LineTable);
  EXPECT_EQ(target->HighLine, before->HighLine);
}

// Damaged copies of the small game's files, each refused.
struct Damage {
  const char* what;
  // Takes both files, as a case may spoil either one, and changes them in place.
  std::function<void(std::string& gam, std::string& hbd)> apply;
};

// The reverse of Le16; field is a byte offset within the record, so record 2 with kFrom writes
// bytes 36 and 37. Going through uint16_t makes -1 the bytes FF FF.
void Set16(std::string& bytes, size_t record, size_t field, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  bytes[record * 16 + field] = static_cast<char>(u & 0xFF);
  bytes[record * 16 + field + 1] = static_cast<char>(u >> 8);
}

// Byte offsets within a 16-byte record, in the order the encoder writes the fields. The enum is
// unscoped so that its values can be added and passed as size_t. kMat and kSpec are two-letter
// codes, not numbers, so cases replace their text instead of calling Set16.
enum Field : size_t { kNum = 0, kLine = 2, kFrom = 4, kTo = 6, kMat = 8, kSpec = 10, kNext = 12, kPrev = 14 };

TEST(GameDecode, DamagedFilesAreRefused) {
  const Damage cases[] = {
      {"GAM one byte short", [](std::string& g, std::string&) { g.pop_back(); }},
      {"GAM one byte long", [](std::string& g, std::string&) { g.push_back('\0'); }},
      {"GAM empty", [](std::string& g, std::string&) { g.clear(); }},
      {"HBD empty", [](std::string&, std::string& h) { h.clear(); }},
      {"HBD cut inside a line", [](std::string&, std::string& h) { h.resize(300); }},
      {"HBD without line 2", [](std::string&, std::string& h) { h.resize(312); }},
      {"HBD of 101 lines", [](std::string&, std::string& h) { h.append(98 * 156, 'M'); }},
      {"HBD cell not a code", [](std::string&, std::string& h) { h[40] = 'Z'; }},
      {"line number 100", [](std::string& g, std::string&) { Set16(g, 4, kLine, 100); }},
      {"line number -2", [](std::string& g, std::string&) { Set16(g, 4, kLine, -2); }},
      {"first record free", [](std::string& g, std::string&) { Set16(g, 0, kLine, -1); }},
      {"no-move record used", [](std::string& g, std::string&) { Set16(g, 1000, kLine, 0); }},
      {"square 0 in a move", [](std::string& g, std::string&) { Set16(g, 2, kFrom, 0); }},
      {"square 89", [](std::string& g, std::string&) { Set16(g, 2, kTo, 89); }},
      {"square 20 (border)", [](std::string& g, std::string&) { Set16(g, 2, kTo, 20); }},
      {"square -5", [](std::string& g, std::string&) { Set16(g, 2, kFrom, -5); }},
      {"material not a code", [](std::string& g, std::string&) { g[2 * 16 + kMat] = 'X'; }},
      {"material KO", [](std::string& g, std::string&) { g.replace(2 * 16 + kMat, 2, "KO"); }},
      {"special unknown", [](std::string& g, std::string&) { g.replace(2 * 16 + kSpec, 2, "PK"); }},
      {"next index 1001", [](std::string& g, std::string&) { Set16(g, 2, kNext, 1001); }},
      {"next index -1", [](std::string& g, std::string&) { Set16(g, 2, kNext, -1); }},
      {"prev index 1000", [](std::string& g, std::string&) { Set16(g, 2, kPrev, 1000); }},
      {"prev index -2", [](std::string& g, std::string&) { Set16(g, 2, kPrev, -2); }},
      {"node number 1001", [](std::string& g, std::string&) { Set16(g, 2, kNum, 1001); }},
      {"next to itself", [](std::string& g, std::string&) { Set16(g, 2, kNext, 2); }},
      {"cycle through next", [](std::string& g, std::string&) { Set16(g, 2, kNext, 0); }},
      {"prev to itself", [](std::string& g, std::string&) { Set16(g, 2, kPrev, 2); }},
      {"next out of sequence", [](std::string& g, std::string&) { Set16(g, 2, kNum, 7); }},
      {"next into a free record", [](std::string& g, std::string&) { Set16(g, 2, kNext, 9); }},
      {"next into another line", [](std::string& g, std::string&) { Set16(g, 1, kNext, 3); }},
      {"prev into a later line", [](std::string& g, std::string&) { Set16(g, 3, kPrev, 5); }},
      {"line 0 move with no prev", [](std::string& g, std::string&) { Set16(g, 2, kPrev, -1); }},
      {"line 2 starting twice",
       [](std::string& g, std::string&) {
         Set16(g, 6, kNum, 3);
         Set16(g, 6, kLine, 2);
         Set16(g, 6, kFrom, 11);
         Set16(g, 6, kTo, 31);
         g.replace(6 * 16 + kMat, 4, "MTRM");
         Set16(g, 6, kNext, 1000);
         Set16(g, 6, kPrev, 1);
       }},
      {"first record numbered 2", [](std::string& g, std::string&) { Set16(g, 0, kNum, 2); }},
      // The pair holds together only when replaying it gives its start boards.
      {"line 1 starting at the opening position",
       [](std::string&, std::string& h) { h.replace(156, 156, h.substr(0, 156)); }},
      {"line 2 starting where line 1 does",
       [](std::string&, std::string& h) { h.replace(312, 156, h.substr(156, 156)); }},
      {"empty line 0 start board",
       [](std::string&, std::string& h) {
         for (int k = 11; k <= 88; ++k) {
           // Cells ending in 9 or 0 are border and keep their code, so only the 64 squares are
           // emptied and the border stays valid.
           if (k % 10 != 9 && k % 10 != 0) h.replace(static_cast<size_t>(k - 11) * 2, 2, "MT");
         }
       }},
      {"a piece on a border cell", [](std::string&, std::string& h) { h.replace((19 - 11) * 2, 2, "WP"); }},
      // Moves this program never records.
      {"a move from an empty square",
       [](std::string& g, std::string&) {
         // d3 to d4: both squares are on the board, but d3 is empty after e2-e4 e7-e5, which only
         // the replayed position can tell.
         Set16(g, 2, kFrom, 34);
         Set16(g, 2, kTo, 44);
       }},
      {"a move by the side not to move",
       [](std::string& g, std::string&) {
         // b8 to c6 is a move the black knight could make, but record 2 is number 3 and odd
         // numbers are White's.
         Set16(g, 2, kFrom, 82);
         Set16(g, 2, kTo, 63);
       }},
      {"a move naming a piece it did not take", [](std::string& g, std::string&) { g.replace(2 * 16 + kMat, 2, "BQ"); }},
      {"a knight move recorded as en passant", [](std::string& g, std::string&) { g.replace(2 * 16 + kSpec, 2, "EP"); }},
      {"a knight move recorded as castling", [](std::string& g, std::string&) { g.replace(2 * 16 + kSpec, 2, "CK"); }},
      {"a knight move recorded as a promotion", [](std::string& g, std::string&) { g.replace(2 * 16 + kSpec, 2, "PQ"); }},
  };
  const auto saved = SmallGame();
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::string gam = EncodeGam(*saved);
    std::string hbd = EncodeHbd(*saved);
    d.apply(gam, hbd);
    auto out = std::make_unique<RecordState>();
    const std::string why = DecodeGame(gam, hbd, *out);
    EXPECT_NE(why, "");
    // The test only asks for some reason. Setting SHOW_WHY prints each one, which tells whether a
    // case was refused by the check it was written for.
    if (std::getenv("SHOW_WHY")) printf("%s -> %s\n", d.what, why.c_str());
  }
}

TEST(GameDecode, FreeRecordsAreOnlyCheckedForBeingFree) {
  const auto saved = SmallGame();
  std::string gam = EncodeGam(*saved);
  // Records 9 and 1000 are free: whatever else they hold carries no meaning.
  for (const size_t free : {size_t{9}, size_t{1000}}) {
    for (size_t b = free * 16; b < (free + 1) * 16; ++b) gam[b] = '\x7F';
    // This must follow the fill, which overwrote the line number as well; -1 there is what marks a
    // record as free.
    Set16(gam, free, kLine, -1);
  }
  // Record 1000 now points to itself, a loop that would be refused in a record in use.
  Set16(gam, 1000, kNext, 1000);
  auto out = std::make_unique<RecordState>();
  EXPECT_EQ(DecodeGame(gam, EncodeHbd(*saved), *out), "");
  // Record 1000 still stands for "no move" the way the program reads it.
  EXPECT_EQ(out->NodeTable[NoNode].NodeNum, 0);
  // None of the file's bytes for record 1000 come through: the loaded record has fixed values,
  // number 0, prev -1 and next 0.
  EXPECT_EQ(out->NodeTable[NoNode].PrevIndex, -1);
  EXPECT_EQ(out->NodeTable[NoNode].NextIndex, 0);
  EXPECT_EQ(out->NodeTable[9].LineNum, -1);
}

// Line 0: e2-e4 a7-a6 e4-e5, then d7-d5 in one or two steps (a2-a3 between),
// then e5xd6 recorded as en passant.
std::unique_ptr<RecordState> EnPassantGame(bool double_step) {
  auto rec = testing::EmptyGame();
  using testing::PutMove;
  // The values are record index, line, number, from square, to square and the index of the move
  // before. PutMove also makes that earlier record's next index point to the new one.
  PutMove(*rec, {0, 0, 1, 25, 45, -1});
  PutMove(*rec, {1, 0, 2, 71, 61, 0});
  PutMove(*rec, {2, 0, 3, 45, 55, 1});
  // x is the next record index and num the next move number; both branches leave them ready for
  // the capture.
  int16_t x = 3;
  int16_t num = 4;
  if (double_step) {
    PutMove(*rec, {x, 0, num++, 74, 54, static_cast<int16_t>(x - 1)});
    ++x;
  } else {
    // The slow way needs a white move between the two black ones, so that the sides still
    // alternate: d7-d6 is number 4, a2-a3 is 5, d6-d5 is 6, and the capture becomes number 7 in
    // record 6.
    PutMove(*rec, {3, 0, num++, 74, 64, 2});
    PutMove(*rec, {4, 0, num++, 21, 31, 3});
    PutMove(*rec, {5, 0, num++, 64, 54, 4});
    x = 6;
  }
  // The pawn goes from e5 to the empty d6 while the pawn taken stands on d5, so the material has
  // to name it: the to square does not show it.
  PutMove(*rec, {x, 0, num, 55, 64, static_cast<int16_t>(x - 1)}, Code("BP"));
  rec->NodeTable[static_cast<size_t>(x)].Special = Code("EP");
  return rec;
}

TEST(GameDecode, EnPassantOnlyRightAfterTheTwoSquareAdvance) {
  for (const bool double_step : {true, false}) {
    SCOPED_TRACE(double_step ? "after d7-d5" : "after d7-d6 and d6-d5");
    const auto rec = EnPassantGame(double_step);
    auto out = std::make_unique<RecordState>();
    // In both games the pawns stand on e5 and d5 before the capture, and the files differ in how
    // the black pawn got there. The pair must load only after the two-square advance.
    const std::string why = DecodeGame(EncodeGam(*rec), EncodeHbd(*rec), *out);
    EXPECT_EQ(why.empty(), double_step) << why;
  }
}

// A game saved before any move: record 0 holds no move, and its material
// and special fields were never set, so they hold whatever the table was
// made with.
TEST(GameDecode, AGameSavedBeforeAnyMoveLoadsAsTheOpeningPosition) {
  for (const std::string& fields : {std::string(4, '\0'), std::string(4, ' '), std::string("MTRM")}) {
    // The first byte is shown as a number, 0, 32 or 77, because a zero byte or a space would be
    // unreadable in the trace.
    SCOPED_TRACE(static_cast<int>(fields[0]));
    const auto empty = EmptyGame();
    std::string gam = EncodeGam(*empty);
    // Record 0 starts the file, so kMat is already the file offset; the four bytes cover material
    // and special together.
    gam.replace(kMat, 4, fields);
    auto out = std::make_unique<RecordState>();
    ASSERT_EQ(DecodeGame(gam, EncodeHbd(*empty), *out), "");
    EXPECT_EQ(out->NodeTable[0].NodeNum, 0);
    EXPECT_EQ(out->NodeTable[0].NextIndex, NoNode);
    EXPECT_EQ(out->HighLine, 0);
    EXPECT_TRUE(SameStartBoard(*out, 0, OpeningPosition()));
    EXPECT_EQ(CheckRecordInvariants(*out), "");
  }
}

// A move played over a line's continuation left the continuation in the
// table, still marked with the line's number but linked from nothing:
// here 3. d2-d4 b8-c6 after 2...e7-e5 of line 0, beside 3. g1-f3. With a
// line hanging off it, the line goes too; what can be stepped through
// loads unchanged.
TEST(GameDecode, AnUnlinkedContinuationIsDroppedAndTheRestLoads) {
  for (const bool with_branch : {false, true}) {
    SCOPED_TRACE(with_branch ? "with a line branching off it" : "alone");
    const auto saved = SmallGame();
    auto file = SmallGame();
    // PutMove moves record 1's link from record 2 to record 6. The link is set back further down,
    // which leaves records 6 and 7 reachable from nothing.
    testing::PutMove(*file, {6, 0, 3, 24, 44, 1});
    testing::PutMove(*file, {7, 0, 4, 82, 63, 6});
    std::string hbd = EncodeHbd(*file);
    if (with_branch) {
      BoardCells board = OpeningPosition();
      testing::Play(board, 25, 45);
      testing::Play(board, 75, 55);
      testing::Play(board, 24, 44);
      testing::OpenLine(*file, 3, 3, 0, board);
      testing::PutMove(*file, {8, 3, 4, 77, 66, 6});
      hbd = EncodeHbd(*file);
    }
    // Record 2, g1-f3, is what line 0 links to after record 1.
    ASSERT_EQ(file->NodeTable[1].NextIndex, 6);
    // The HBD bytes are already taken, but they hold only start boards, so changing a link does
    // not make them stale.
    file->NodeTable[1].NextIndex = 2;
    auto out = std::make_unique<RecordState>();
    ASSERT_EQ(DecodeGame(EncodeGam(*file), hbd, *out), "");
    for (int x = 0; x < kNodeCount; ++x) {
      SCOPED_TRACE(x);
      // A free record's other fields carry no meaning.
      if (saved->NodeTable[x].LineNum < 0) {
        // This covers the dropped records too: 6 and 7, and 8 with the branch, are free in the
        // untouched game and must come back free.
        EXPECT_EQ(out->NodeTable[x].LineNum, -1);
      } else {
        EXPECT_EQ(out->NodeTable[x], saved->NodeTable[x]);
      }
    }
    EXPECT_EQ(out->HighLine, 2);
    EXPECT_EQ(CheckRecordInvariants(*out), "");
  }
}

TEST(GameDecode, EverySampleGameReplaysToItsStartBoards) {
  // The list's elements are const and a unique_ptr cannot be copied, so the loop has to bind them
  // by reference.
  for (const auto& rec : {SmallGame(), CaptureGame(), OneMoveGame(), EmptyGame()}) {
    auto out = std::make_unique<RecordState>();
    EXPECT_EQ(DecodeGame(EncodeGam(*rec), EncodeHbd(*rec), *out), "");
  }
}

// What "changed since the last save" compares: the two files' bytes, with
// whatever an earlier move left in a free record ignored.
TEST(RecordImage, IsTheFilesWithFreeRecordsAllAlike) {
  const auto game = SmallGame();
  const std::string image = RecordImage(*game);
  EXPECT_EQ(image.size(), EncodeGam(*game).size() + EncodeHbd(*game).size());
  // The first case below writes into record 999 and expects no change, which holds only while that
  // record is free.
  ASSERT_EQ(game->NodeTable[999].LineNum, -1);

  struct Case {
    const char* name;
    std::function<void(RecordState&)> change;
    bool same;
  };
  const Case cases[] = {
      {"LeftoversInAFreeRecord",
       [](RecordState& r) {
         // The line number stays -1, so the record is still free and its new contents must not
         // count as a change.
         r.NodeTable[999].NodeNum = 7;
         r.NodeTable[999].FromSquare = 25;
         r.NodeTable[999].Material = Code("BQ");
       },
       true},
      {"AMoveOfTheGame", [](RecordState& r) { r.NodeTable[0].ToSquare = 44; }, false},
      {"AStartBoard", [](RecordState& r) { r.LineStartBoards[0][45] = Code("WQ"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy, so the image taken above stays the one to compare with.
    auto changed = std::make_unique<RecordState>(*game);
    c.change(*changed);
    // Checked both ways: an image that ignored too much would fail the last two cases, one that
    // ignored nothing the first.
    EXPECT_EQ(RecordImage(*changed) == image, c.same);
  }
}

// A pair read without its TAGS.PGN gives a start only where a FEN reader
// takes it: an en passant capture to a square the side cannot take on
// gives none (the load then refuses the pair), the same capture to e3 does.
TEST(GameDecode, APairsStartIsAFenTheReaderTakes) {
  std::string hbd = EncodeHbd(*EmptyGame());
  for (int k = 11; k <= 88; ++k) {
    const char* code = k == 15 ? "WK" : k == 85 ? "BK" : k == 44 ? "BP" : k == 45 ? "WP" : "MT";
    hbd.replace(static_cast<size_t>(k - 11) * 2, 2, code);
  }
  const auto first_move = [](int to) {
    std::string gam = EncodeGam(*EmptyGame());
    const auto put16 = [&gam](size_t at, int value) {
      gam[at] = static_cast<char>(value & 0xff);
      gam[at + 1] = static_cast<char>(value >> 8);
    };
    put16(0, 1);  // NodeNum
    put16(2, 0);  // LineNum
    put16(4, 44);
    put16(6, to);
    gam.replace(8, 4, "WPEP");
    return gam;
  };
  EXPECT_EQ(StartFenOfPair(first_move(45), hbd), "");
  EXPECT_EQ(StartFenOfPair(first_move(35), hbd), "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
}

}  // namespace
}  // namespace gambitry
