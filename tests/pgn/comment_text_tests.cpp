#include <gtest/gtest.h>

#include "pgn/comment_text.h"

namespace gambitry::pgn {
namespace {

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
  const std::string zeros(16, '\0');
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
      {"control and high bytes",
       Rows({"a\tb\x01"
             "c\xe9"
             "d***********"}),
       "a b c?d"},
      {"asterisks inside stay", Rows({"5*3 = 15********"}), "5*3 = 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(CommentRowsToText(c.bytes), c.text) << c.name;
}

TEST(CommentTextToRows, CutsSixteenCharacterRows) {
  EXPECT_EQ(CommentTextToRows(""), "");
  EXPECT_EQ(CommentTextToRows("   \n "), "");
  EXPECT_EQ(CommentTextToRows("abc"), "abc*************");
  EXPECT_EQ(CommentTextToRows("exactly sixteen!"), "exactly sixteen!");
  EXPECT_EQ(CommentTextToRows("this is a long comment"), "this is a long comment**********");
  EXPECT_EQ(CommentTextToRows(" two\n\tlines  here "), "two lines here**");
  EXPECT_EQ(CommentTextToRows("caf\xc3\xa9 \xe2\x82\xac"), "caf? ?**********");
}

TEST(CommentText, RoundTripsThroughRows) {
  const char* texts[] = {"a", "exactly sixteen!",
                         "a comment of more than two rows, with blanks at 16 and 32 !", "x                y",
                         "5 * 3"};
  for (const char* t : texts) {
    const std::string rows = CommentTextToRows(t);
    EXPECT_EQ(rows.size() % kCommentRow, 0u) << t;
    EXPECT_EQ(CommentRowsToText(rows), NormalComment(t)) << t;
  }
}

TEST(NormalComment, KeepsPrintableAsciiInOneParagraph) {
  EXPECT_EQ(NormalComment("  a\r\n b\t\tc  "), "a b c");
  EXPECT_EQ(NormalComment("\xc3\xa9t\xc3\xa9"), "?t?");
  EXPECT_EQ(NormalComment("{braces} [%cmd]"), "{braces} [%cmd]");
}

}  // namespace
}  // namespace gambitry::pgn
