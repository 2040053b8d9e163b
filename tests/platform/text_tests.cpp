// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "text/text.h"

namespace gambitry {
namespace {

// Checks the number and string helpers by running tables of inputs against the results they must
// give. A test walks its own table, so a new case is one more row. Nothing is shared between the
// tests, so they can run in any order.
TEST(NumericValue, TakesTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that cannot extend the number, so "2e+" drops its
  // unfinished exponent and gives 2. The letter d works as an exponent like E: "1d2" is 100. A
  // blank may come before the sign but not after it, so "- 5" gives 0.
  const Case cases[] = {
      {"7abc", 7},      {"-2", -2},         {"abc", 0},  {"", 0},    {"1.5e1", 15}, {"   42", 42},
      {"+3", 3},        {" -0.25x", -0.25}, {".5", 0.5}, {"5.", 5},  {"2e", 2},     {"2e+", 2},
      {"1E2", 100},     {"1d2", 100},       {"-", 0},    {".", 0},   {"12 34", 12}, {"0", 0},
      {"99999", 99999}, {"\t8", 8},         {"3,4", 3},  {"- 5", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericValue, HugeExponentsDoNotFail) {
  EXPECT_TRUE(std::isinf(NumericValue("1e999")));
  // Asks only for a negative result, which negative infinity satisfies.
  EXPECT_TRUE(NumericValue("-1e999") < 0);
  EXPECT_DOUBLE_EQ(NumericValue("1e-999"), 0.0);
}

TEST(RoundToInt16, HalvesGoToEvenAndTheRangeClamps) {
  struct Case {
    double value;
    int rounded;
  };
  // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Beyond the 16-bit range the nearest
  // limit is the answer, for infinities too, while NaN has no nearest limit and becomes 0.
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
  // The leading blank stands where a minus sign would go.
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
  // Only blanks are trimmed: the tabs in the last row stay.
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
  // A negative count acts like zero instead of failing.
  EXPECT_EQ(Blanks(-2), "");
}

}  // namespace
}  // namespace gambitry
