// SPDX-License-Identifier: GPL-3.0-or-later
// What import makes of a PGN game, and what it refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pgn/pgn_reader.h"
#include "pgn/record_import.h"
#include "pgn_test_support.h"
#include "pgn_tool/pgn_tool.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

using gambitry::testing::TempDir;

// Checks how PGN text becomes a game record. Import runs the reader and then the converter, and
// turns a reader failure into an ImportError, so both stages report alike. Accepted games are
// compared as the text of DescribeRecord. Refused ones come from the table in Refusals, which two
// tests walk: one calls Import and checks message and place, the other runs the command-line tool
// in a temporary directory and checks its status, its output and that no file was added.
bool Import(std::string_view text, ImportedGame& out, ImportError& error) {
  PgnGame game;
  PgnReadError read;
  if (!ReadFirstGame(text, game, read)) {
    error = ImportError{read.Place, read.Message};
    return false;
  }
  return PgnToRecord(game, out, error);
}

// A refusal comes back as text too, so a comparison that expected a record fails with the reason
// in its output.
std::string Describe(std::string_view text) {
  auto out = std::make_unique<ImportedGame>();
  ImportError error;
  if (!Import(text, *out, error)) return "refused: " + error.Message;
  return testing::DescribeRecord(out->Rec);
}

// Knight moves there and back: n plies of a legal game, from the opening
// position, written with move numbers.
std::string Shuffle(int plies, std::string_view after_each = "") {
  // After four plies both knights are home again, so i % 4 yields a legal move at every ply.
  const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  std::string text;
  for (int i = 0; i < plies; ++i) {
    // White's plies have even i and carry the number: i = 0 gives "1. ", i = 2 gives "2. ", i =
    // 1000 gives "501. ".
    if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
    text += std::string(moves[i % 4]) + " ";
    if (!after_each.empty()) text += std::string(after_each) + " ";
  }
  return text;
}

TEST(Import, NumbersVariationsByMarksOrInTheOrderTheyAppear) {
  // Marks where every variation has one.
  EXPECT_EQ(Describe("1. e4 e5 (1... c5 {[%line 4]} 2. Nf3 (2. c3 {[%line 9]})) (1... e6 {[%line 2]}) *"),
            "line 0: 1.e2e4 2.e7e5\nline 2 (line 0 move 1): 2.e7e6\nline 4 (line 0 move 1): 2.c7c5 3.g1f3\n"
            "line 9 (line 4 move 2): 3.c2c3\n");
  // One variation without: all in text order, marks ignored.
  EXPECT_EQ(Describe("1. e4 e5 (1... c5 {[%line 4]} 2. Nf3 (2. c3)) (1... e6 {[%line 2]}) *"),
            "line 0: 1.e2e4 2.e7e5\nline 1 (line 0 move 1): 2.c7c5 3.g1f3\nline 2 (line 1 move 2): 3.c2c3\n"
            "line 3 (line 0 move 1): 2.e7e6\n");
  // A marked move of the main line starts that line there.
  EXPECT_EQ(Describe("1. e4 e5 2. Nf3 {[%line 3]} Nc6 *"),
            "line 0: 1.e2e4 2.e7e5\nline 3 (line 0 move 2): 3.g1f3 4.b8c6\n");
  // A variation of the game's first move is a line at the opening position;
  // a marked first move leaves line 0 empty.
  EXPECT_EQ(Describe("1. e4 (1. d4 d5) e5 *"),
            "line 0: 1.e2e4 2.e7e5\nline 1 (opening position): 1.d2d4 2.d7d5\n");
  EXPECT_EQ(Describe("1. e4 {[%line 2]} e5 *"), "line 2 (opening position): 1.e2e4 2.e7e5\n");
}

TEST(Import, RecordsSpecialMovesAsTheBoardDoes) {
  // 5.e5d6 lands on an empty square, yet the pawn it takes is recorded as xBP, with /EP telling it
  // from a plain capture.
  EXPECT_EQ(Describe("1. e4 Nf6 2. e5 d5 3. exd6 e6 4. Nf3 Bxd6 5. Bc4 O-O 6. O-O *"),
            "line 0: 1.e2e4 2.g8f6 3.e4e5 4.d7d5 5.e5d6xBP/EP 6.e7e6 7.g1f3 8.f8d6xWP 9.f1c4 10.e8g8/CK "
            "11.e1g1/CK\n");
  // A promotion that captures keeps both facts: bxa8=N gives xBR for the rook taken and /PN for
  // the piece made.
  EXPECT_EQ(
      Describe("1. a4 h5 2. a5 h4 3. a6 h3 4. axb7 hxg2 5. bxa8=N gxh1=Q *"),
      "line 0: 1.a2a4 2.h7h5 3.a4a5 4.h5h4 5.a5a6 6.h4h3 7.a6b7xBP 8.h3g2xWP 9.b7a8xBR/PN 10.g2h1xWR/PQ\n");
}

