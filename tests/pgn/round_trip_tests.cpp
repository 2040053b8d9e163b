// SPDX-License-Identifier: GPL-3.0-or-later
// Export then import gives back the same moves, lines and comments.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pgn/comment_text.h"
#include "pgn_test_support.h"
#include "pgn_tool/pgn_tool.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

using gambitry::testing::TempDir;

// Sends saved games out through the PGN tool and back in, then compares the record, the comments
// and the PGN text with what went in. ThroughPgn does the whole trip inside one temporary
// directory: save, export to a file, import under a second name, read the result from disk.
// RunTool runs one command on in-memory streams and also checks that a non-zero status comes with
// an error message. Two tests skip the trip and look at the exported text alone.
int RunTool(const std::filesystem::path& dir, std::vector<std::string> args,
            std::string* err_text = nullptr) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunPgnTool(args, dir, in, out, err);
  if (err_text != nullptr) *err_text = err.str();
  EXPECT_TRUE(status == 0 || !err.str().empty()) << "a failure says why";
  return status;
}

// The unique_ptr makes a Copy movable but not copyable, so one result owns its record.
struct Copy {
  std::unique_ptr<RecordState> rec = std::make_unique<RecordState>();
  CommentMap comments;
  std::string pgn;
};

// Saves the game, exports it with the tool, imports that as "copy".
Copy ThroughPgn(const testing::GameBuilder& game, const TempDir& dir) {
  Copy copy;
  game.Save(dir.path(), "game");
  std::string err;
  EXPECT_EQ(RunTool(dir.path(), {"export", "game", "-o", "game.pgn"}, &err), 0) << err;
  // "copy" is a new name in the directory, so the import needs no --force.
  EXPECT_EQ(RunTool(dir.path(), {"import", "game.pgn", "copy"}, &err), 0) << err;
  std::string why;
  // ASSERT macros need a function that returns void, so a failure here is only recorded and the
  // caller still gets a Copy.
  EXPECT_TRUE(ReadSavedGame(dir.path(), "copy", *copy.rec, copy.comments, why)) << why;
  std::ifstream in(dir.path() / "game.pgn");
  copy.pgn.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return copy;
}

TEST(RoundTrip, RecordGamesComeBackWithTheirMovesLinesAndComments) {
  for (const testing::RecordSample& sample : testing::RecordSamples()) {
    // Samples with refused moves cannot come back whole; the next test takes them.
    if (!sample.refused.empty()) continue;
    TempDir dir;
    const Copy copy = ThroughPgn(*sample.game, dir);
    EXPECT_EQ(testing::DescribeRecord(*copy.rec), testing::DescribeRecord(*sample.game->rec)) << sample.name;
    CommentMap expected;
    // The import returns normalized text, so the expected comments go through NormalComment first.
    for (const auto& [key, text] : sample.game->comments) expected[key] = NormalComment(text);
    EXPECT_EQ(copy.comments, expected) << sample.name << "\n" << copy.pgn;
    // The copy exports to the same text again.
    std::string err;
    EXPECT_EQ(RunTool(dir.path(), {"export", "copy", "-o", "again.pgn"}, &err), 0) << err;
    std::ifstream again(dir.path() / "again.pgn");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), copy.pgn)
        << sample.name;
  }
}

TEST(RoundTrip, RefusedMovesLeaveTheRestOfTheGameAndANote) {
  struct Expect {
    const char* name;
    const char* note;
  };
  // A sample may have several rows, as board-en-passant does, and each matching row is checked. A
  // note may be just a part of the full sentence.
  const Expect notes[] = {
      {"through-check",
       "Line 0 goes on with 5. e1-g1, which standard chess does not allow (it castles through check); the "
       "rest of "
       "the line is left out. Lines 2 and 3, which branch off that part, are left out too."},
      {"king-taken",
       "Line 0 goes on with 3. g1-f3, which standard chess does not allow (it leaves its own king in check); "
       "the "
       "rest of the line is left out."},
      {"king-moved", "(it castles after the king or the rook has moved)"},
      {"board-en-passant",
       "Line 0 goes on with 3... e4-d3, which standard chess does not allow (it is a pawn "
       "capture onto an empty square)"},
      {"board-en-passant", "Line 3 goes on with 3. g1-f3"},
  };
  for (const testing::RecordSample& sample : testing::RecordSamples()) {
    if (sample.refused.empty()) continue;
    TempDir dir;
    // The original's tree is built without the refused moves; the copy's needs nothing left out.
    const Copy copy = ThroughPgn(*sample.game, dir);
    // What could be written comes back, as the same tree of lines.
    EXPECT_EQ(testing::ExpectedTree(*copy.rec, {}), testing::ExpectedTree(*sample.game->rec, sample.refused))
        << sample.name;
    for (const Expect& e : notes) {
      if (sample.name != e.name) continue;
      // Joining the comments lets the note be found whichever position carries it.
      std::string joined;
      for (const auto& [key, text] : copy.comments) joined += text + "\n";
      EXPECT_NE(joined.find(e.note), std::string::npos) << sample.name << "\n" << joined;
    }
  }
}

TEST(RoundTrip, LinesKeepTheirNumbersAtTheEndOfTheirParents) {
  const std::vector<testing::RecordSample> samples = testing::RecordSamples();
  const auto it =
      std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.name == "continuations"; });
  // Stops the test before a missing sample would be dereferenced.
  ASSERT_NE(it, samples.end());
  const std::string expected =
      "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n"
      "[Result \"*\"]\n\n"
      "1. d4 ({Start of line 5} 1. e4 {[%line 5]} 1... e5) 1... d5 2. c4 {Queen's\n"
      "gambit} {[%linestart 1] Start of line 1} 2... e6 {[%line 1]} ({Start of line 2}\n"
      "2... c6 {[%line 2]}) 3. Nc3 {Branch position of line 3} {[%linestart 3] Start\n"
      "of line 3} 3... Nf6 {[%line 3]} 4. Bg5 Be7 {[%line 4]} *\n\n";
  EXPECT_EQ(testing::ExportText(*it->game), expected);
}

TEST(RoundTrip, CommentsOfPositionsNotInTheGameAreNotExported) {
  testing::GameBuilder game;
  game.Line(0, -1, "e2e4 e7e5");
  game.Comment(0, 2, "kept");
  game.Comment(0, 7, "no such move");
  game.Comment(4, 1, "no such line");
  const std::string pgn = testing::ExportText(game);
  EXPECT_NE(pgn.find("{kept}"), std::string::npos);
  EXPECT_EQ(pgn.find("no such"), std::string::npos) << pgn;
}

TEST(RoundTrip, ACommentsOwnCommandLikeTextStaysText) {
  testing::GameBuilder game;
  game.Line(0, -1, "e2e4 e7e5");
  game.Line(1, game.Node(0, 1), "c7c5");
  game.Comment(0, 1, "see [%line 1] and [%linestart 1] here");
  TempDir dir;
  const Copy copy = ThroughPgn(game, dir);
  // The export puts a space after the bracket, which keeps the import from reading a command. The
  // space stays, so the copy's comment differs from the original by it.
  EXPECT_NE(copy.pgn.find("{see [ %line 1] and [ %linestart 1] here}"), std::string::npos) << copy.pgn;
  EXPECT_EQ(testing::DescribeRecord(*copy.rec), testing::DescribeRecord(*game.rec));
  EXPECT_EQ(copy.comments, (CommentMap{{{0, 1}, "see [ %line 1] and [ %linestart 1] here"}}));
}

}  // namespace
}  // namespace gambitry::pgn
