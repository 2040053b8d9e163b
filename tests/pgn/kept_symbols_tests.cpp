// SPDX-License-Identifier: GPL-3.0-or-later
// What an import keeps for PGN (the annotation symbols of its moves, its
// result) belongs to the moves it was made for: a game changed since shows
// the symbols of the moves still there only, and the result only while line
// 0 is as imported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pgn/game_tags.h"
#include "pgn_test_support.h"
#include "pgn_tool/pgn_tool.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

namespace fs = std::filesystem;
using gambitry::testing::TempDir;
using testing::GameBuilder;

std::string RunTool(const fs::path& dir, const std::vector<std::string>& args,
                    const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunPgnTool(args, dir, in, out, err), 0) << err.str();
  return out.str();
}

TEST(KeptSymbols, BelongToTheirMovesAndTheResultToTheImportedMainLine) {
  const struct {
    const char* what;
    const char* line0;
    const char* line1;  // after the second move, "" for none
    bool symbols;       // 2. Nf3 keeps its "??" ($4)
    const char* result;
  } cases[] = {
      {"as imported", "e2e4 e7e5 g1f3 b8c6", "", true, "1-0"},
      {"the move replaced", "e2e4 e7e5 f1c4 b8c6", "", false, "*"},
      {"the same move after other moves", "d2d4 d7d5 g1f3 b8c6", "", false, "*"},
      {"line 0 played on", "e2e4 e7e5 g1f3 b8c6 f1c4", "", true, "*"},
      {"line 0 as imported, a new line beside it", "e2e4 e7e5 g1f3 b8c6", "f1c4", true, "1-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RunTool(dir.path(), {"import", "-", "g"}, "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3?? Nc6 1-0\n");
    // The game as the program saved it after the changes.
    GameBuilder game;
    game.Line(0, -1, c.line0);
    if (*c.line1 != '\0') game.Line(1, game.Node(0, 2), c.line1);
    game.Save(dir.path(), "g");
    const std::string pgn = RunTool(dir.path(), {"export", "g", "--no-line-marks"});
    EXPECT_EQ(pgn.find("$4") != std::string::npos, c.symbols) << pgn;
    EXPECT_NE(pgn.find("[Result \"" + std::string(c.result) + "\"]"), std::string::npos) << pgn;
    const std::string end = std::string(" ") + c.result + "\n\n";
    EXPECT_EQ(pgn.substr(pgn.size() - end.size()), end) << pgn;
  }
}

// Kept without keys (before they were kept): symbols on the moves named,
// and the result, as the file says.
TEST(KeptSymbols, AFileWithoutKeysIsTakenAtItsWord) {
  TempDir dir;
  GameBuilder game;
  game.Line(0, -1, "e2e4 e7e5 g1f3 b8c6");
  game.Save(dir.path(), "g");
  fs::create_directory(dir.path() / "g");
  std::ofstream(dir.path() / "g" / "TAGS.PGN") << "[Result \"1-0\"]\n\n{[%nag 0 3 4]} {[%nag 0 9 1]} 1-0\n";
  const std::string pgn = RunTool(dir.path(), {"export", "g"});
  EXPECT_NE(pgn.find("2. Nf3 $4 Nc6 1-0"), std::string::npos) << pgn;
  // A symbol past $255 is damage: left out, so the export still reads.
  std::ofstream(dir.path() / "g" / "TAGS.PGN")
      << "[Result \"1-0\"]\n\n{[%nag 0 1 2345]} {[%nag 0 3 4]} 1-0\n";
  const std::string damaged = RunTool(dir.path(), {"export", "g"});
  EXPECT_NE(damaged.find("1. e4 e5 2. Nf3 $4 Nc6 1-0"), std::string::npos) << damaged;
}

TEST(KeptSymbols, TheKeysGoThroughTheTagsFile) {
  GameTags tags;
  tags.Result = "0-1";
  tags.Nags = {{{0, 3}, {4}}, {{1, 5}, {1, 14}}};
  tags.Keys = {{{0, 3}, 4000000000u}, {{1, 5}, 7}};
  tags.MainLine = 12345;
  GameTags back;
  std::string why;
  ASSERT_TRUE(ReadTagsFile(TagsFileText(tags), back, why)) << why;
  EXPECT_EQ(back.Nags, tags.Nags);
  EXPECT_EQ(back.Keys, tags.Keys);
  EXPECT_EQ(back.MainLine, tags.MainLine);
}

// The engine's evaluations kept by the annotation: through the file and
// back, a damaged command passed over, and at an export only those of
// positions the record still holds as they were judged.
TEST(KeptSymbols, TheEnginesEvaluationsGoThroughTheTagsFile) {
  GameBuilder g;
  g.Line(0, -1, "e2e4 e7e5 g1f3");
  const uint32_t key = PositionKey(*g.rec, 0, 2).value();
  GameTags tags;
  tags.Evals = {{{0, 0}, {PositionKey(*g.rec, 0, 0).value(), "+0.30", 0, ""}},
                {{0, 2}, {key, "#-2", 4, "Nc6"}},
                {{0, 3}, {key, "+1.00", 0, ""}}};  // another position's key
  GameTags back;
  std::string why;
  const std::string text = TagsFileText(tags);
  ASSERT_TRUE(ReadTagsFile(text, back, why)) << why;
  ASSERT_EQ(back.Evals.size(), 3u) << text;
  GameTags damaged;
  ASSERT_TRUE(ReadTagsFile("{[%evalof 0 1 x +0.20 0 -]} {[%evalof 0 1]} {[%evalofs 0 1 5 +1.00 0 -]} *",
                           damaged, why))
      << why;
  EXPECT_TRUE(damaged.Evals.empty());
  EXPECT_EQ(back.Evals[(std::pair{0, 2})].Eval, "#-2");
  EXPECT_EQ(back.Evals[(std::pair{0, 2})].Mark, 4);
  EXPECT_EQ(back.Evals[(std::pair{0, 2})].Better, "Nc6");
  EXPECT_EQ(back.Evals[(std::pair{0, 0})].Better, "");
  EXPECT_TRUE(HasAnything(back));
  KeepWhatStillHolds(back, *g.rec);
  EXPECT_EQ(back.Evals.count({0, 3}), 0u);
  EXPECT_EQ(back.Evals.size(), 2u);
}

}  // namespace
}  // namespace gambitry::pgn