TEST(Import, KeepsCommentsByPosition) {
  auto out = std::make_unique<ImportedGame>();
  ImportError error;
  ASSERT_TRUE(
      Import("{start} 1. e4 {first [%clk 0:10:00]} {second} e5 ({before} 1... c5 {[%line 1] sicilian})\n"
             "; a line comment\n2. Nf3 {[%linestart 7] nowhere to go} *",
             *out, error))
      << error.Message;
  // Keys are {line, ply}, with ply 0 for the place before a line's first move; hence {1, 0} for
  // "before", which opens the variation. Two comments on one move are joined by a blank, and the
  // bracketed commands drop out of the text. The comment after the closed variation belongs to
  // 1... e5 again, {0, 2}.
  const CommentMap expected = {{{0, 0}, "start"},    {{0, 1}, "first second"},   {{1, 0}, "before"},
                               {{1, 2}, "sicilian"}, {{0, 2}, "a line comment"}, {{0, 3}, "nowhere to go"}};
  EXPECT_EQ(out->Comments, expected);
}

TEST(Import, AcceptsTheOpeningPositionAsFen) {
  EXPECT_EQ(
      Describe(
          "[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 *"),
      "line 0: 1.e2e4\n");
  // The names other readers take for standard chess, in any case.
  for (const char* name : {"Standard", "Regular", "chess", "NORMAL", "Classical", "Orthodox", "Traditional",
                           "standard chess", " Standard ", "fromPosition", "From position"}) {
    EXPECT_EQ(Describe("[Variant \"" + std::string(name) + "\"]\n\n1. e4 *"), "line 0: 1.e2e4\n") << name;
  }
  EXPECT_EQ(
      Describe("[Variant \"From Position\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 "
               "1\"]\n\n1. e4 *"),
      "line 0: 1.e2e4\n");
  // A game without moves is accepted: its description is empty, where a refusal would give text.
  EXPECT_EQ(Describe("[Event \"empty\"]\n\n*"), "");
}

// A game that import must refuse, with the start of the expected message and the place it names.
// Lines and columns count from 1, which leaves 0 free to mean unchecked.
struct Refusal {
  const char* name;
  std::string text;
  std::string message;
  int line;    // 0: not checked
  int column;  // 0: not checked
};

