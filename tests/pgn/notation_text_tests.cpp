// SPDX-License-Identifier: GPL-3.0-or-later
// The notation screen's text against what the PGN writer writes for the
// same game: the same moves, numbers, comments and symbols in the same
// order, with the line numbers the screen adds.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pgn/notation_text.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "pgn_test_support.h"
#include "record/game_record.h"
#include "rules/move_table.h"
#include "support/core_rig.h"

namespace gambitry::pgn {
namespace {

using NagTable = std::map<std::pair<int, int>, std::vector<int>>;

PgnGame Exported(const RecordState& rec, const CommentMap& comments, const NagTable& nags, bool marks) {
  ExportChoices choices;
  choices.LineMarks = marks;
  choices.Nags = [&nags](int line, int node_num) {
    const auto it = nags.find({line, node_num});
    return it == nags.end() ? std::vector<int>() : it->second;
  };
  return RecordToPgn(
      rec,
      [&comments](int line, int node_num) {
        const auto it = comments.find({line, node_num});
        return it == comments.end() ? std::string() : it->second;
      },
      choices);
}

std::string Joined(const Notation& notation) {
  std::string text;
  for (const NotationWord& word : notation.Words) text += (text.empty() ? "" : " ") + word.Text;
  return text;
}

// The writer's movetext as the screen reads it: one blank between words,
// the symbols 1 to 6 as glyphs after their moves.
std::string WriterWords(const std::string& pgn) {
  std::istringstream in(pgn.substr(pgn.find("\n\n") + 2));
  std::string text;
  std::string word;
  while (in >> word) {
    if (word.size() == 2 && word[0] == '$' && !SymbolGlyph(word[1] - '0').empty()) {
      text += SymbolGlyph(word[1] - '0');
    } else {
      text += (text.empty() ? "" : " ") + word;
    }
  }
  return text;
}

// The screen's words without the line numbers it adds.
std::string WithoutLineNumbers(const std::string& text) {
  return std::regex_replace(text, std::regex("L[0-9]+: "), "");
}

TEST(NotationText, ReadsAsTheWriterWritesEverySample) {
  for (const testing::RecordSample& sample : testing::RecordSamples()) {
    const RecordState& rec = *sample.game->rec;
    NagTable nags;
    // A symbol on every third move of every line, the rarer ones too.
    for (int i = 0; i < kNodeCount - 1; ++i) {
      const NodeRecord& node = rec.NodeTable[static_cast<size_t>(i)];
      if (HoldsMove(rec, i) && node.NodeNum % 3 == 0) nags[{node.LineNum, node.NodeNum}] = {1 + i % 7, 14};
    }
    const Notation notation = GameNotation(Exported(rec, sample.game->comments, nags, true), PlyBase(rec));
    const std::string written = WritePgn(Exported(rec, sample.game->comments, nags, false));
    EXPECT_EQ(WithoutLineNumbers(Joined(notation)), WriterWords(written)) << sample.name;
    // Every move of the text is the record's, in reading order, each once.
    std::set<std::pair<int, int>> seen;
    for (const NotationMove& move : notation.Moves) {
      EXPECT_LT(FindNode(rec, static_cast<int16_t>(move.NodeNum), static_cast<int16_t>(move.Line)), NoNode)
          << sample.name << " line " << move.Line << " move " << move.NodeNum;
      EXPECT_TRUE(seen.insert({move.Line, move.NodeNum}).second) << sample.name;
    }
  }
}

TEST(NotationText, NestedVariationsCommentsAndSymbols) {
  testing::GameBuilder g;
  g.Line(0, -1, "e2e4 e7e5 g1f3 b8c6");
  g.Line(1, g.Node(0, 2), "b1c3 g8f6");
  g.Line(2, g.Node(1, 3), "f8c5");
  g.Line(3, g.Node(0, 4), "f1c4");  // after line 0's last move: its continuation
  g.Comment(1, 3, "Vienna");
  g.Comment(0, 0, "Open game");
  const NagTable nags = {{{0, 3}, {1}}, {{2, 4}, {6}}, {{0, 1}, {4, 20}}};
  const Notation notation = GameNotation(Exported(*g.rec, g.comments, nags, true), 0);
  EXPECT_EQ(Joined(notation),
            "{Open game} 1. e4?? $20 e5 2. Nf3! (L1: 2. Nc3 {Vienna} 2... Nf6 (L2: 2... Bc5?!)) 2... Nc6 "
            "L3: 3. Bc4 *");
  // The move of each word, and where its mark goes.
  ASSERT_EQ(notation.Moves.size(), 8u);
  const NotationWord& bc5 = notation.Words[8];
  ASSERT_EQ(bc5.Text, "(L2: 2... Bc5?!))");
  EXPECT_EQ(bc5.Text.substr(bc5.MarkFrom, bc5.MarkLength), "Bc5?!");
  const NotationMove& move = notation.Moves[static_cast<size_t>(bc5.Move)];
  EXPECT_EQ(move.Line, 2);
  EXPECT_EQ(move.NodeNum, 4);
  EXPECT_TRUE(move.FirstOfLine);
  std::vector<int> firsts;
  for (size_t i = 0; i < notation.Moves.size(); ++i) {
    if (notation.Moves[i].FirstOfLine) firsts.push_back(notation.Moves[i].Line);
  }
  EXPECT_EQ(firsts, (std::vector<int>{0, 1, 2, 3}));
}

TEST(NotationText, ASetUpGameStartsWithItsMoveNumber) {
  ChessState s;
  ASSERT_EQ(SetUpGameRecord(s.Rec, "6k1/8/8/8/8/8/r7/4K2R b K - 3 40"), "");
  gambitry::testing::StartPosition(s, StartBoard(s.Rec), false);
  ASSERT_EQ(SetUpGameRecord(s.Rec, "6k1/8/8/8/8/8/r7/4K2R b K - 3 40"), "");
  for (const auto& [from, to] : std::vector<std::pair<int, int>>{{21, 31}, {15, 17}, {31, 33}}) {
    RebuildMoveTable(s);
    ASSERT_TRUE(gambitry::testing::PlayMove(s, from, to).stands) << from << "-" << to;
  }
  const CommentMap comments = {{{0, 2}, "Castled"}};
  const Notation notation = GameNotation(Exported(s.Rec, comments, {}, true), PlyBase(s.Rec));
  EXPECT_EQ(Joined(notation), "40... Ra3 41. O-O {Castled} 41... Rc3 *");
  EXPECT_EQ(WithoutLineNumbers(Joined(notation)),
            WriterWords(WritePgn(Exported(s.Rec, comments, {}, false))));
}

TEST(NotationText, AGameWithoutMovesHasOnlyItsResult) {
  testing::GameBuilder g;
  g.Comment(0, 0, "Nothing yet");
  const Notation notation = GameNotation(Exported(*g.rec, g.comments, {}, true), 0);
  EXPECT_TRUE(notation.Moves.empty());
  EXPECT_EQ(Joined(notation), "{Nothing yet} *");
}

}  // namespace
}  // namespace gambitry::pgn
