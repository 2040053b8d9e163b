// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "files/comments.h"
#include "pgn/comment_text.h"

namespace gambitry::pgn {
namespace {

// Tests the way between comment text in UTF-8 and the stored form, rows of sixteen one-byte PC
// codes filled up with asterisks. One direction joins rows into a paragraph, the other cuts a
// paragraph into rows, and the round trip must end at what NormalComment makes of the text. This
// helper strings rows together without checking their width, so a table can also hold a part row.
std::string Rows(std::initializer_list<std::string_view> rows) {
  std::string bytes;
  for (const std::string_view r : rows) bytes += r;
  return bytes;
}

TEST(CommentRowsToText, JoinsRowsAsTheyWereTyped) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* text;
  };
  // Built by count, because a string_view made from a literal ends at the first zero byte.
  const std::string zeros(16, '\0');
  // A row with all sixteen places used runs straight on into the next, so "long c" and "omment"
  // become one word; a row with filler ends a phrase and gets one blank after it. The literals
  // with codes are split because a hex escape would swallow a following letter such as c or d.
  const Case cases[] = {
      {"empty file", "", ""},
      {"never typed", Rows({"****************", "****************"}), ""},
      {"three letters", Rows({"abc*************"}), "abc"},
      {"full row runs on", Rows({"this is a long c", "omment**********"}), "this is a long comment"},
      {"full row ending in a blank", Rows({"a long comment, ", "really**********"}),
       "a long comment, really"},
      {"short rows are phrases", Rows({"first line******", "second line*****"}), "first line second line"},
      {"gap rows", Rows({"one*************", "****************", "    ************", "two*************"}),
       "one two"},
      {"rows never written read as zeros", zeros + Rows({"later row*******"}), "later row"},
      {"blanks and filler trimmed", Rows({"  a   b   ******"}), "a b"},
      {"part row at the end is no row", Rows({"kept************", "lost"}), "kept"},
      {"low glyphs and high codes as the screen shows them",
       Rows({"a\tb\x01"
             "c\xe9"
             "d\x84\xab\x7f*******"}),
       "a\u25cbb\u263ac\u0398d\u00e4\u00bd\u2302"},
      {"asterisks inside stay", Rows({"5*3 = 15********"}), "5*3 = 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(CommentRowsToText(c.bytes), c.text) << c.name;
}

TEST(CommentTextToRows, CutsSixteenCharacterRows) {
  EXPECT_EQ(CommentTextToRows(""), "");
  EXPECT_EQ(CommentTextToRows("   \n "), "");
  EXPECT_EQ(CommentTextToRows("abc"), "abc*************");
  EXPECT_EQ(CommentTextToRows("exactly sixteen!"), "exactly sixteen!");
  // 22 characters need two rows, so ten asterisks fill up to 32.
  EXPECT_EQ(CommentTextToRows("this is a long comment"), "this is a long comment**********");
  EXPECT_EQ(CommentTextToRows(" two\n\tlines  here "), "two lines here**");
  // PC codes: "é" is 130; the euro sign is not in the set.
  EXPECT_EQ(CommentTextToRows("caf\xc3\xa9 \xe2\x82\xac"), "caf\x82 ?**********");
  // Sixteen characters to a row, however many bytes they take in UTF-8.
  EXPECT_EQ(CommentTextToRows("L\u00e4ufer \u00bd \u00e4\u00e4\u00e4\u00e4\u00e4\u00e4 x"),
            "L\x84ufer \xab \x84\x84\x84\x84\x84\x84 x***************");
}

TEST(CommentText, RoundTripsThroughRows) {
  const char* texts[] = {"a",
                         "exactly sixteen!",
                         "a comment of more than two rows, with blanks at 16 and 32 !",
                         "x                y",
                         "5 * 3",
                         "L\u00e4ufer f\u00fcr \u00bd Punkt \u2190 \u03b1\u00df \u263a\u2588"};
  for (const char* t : texts) {
    const std::string rows = CommentTextToRows(t);
    EXPECT_EQ(rows.size() % kCommentRowWidth, 0u) << t;
    // Compared with the normal form and not with the text itself, since a run of blanks comes back
    // as one.
    EXPECT_EQ(CommentRowsToText(rows), NormalComment(t)) << t;
  }
}

TEST(NormalComment, KeepsThePcCharacterSetInOneParagraph) {
  struct Case {
    const char* text;
    const char* normal;
    int replaced;
  };
  // The count goes by characters, so the four bytes of the emoji make one "?", while the two
  // damaged bytes count one each. Controls turn into blanks and are not counted.
  const Case cases[] = {
      {"  a\r\n b\t\tc  ", "a b c", 0},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", 0},
      {"{braces} [%cmd]", "{braces} [%cmd]", 0},
      {"L\u00e4ufer \u00bd", "L\u00e4ufer \u00bd", 0},
      {"\u20ac 5, \u0141\u00f3d\u017a", "? 5, ?\u00f3d?", 3},  // euro, Polish letters
      {"damaged \xff\xc3 bytes", "damaged ?? bytes", 2},
      {"\xf0\x9f\x98\x80 one emoji", "? one emoji", 1},
      {"a\u0085b\x7f"
       "c",
       "a b c", 0},  // controls are blanks
  };
  for (const Case& c : cases) {
    int replaced = 0;
    EXPECT_EQ(NormalComment(c.text, &replaced), c.normal) << c.text;
    EXPECT_EQ(replaced, c.replaced) << c.text;
  }
}

}  // namespace
}  // namespace gambitry::pgn