std::vector<Refusal> Refusals() {
  // 100 variations, one after each move: the last would be line 100.
  std::string with_variations;
  const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  for (int i = 0; i < 100; ++i) {
    if (i % 2 == 0) with_variations += std::to_string(i / 2 + 1) + ". ";
    with_variations += std::string(moves[i % 4]) + (i % 2 == 0 ? " (a3) " : " (a6) ");
  }
  // A place points at the move itself, past its number: in "1. e4 e5 2. Ke3 *" the K is column 13.
  // A bad tag is placed at column 1 of its line, an unclosed variation at its opening parenthesis.
  return {
      // Positions that cannot arise, each refused with what is wrong.
      {"side not to move in check", "[Event \"x\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2r b - - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: White is in check with Black to move", 2, 1},
      {"pawn on the last rank", "[FEN \"P3k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: a White pawn stands on a8, on the last rank",
       1, 1},
      {"pawn on the first rank", "[FEN \"4k3/8/8/8/8/8/8/p3K3 w - - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: a Black pawn stands on a1, on the first rank",
       1, 1},
      {"two kings", "[FEN \"4k3/8/8/8/8/8/8/K3K3 w - - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: White has more than one king", 1, 1},
      {"no king", "[FEN \"8/8/8/8/8/8/8/4K3 w - - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: Black has no king", 1, 1},
      {"castling without the rook", "[FEN \"4k3/8/8/8/8/8/8/4K3 w K - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: castling right K without the king on e1 and "
       "the rook on h1",
       1, 1},
      {"en passant without the pawn", "[FEN \"4k3/8/8/8/8/8/8/4K3 w - e6 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: en passant square e6 without the pawn that "
       "just passed it",
       1, 1},
      {"nine pawns", "[FEN \"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: White has 9 pawns, more than 8", 1, 1},
      {"a check no move gives", "[FEN \"4k3/8/8/8/8/3n4/8/r3K2q w - - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: White is in check from 3 pieces at once, "
       "which no move can give",
       1, 1},
      {"a clock the record cannot keep", "[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 12000 90\"]\n\n*",
       "the FEN tag names no position the game can start from: the half-move clock 12000 is above 9999", 1,
       1},
      {"unreadable FEN", "[FEN \"4k3/8/8/8/8/8/8/4K3 x - - 0 1\"]\n\n*",
       "the FEN tag names no position the game can start from: side to move: 'x' is neither w nor b", 1, 1},
      {"move from the set-up not legal", "[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 40\"]\n\n40... Ke1 *",
       "40... Ke1 is not a legal move here", 3, 7},
      {"variant", "[Variant \"Chess960\"]\n\n1. e4 *",
       "the game is of the variant \"Chess960\", not standard chess", 1, 1},
      {"illegal move", "1. e4 e5 2. Ke3 *", "2. Ke3 is not a legal move here", 1, 13},
      {"illegal in a variation", "1. e4 e5 (1... c5 2. Nf3 Qxf3) *", "2... Qxf3 is not a legal move here", 1,
       26},
      {"ambiguous move", "1. d4 d5 2. Nf3 Nf6\n3. Nd2 *", "3. Nd2 is ambiguous here", 2, 4},
      {"not a move", "1. e4 e5 2. Zz9 *", "2. Zz9 is not a move", 1, 13},
      {"null move", "1. e4 -- *", "1... -- is a null move, which the record cannot hold", 1, 7},
      // A message quotes a few dozen characters of the input, however long it is.
      {"a long token", "1. e4 " + std::string(100000, 'a') + " *",
       "1... " + std::string(40, 'a') + "... is not a move", 1, 7},
      {"a long variant", "[Variant \"" + std::string(5000, 'x') + "\"]\n\n1. e4 *",
       "the game is of the variant \"" + std::string(40, 'x') + "...\", not standard chess", 1, 1},
      {"a variation too many", with_variations + "*",
       "the variation 50... a6 would be line 100; the record holds lines 0 to 99", 0, 0},
      {"a move too many", Shuffle(1001) + "*",
       "501. Nf3 is one move too many: the record holds at most 1000 moves", 0, 0},
      {"a comment past ply 999", Shuffle(1000, "{late}") + "*",
       "the comment on 500... Ng8 has no comment file", 0, 0},
      {"a mark twice", "1. e4 e5 (1... c5 {[%line 1]}) (1... c6 {[%line 1]}) *",
       "1... c6 is marked as line 1 a second time", 1, 38},
      {"a mark out of range", "1. e4 e5 (1... c5 {[%line 100]}) *",
       "1... c5 is marked as line 100; the record holds lines 1 to 99 beside line 0", 1, 16},
      {"a variation marked line 0", "1. e4 e5 (1... c5 {[%line 0]}) *",
       "1... c5 is marked as line 0; the record holds lines 1 to 99 beside line 0", 1, 16},
      {"a mark below its parent", "1. e4 e5 (1... c5 {[%line 5]} 2. Nf3 (2. c3 {[%line 3]})) *",
       "2. c3 is marked as line 3 but branches off line 5; a line's number must be above its parent's", 1,
       42},
      {"unclosed variation", "1. e4 e5 (1... c5 2. Nf3 *", "a variation is not closed", 1, 10},
  };
}

TEST(Import, RefusesWhatTheRecordCannotHoldAndNamesThePlace) {
  for (const Refusal& r : Refusals()) {
    auto out = std::make_unique<ImportedGame>();
    ImportError error;
    // Stops the test at the first game accepted, since there is no error to examine then.
    ASSERT_FALSE(Import(r.text, *out, error)) << r.name;
    // Compares the beginning alone, so a message may go on after the expected text; one that is
    // too short still fails.
    EXPECT_EQ(error.Message.substr(0, r.message.size()), r.message) << r.name;
    // The prefix check would miss a long tail, such as the rest of the 100000-character token.
    EXPECT_LT(error.Message.size(), 200u) << r.name;
    if (r.line != 0) {
      EXPECT_EQ(error.Place.Line, r.line) << r.name;
      EXPECT_EQ(error.Place.Column, r.column) << r.name;
    }
  }
}

TEST(Import, ARefusedGameWritesNothing) {
  for (const Refusal& r : Refusals()) {
    TempDir dir;
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before the tool reads it.
    std::ofstream(dir.path() / "bad.pgn") << r.text;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunPgnTool({"import", "bad.pgn", "game"}, dir.path(), in, out, err), 1) << r.name;
    const std::string place =
        r.line == 0 ? "bad.pgn:"
                    : "bad.pgn:" + std::to_string(r.line) + ":" + std::to_string(r.column) + ": ";
    // rfind with position 0 can match at the very start only, which makes this a starts-with test.
    EXPECT_EQ(err.str().rfind("gambitry-pgn: " + place, 0), 0u) << r.name << ": " << err.str();
    EXPECT_NE(err.str().find("nothing written"), std::string::npos) << r.name;
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // The one entry is bad.pgn itself. A game file or a comment folder left behind would raise the
    // count, which is why each row has its own directory.
    EXPECT_EQ(entries, 1) << r.name;
  }
}

}  // namespace
}  // namespace gambitry::pgn
