// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text/text.h"

namespace gambitry {
namespace {

// Table-driven checks of the text helpers: reading a number off the front of a string, rounding to
// 16 bits, writing numbers with their blanks, changing case, trimming, and wrapping words into
// rows. The tests share no state, so they can run in any order. The wrapping tests use two forms
// of the same function, one that takes a text and splits it into words and one that takes the
// words ready made.
TEST(NumericValue, TakesTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that cannot continue the number, and no number at all
  // gives 0. An exponent without digits is ignored, so "2e+" is 2, while D works like E and "1d2"
  // is 100. Blanks and tabs are skipped before the sign but not after it: "- 5" is 0.
  const Case cases[] = {
      {"7abc", 7},      {"-2", -2},         {"abc", 0},  {"", 0},    {"1.5e1", 15}, {"   42", 42},
      {"+3", 3},        {" -0.25x", -0.25}, {".5", 0.5}, {"5.", 5},  {"2e", 2},     {"2e+", 2},
      {"1E2", 100},     {"1d2", 100},       {"-", 0},    {".", 0},   {"12 34", 12}, {"0", 0},
      {"99999", 99999}, {"\t8", 8},         {"3,4", 3},  {"- 5", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericValue, HugeExponentsDoNotFail) {
  // A double cannot hold 1e999, so the value overflows to infinity; 1e-999 underflows to zero.
  EXPECT_TRUE(std::isinf(NumericValue("1e999")));
  EXPECT_TRUE(NumericValue("-1e999") < 0);
  EXPECT_DOUBLE_EQ(NumericValue("1e-999"), 0.0);
}

TEST(RoundToInt16, HalvesGoToEvenAndTheRangeClamps) {
  struct Case {
    double value;
    int rounded;
  };
  // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Values outside -32768..32767,
  // infinities included, stop at the nearer end, and NaN gives 0.
  const Case cases[] = {
      {0.5, 0},         {1.5, 2},         {2.5, 2},       {-0.5, 0},         {-1.5, -2},
      {2.4999, 2},      {2.5001, 3},      {32767, 32767}, {32768, 32767},    {1e9, 32767},
      {-32768, -32768}, {-40000, -32768}, {NAN, 0},       {INFINITY, 32767}, {-INFINITY, -32768},
      {7, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt16(c.value), c.rounded) << c.value;
}

TEST(NumberText, LeadingBlankWhenNotNegativeAndTrailingBlankWhenPrinted) {
  struct Case {
    long value;
    const char* decimal;
    const char* printed;
  };
  const Case cases[] = {
      {5, " 5", " 5 "},
      {-3, "-3", "-3 "},
      {0, " 0", " 0 "},
      {1000, " 1000", " 1000 "},
      {-32768, "-32768", "-32768 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecimalText(c.value), c.decimal);
    EXPECT_EQ(NumberFormat(c.value), c.printed);
  }
}

TEST(TextHelpers, UpperCaseTrimAndBlanks) {
  EXPECT_EQ(UpperCase("game1.gam"), "GAME1.GAM");
  EXPECT_EQ(UpperCase("Mixed 9 \\x"), "MIXED 9 \\X");
  EXPECT_EQ(UpperCase("\x82\xe9"), "\x82\xe9");  // only ASCII letters change

  struct Case {
    const char* text;
    const char* trimmed;
    const char* right;
  };
  // Only spaces are trimmed; tabs stay at either end.
  const Case cases[] = {
      {"  ab  ", "ab", "  ab"},    {"", "", ""}, {"   ", "", ""}, {"a b", "a b", "a b"},
      {"\tx\t", "\tx\t", "\tx\t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << '"' << c.text << '"';
    EXPECT_EQ(TrimRight(c.text), c.right) << '"' << c.text << '"';
  }
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(Blanks(0), "");
  // Taken as an unsigned length, -2 would be a huge count, so negative counts must give an empty
  // string.
  EXPECT_EQ(Blanks(-2), "");
}

TEST(Wrap, WordsIntoRowsOfAWidth) {
  constexpr LongWord kSplit = LongWord::Split;
  constexpr LongWord kTruncate = LongWord::Truncate;
  constexpr LongWord kDots = LongWord::Dots;
  constexpr BlankRun kOne = BlankRun::One;
  constexpr BlankRun kKept = BlankRun::Kept;
  struct Rule {
    // The width includes the head, and later rows are indented by the head's length. With width 9
    // and head "1 ", seven columns are left for words.
    size_t width;
    LongWord long_word;
    BlankRun blanks;
    // 0 sets no limit on the rows.
    size_t rows;
    const char* head;
  };
  struct Case {
    const char* text;
    Rule rule;
    std::vector<std::string> rows;
  };
  // With width 9, "1 aaa bbb" is exactly full, but c is still to come. The mark " ..." needs four
  // columns, so bbb gives way and "1 aaa ..." fills the nine.
  const Case cases[] = {
      // No word, no row; the head alone is a row.
      {"", {10, kSplit, kOne, 0, ""}, {}},
      {"   ", {10, kSplit, kKept, 0, ""}, {}},
      {"", {10, kDots, kOne, 3, "1 "}, {"1 "}},
      // Exactly full rows, and one more character.
      {"abc def", {7, kSplit, kOne, 0, ""}, {"abc def"}},
      {"abc defg", {7, kSplit, kOne, 0, ""}, {"abc", "defg"}},
      {"aaa bbb ccc", {7, kSplit, kOne, 0, ""}, {"aaa bbb", "ccc"}},
      // A word longer than a row, in each of the three ways.
      {"ab cdefghij k", {4, kSplit, kOne, 0, ""}, {"ab", "cdef", "ghij", "k"}},
      {"ab cdefghij k", {4, kTruncate, kOne, 0, ""}, {"ab", "cdef", "k"}},
      {"abcdefghijkl", {8, kDots, kOne, 1, ""}, {"abcde..."}},
      {"abcdefghijkl x", {8, kDots, kOne, 3, ""}, {"abcde..."}},
      // The last row of a text that goes on: words taken off until " ..."
      // fits; exactly full rows need none.
      {"aaa bbb", {9, kDots, kOne, 1, "1 "}, {"1 aaa bbb"}},
      {"aaa bbb c", {9, kDots, kOne, 1, "1 "}, {"1 aaa ..."}},
      {"aaa bbb ccc ddd eee", {10, kDots, kOne, 2, "1 "}, {"1 aaa bbb", "  ccc ..."}},
      {"a b c", {10, kDots, kOne, 1, "1 "}, {"1 a b c"}},
      {"aaa bbb ccc", {10, kDots, kOne, 2, "1 "}, {"1 aaa bbb", "  ccc"}},
      // Several blanks: one between words, or each kept; none starts a row.
      {"  a   b  ", {10, kSplit, kOne, 0, ""}, {"a b"}},
      {"  a   b  ", {10, kSplit, kKept, 0, ""}, {"a   b  "}},
      {"aa   bb", {4, kSplit, kKept, 0, ""}, {"aa  ", "bb"}},
      {"aa   bb", {3, kSplit, kKept, 0, ""}, {"aa ", "bb"}},
  };
  for (const Case& c : cases) {
    const Rule& r = c.rule;
    EXPECT_EQ(Wrap(c.text, r.width, r.long_word, r.blanks, r.rows, r.head), c.rows)
        << '"' << c.text << "\" " << r.width << " " << r.rows;
  }
}

// Words given one by one stay whole: a move with its number is cut off the
// last row as a whole too.
TEST(Wrap, WordsGivenOneByOne) {
  // The blank inside "5. F1-B5" is part of the word, so no row breaks there.
  const std::vector<std::string> moves = {"5. F1-B5", "A7-A6", "6. B5-A4", "G8-F6"};
  EXPECT_EQ(Wrap(moves, 16, LongWord::Dots, 0, "1 "),
            (std::vector<std::string>{"1 5. F1-B5 A7-A6", "  6. B5-A4 G8-F6"}));
  // The full row of 16 has moves after it, so A7-A6 makes room for the dots.
  EXPECT_EQ(Wrap(moves, 16, LongWord::Dots, 1, "1 "), (std::vector<std::string>{"1 5. F1-B5 ..."}));
  EXPECT_EQ(Wrap(moves, 12, LongWord::Dots, 0, "1 "),
            (std::vector<std::string>{"1 5. F1-B5", "  A7-A6", "  6. B5-A4", "  G8-F6"}));
}

}  // namespace
}  // namespace gambitry
