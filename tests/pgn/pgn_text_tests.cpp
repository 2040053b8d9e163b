// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pgn/line_marks.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"

namespace gambitry::pgn {
namespace {

// Checks PGN text in both directions: ReadFirstGame turning text into a tree of PgnNode, WritePgn
// turning a tree into text, and ReadCommentCommands picking line marks out of comments. Read
// parses text that must be accepted, and GameShape flattens the tree into one string, so a whole
// game is compared in one step. Writer tests build trees with Move, compare the text after the
// tags through Movetext, and in several cases read it back. Inputs that must fail call
// ReadFirstGame directly, since Read counts a refusal as a test failure.
PgnGame Read(std::string_view text) {
  PgnGame game;
  PgnReadError error;
  // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value. After
  // a refusal the test is marked failed but the caller still gets game.
  EXPECT_TRUE(ReadFirstGame(text, game, error))
      << error.Place.Line << ":" << error.Place.Column << " " << error.Message;
  return game;
}

// The tree in one line: moves, [comments], <comments before>, (variations).
std::string Shape(const PgnNode& node) {
  std::string out;
  const PgnNode* current = &node;
  // Children.front() is the move played and the later children are its alternatives. The main line
  // is walked in this loop; each variation goes through a recursive call, so its own variations
  // nest in their own parentheses.
  while (!current->Children.empty()) {
    const PgnNode& main = current->Children.front();
    out += " " + main.San;
    for (const auto& c : main.CommentsAfter) out += " [" + c + "]";
    // Alternatives are printed after the main move and before its continuation, the order PGN text
    // has: e4 with children e5 and c5 gives " e4 e5 (c5) Nf3" when Nf3 follows e5.
    for (size_t i = 1; i < current->Children.size(); ++i) {
      const PgnNode& v = current->Children[i];
      out += " (";
      for (const auto& c : v.CommentsBefore) out += "<" + c + "> ";
      out += v.San;
      for (const auto& c : v.CommentsAfter) out += " [" + c + "]";
      out += Shape(v) + ")";
    }
    current = &main;
  }
  return out;
}

std::string GameShape(const PgnGame& game) {
  std::string out;
  // The root holds no move, so its CommentsAfter are the comments before the first move; Shape
  // alone would leave them out.
  for (const auto& c : game.Root.CommentsAfter) out += "[" + c + "]";
  return out + Shape(game.Root);
}

TEST(ReadFirstGame, ReadsTagsMovesCommentsAndVariations) {
  const PgnGame game = Read(
      "[Event \"A \\\"quoted\\\" \\\\ event\"]\n[White \"Someone\"]\n\n"
      "{start} 1. e4 {first} e5 (1... c5 {sicilian} 2. Nf3 (2. Nc3)) ({before} 1... e6) 2. Nf3 *\n");
  ASSERT_EQ(game.Tags.size(), 2u);
  EXPECT_EQ(game.Tag("Event"), "A \"quoted\" \\ event");
  EXPECT_EQ(game.Tag("White"), "Someone");
  EXPECT_EQ(game.Tag("Black"), "");
  EXPECT_EQ(game.Tags[1].Place.Line, 2);
  EXPECT_EQ(game.Result, "*");
  EXPECT_EQ(GameShape(game), "[start] e4 [first] e5 (c5 [sicilian] Nf3 (Nc3)) (<before> e6) Nf3");
  EXPECT_EQ(game.Root.Children[0].Place.Line, 4);
  // Columns count from 1: "{start}" fills 1 to 7 and "1." stands at 9, so e4 begins at 12.
  EXPECT_EQ(game.Root.Children[0].Place.Column, 12);
}

TEST(ReadFirstGame, IsLenientAsImportFormatAsks) {
  struct Case {
    const char* text;
    const char* shape;
  };
  // Numbers, $ codes, !? marks, e.p. and <...> leave nothing in the tree. A result or a new tag
  // pair ends the game, so the moves after it are not read. A comment behind a closed variation
  // belongs to the main move before it, which is why it shows ahead of (c5).
  const Case cases[] = {
      {"1.e4 e5 2.Nf3", " e4 e5 Nf3"},
      {"e4 e5 Nf3 *", " e4 e5 Nf3"},
      {"1. e4 $1 e5 !? 2. Nf3!! ?? Nc6", " e4 e5 Nf3 Nc6"},
      {"1. e4 e5 ; to the end of the line\n2. Nf3", " e4 e5 [ to the end of the line] Nf3"},
      {"% escape line\n1. e4\n%another\ne5", " e4 e5"},
      {"1. e4 d5 2. e5 f5 3. exf6 e.p. Nxf6", " e4 d5 e5 f5 exf6 Nxf6"},
      {"1. e4 d5 2. e5 f5 3. exf6e.p. Nxf6", " e4 d5 e5 f5 exf6 Nxf6"},
      {"1. e4 ( ) e5", " e4 e5"},
      {"1. e4 e5 (1... c5) {after the variation} 2. Nf3", " e4 e5 [after the variation] (c5) Nf3"},
      {"1. e4 e5 1-0 2. Nf3", " e4 e5"},
      {"1. e4 e5\n\n[Event \"next\"]\n1. d4 *", " e4 e5"},
      {"1. e4 e5 <reserved> 2. Nf3 1/2-1/2", " e4 e5 Nf3"},
      {"\xEF\xBB\xBF[Event \"bom\"]\r\n\r\n1. e4 e5\r\n2. Nf3 *\r\n", " e4 e5 Nf3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shape(Read(c.text).Root), c.shape) << c.text;
  }
  EXPECT_EQ(Read("1. e4 1-0").Result, "1-0");
  EXPECT_EQ(Read("1. e4 0-1").Result, "0-1");
  EXPECT_EQ(Read("1. e4 1/2-1/2").Result, "1/2-1/2");
}

TEST(ReadFirstGame, NamesThePlaceOfWhatItCannotRead) {
  struct Case {
    const char* text;
    int line;
    int column;
    const char* message;
  };
  // Something left open is reported where it was opened, not where the text ran out: the variation
  // running into a second line is still placed at 1:7, its "(". In the quoted "the rock" case
  // column 14 is the first character after the quote that ended the value.
  const Case cases[] = {
      {"", 1, 1, "there is no game in the file"},
      {"[Event \"x\"\n1. e4", 1, 1, "the tag Event is not closed with ]"},
      {"[Event x]", 1, 1, "a tag pair is not of the form [Name \"value\"]"},
      {"[Event \"x]\n", 1, 1, "the value of the tag Event is not closed with \""},
      {"[Event \"x]\r[Site \"y\"]", 1, 1, "the value of the tag Event is not closed with \""},
      {"[White \"Ann \"the rock\" Lee\"]", 1, 14,
       "the tag White has more after its value \"Ann \" where ] should close it (a \" inside a value is "
       "written "
       "\\\")"},
      {"1. e4 (1. d4 d5\n2. c4", 1, 7, "a variation is not closed"},
      {"1. e4 e5)", 1, 9, "a ) without ("},
      {"( 1. e4 ) e4", 1, 1, "a variation comes before any move it could stand for"},
      {"1. e4 {open", 1, 7, "a comment is not closed with }"},
      {"1. e4 }", 1, 7, "a } without {"},
      {"1. e4 (1. d4 *", 1, 7, "a variation is not closed"},
      {"1. e4 (1. d4 1-0", 1, 7, "a variation is not closed"},
      {"1. e4 &", 1, 7, "unexpected character '&'"},
      {"1. e4 $x", 1, 7, "a $ without a number"},
      {"1. e4 (1. d4\n[Event \"next\"]", 1, 7, "a variation is not closed"},
  };
  // deep and long_game must outlive limits and stay unchanged once it is built, because Case keeps
  // bare pointers from c_str().
  std::string deep = "1. e4";
  // "1. e4" is 5 characters and each " (1. d4" adds 7, so the k-th "(" stands at column 7k. With
  // 200 allowed, the 201st is refused, at 1407 = 7 + 7 * 200.
  for (int i = 0; i < 300; ++i) deep += " (1. d4";
  std::string long_game;
  // Makes 4400 moves of four characters each, space included. The 4001st is the first over the
  // limit and starts at column 4000 * 4 + 1 = 16001.
  for (int i = 0; i < 1100; ++i) long_game += "Nf3 Nf6 Ng1 Ng8 ";
  const Case limits[] = {
      {deep.c_str(), 1, 7 + 7 * 200,
       "variations are nested too deep, over the limit \"variation depth\" (200 variations)"},
      {long_game.c_str(), 1, 4000 * 4 + 1,
       "the game holds too many moves, over the limit \"moves\" (4000 moves)"},
  };
  for (const Case& c : limits) {
    PgnGame game;
    PgnReadError error;
    ASSERT_FALSE(ReadFirstGame(c.text, game, error));
    EXPECT_EQ(error.Message, c.message);
    // Labelled by message, since these texts run to thousands of characters.
    EXPECT_EQ(error.Place.Column, c.column) << c.message;
  }
  for (const Case& c : cases) {
    PgnGame game;
    PgnReadError error;
    ASSERT_FALSE(ReadFirstGame(c.text, game, error)) << c.text;
    EXPECT_EQ(error.Message, c.message) << c.text;
    EXPECT_EQ(error.Place.Line, c.line) << c.text;
    EXPECT_EQ(error.Place.Column, c.column) << c.text;
  }
}

// Children are taken by value, so trees are built from the last move back: a node changed after it
// was handed to its parent would not change the tree.
PgnNode Move(std::string san, std::vector<std::string> after = {}, std::vector<PgnNode> children = {},
             std::vector<std::string> before = {}) {
  PgnNode n;
  n.San = std::move(san);
  n.CommentsAfter = std::move(after);
  n.CommentsBefore = std::move(before);
  n.Children = std::move(children);
  return n;
}

std::string Movetext(const std::string& pgn) {
  // The first blank line ends the tag section; a game without tags begins straight with its
  // movetext.
  return pgn.front() == '[' ? pgn.substr(pgn.find("\n\n") + 2) : pgn;
}

TEST(WritePgn, NumbersMovesAsTheExportFormatAsks) {
  PgnGame game;
  game.Tags = {{"Event", "?", {}}, {"White", "a \"b\" \\", {}}};
  // 1. e4 {c} 1... e5 (1... c5 2. Nf3 (2. c3) 2... d6) 2. Nf3 Nc6 (2... d6) 3. Bb5
  PgnNode bb5 = Move("Bb5");
  PgnNode nc6 = Move("Nc6", {}, {bb5});
  PgnNode d6v = Move("d6");
  PgnNode nf3 = Move("Nf3", {}, {nc6, d6v});
  PgnNode d6 = Move("d6");
  PgnNode c3 = Move("c3");
  PgnNode nf3b = Move("Nf3", {}, {d6});
  PgnNode c5 = Move("c5", {}, {nf3b, c3});
  PgnNode e5 = Move("e5", {}, {nf3});
  game.Root.Children = {Move("e4", {"c"}, {e5, c5})};
  const std::string text = WritePgn(game);
  EXPECT_EQ(text.substr(0, text.find("\n\n")), "[Event \"?\"]\n[White \"a \\\"b\\\" \\\\\"]");
  // Black's move gets its number again after a comment or a closed variation (1... e5, 2... d6)
  // but not right after White's move (Nc6). The first line is 78 characters, and " *" would make
  // it 80, so the result goes on a line of its own.
  EXPECT_EQ(Movetext(text),
            "1. e4 {c} 1... e5 (1... c5 2. Nf3 (2. c3) 2... d6) 2. Nf3 Nc6 (2... d6) 3. Bb5\n*\n\n");
}

TEST(WritePgn, WrapsAtSeventyNineColumnsAndKeepsCommentsWhole) {
  PgnGame game;
  std::string long_comment;
  for (int i = 0; i < 40; ++i) long_comment += "word" + std::to_string(i) + " ";
  long_comment += "50% ) end";
  PgnNode* node = &game.Root;
  const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  for (int i = 0; i < 60; ++i) {
    node->Children.push_back(Move(moves[i % 4]));
    // The pointer stays good because each Children vector gets just one element and so is not
    // reallocated later.
    node = &node->Children.back();
  }
  // The long text has single spaces between words, so a line break put in place of a space can be
  // undone below.
  game.Root.Children[0].CommentsAfter = {"[%line 3] " + long_comment, "   ", ""};
  // A % in the first column would make the reader skip the whole line as an escape, so wrapping
  // must keep it away from there.
  game.Root.CommentsAfter = {"%starts with a percent sign"};
  const std::string text = Movetext(WritePgn(game));
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_NE(line.front() == '%', true) << line;
  }
  EXPECT_NE(text.find("{[%line 3]"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '{'), std::count(text.begin(), text.end(), '}'));
  EXPECT_EQ(text.find("{}"), std::string::npos);  // blank comments are left out
  // What is written reads back as the same tree.
  const PgnGame back = Read(WritePgn(game));
  size_t depth = 0;
  for (const PgnNode* n = &back.Root; !n->Children.empty(); n = &n->Children.front()) ++depth;
  EXPECT_EQ(depth, 60u);
  // One comment is left of three: the blank ones were not written.
  ASSERT_EQ(back.Root.Children.at(0).CommentsAfter.size(), 1u);
  std::string comment = back.Root.Children[0].CommentsAfter[0];
  // Line breaks made by the wrapping are still in the comment when it is read back.
  std::replace(comment.begin(), comment.end(), '\n', ' ');
  EXPECT_EQ(comment, "[%line 3] " + long_comment);
  EXPECT_EQ(back.Root.CommentsAfter, std::vector<std::string>{"%starts with a percent sign"});
}

// A "}" cannot stand in a brace comment: such a comment is written to the
// end of its line after ";", and reads back as it was, whatever follows it.
TEST(WritePgn, WritesACommentHoldingABraceToTheEndOfItsLine) {
  PgnGame game;
  PgnNode e5 = Move("e5", {"a } b", "plain"});
  PgnNode c5 = Move("c5", {"}"}, {}, {"before } c5"});
  // The double space and the line break each become one space; a break kept inside a ";" comment
  // would end it early.
  PgnNode e4 = Move("e4", {"x}y  and\nmore"}, {e5, c5});
  game.Root.CommentsAfter = {"{start}"};
  game.Root.Children = {e4};
  game.Result = "1-0";
  const std::string text = Movetext(WritePgn(game));
  // What follows a ";" comment has to start a new line, even the closing ")", or it would be read
  // as part of the comment. "plain" has no brace and keeps the {} form.
  EXPECT_EQ(text,
            ";{start}\n1. e4 ;x}y and more\n1... e5 ;a } b\n{plain} (;before } c5\n1... c5 ;}\n) 1-0\n\n");
  const PgnGame back = Read(WritePgn(game));
  EXPECT_EQ(back.Root.CommentsAfter, std::vector<std::string>{"{start}"});
  const PgnNode& e4_back = back.Root.Children.at(0);
  EXPECT_EQ(e4_back.CommentsAfter, std::vector<std::string>{"x}y and more"});
  EXPECT_EQ(e4_back.Children.at(0).CommentsAfter, (std::vector<std::string>{"a } b", "plain"}));
  EXPECT_EQ(e4_back.Children.at(1).CommentsBefore, std::vector<std::string>{"before } c5"});
  EXPECT_EQ(e4_back.Children.at(1).CommentsAfter, std::vector<std::string>{"}"});
  EXPECT_EQ(back.Result, "1-0");
}

TEST(WritePgn, ReadsBackToTheSameTree) {
  PgnGame game;
  PgnNode d5 = Move("d5", {"black reply"});
  PgnNode c4 = Move("c4", {}, {d5});
  PgnNode nf6 = Move("Nf6", {"[%line 2] knight"}, {c4}, {"before the knight"});
  PgnNode e5 = Move("e5", {"[%line 1]"});
  PgnNode d5b = Move("d5", {}, {});
  game.Root.CommentsAfter = {"at the start"};
  game.Root.Children = {Move("d4", {"queen's pawn", "second comment"}, {d5b, nf6, e5}),
                        Move("e4", {"[%line 3]"})};
  const std::string text = WritePgn(game);
  EXPECT_EQ(GameShape(Read(text)), GameShape(game)) << text;
}

TEST(CommentCommands, SplitTextAndLineMarks) {
  CommentCommands c = ReadCommentCommands("[%line 12] a good move [%clk 0:01:02]");
  EXPECT_EQ(c.Line, 12);
  // The clock command is dropped from the text too, while the spaces around the commands stay.
  EXPECT_EQ(c.Text, " a good move ");
  c = ReadCommentCommands("before [%linestart 4] start text");
  EXPECT_EQ(c.Line, -1);
  EXPECT_EQ(c.Text, "before ");
  ASSERT_EQ(c.LineStarts.size(), 1u);
  EXPECT_EQ(c.LineStarts[0].first, 4);
  // Text behind a linestart mark goes with that mark and not into Text.
  EXPECT_EQ(c.LineStarts[0].second, " start text");
  c = ReadCommentCommands("[%line\n  7]");
  EXPECT_EQ(c.Line, 7);
  c = ReadCommentCommands("[%line x] [%line] [%line 99999] 50% [% odd");
  EXPECT_EQ(c.Line, -1);
  // The three bad line marks are removed without setting Line, leaving the space after each; "[%
  // odd" has no closing bracket and stays as text.
  EXPECT_EQ(c.Text, "   50% [% odd");
  EXPECT_EQ(LineMark(5), "[%line 5]");
  EXPECT_EQ(LineStartMark(5), "[%linestart 5]");
}

}  // namespace
}  // namespace gambitry::pgn
