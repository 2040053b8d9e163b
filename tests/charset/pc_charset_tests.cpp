// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "charset/pc_charset.h"

namespace gambitry {
namespace {

TEST(PcCharset, EveryCodeButZeroComesBackFromItsCharacter) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToPcCode(PcCodeToUnicode(static_cast<uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(PcCodeToUnicode(0), U' ');
  EXPECT_EQ(UnicodeToPcCode(U' '), 32);
  struct Case {
    char32_t c;
    int code;
  };
  const Case cases[] = {{U'\u00e4', 0x84}, {U'\u00bd', 0xAB}, {U'\u263a', 1},  {U'\u2302', 127},
                        {U'\u00a0', 255},  {U'\u20ac', -1},   {U'\u0141', -1}, {U'\U0001F600', -1}};
  for (const Case& c : cases) EXPECT_EQ(UnicodeToPcCode(c.c), c.code) << static_cast<uint32_t>(c.c);
}

TEST(PcCharset, Utf8BothWays) {
  const std::u32string chars = {U'a', U'\u00e4', U'\u2302', U'\U0001F600'};
  std::string text;
  for (const char32_t c : chars) AppendUtf8(text, c);
  EXPECT_EQ(text, "a\xc3\xa4\xe2\x8c\x82\xf0\x9f\x98\x80");
  std::u32string back;
  for (size_t i = 0; i < text.size();) back += NextUtf8(text, i);
  EXPECT_EQ(back, chars);
  // Damaged: a lone continuation byte, a cut sequence, an overlong form.
  const std::string damaged = "\x80z\xc3z\xc0\xaf";
  back.clear();
  for (size_t i = 0; i < damaged.size();) back += NextUtf8(damaged, i);
  EXPECT_EQ(back, (std::u32string{0xFFFD, U'z', 0xFFFD, U'z', 0xFFFD}));
}

// Host text or the PC's own codes: only valid UTF-8 with a character beyond
// ASCII counts as host text.
TEST(PcCharset, TellsUtf8TextFromThePcCodes) {
  struct Case {
    std::string text;
    bool utf8;
  };
  const Case cases[] = {
      {"plain ASCII", false},
      {"M\xc3\xbcller", true},
      {"\xe2\x80\x9cq\xe2\x80\x9d", true},
      {"M\x81ller", false},
      {"\xc3", false},
      {"\xc3\xbc and \xfc", false},
      {"\xc0\xaf overlong", false},
      {"\xef\xbf\xbd itself", true},
      {"\xed\xa0\x80 surrogate", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8BeyondAscii(c.text), c.utf8) << c.text;
}

TEST(PcCharset, Utf8TextInThePcCodes) {
  struct Case {
    std::string utf8;
    std::string pc;
  };
  const Case cases[] = {
      {"M\xc3\xbcller", "M\x81ller"},                    // in the set
      {"\xc3\x89t\xc3\xa9 \xc3\x9f", "\x90t\x82 \xe1"},  // in the set
      {"\xe2\x96\x91\xe2\x95\x94", "\xb0\xc9"},          // box drawing
      {"\xe2\x80\x98"
       "a\xe2\x80\x99 \xe2\x80\x9c"
       "b\xe2\x80\x9d",
       "'a' \"b\""},  // quotes
      {"1\xe2\x80\x93"
       "0 \xe2\x80\x94 x\xe2\x80\xa6",
       "1-0 - x..."},  // dashes, ellipsis
      {"a\xe2\x80\x8b"
       "b\xef\xbb\xbf"
       "c\xc2\xad"
       "d",
       "abcd"},                                             // zero-width, soft hyphen
      {"\xe2\x82\xac \xc5\x81 \xf0\x9f\x98\x80", "? ? ?"},  // none in the set
      {"tab\there", "tab\there"},                           // ASCII as it is
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToPcText(c.utf8), c.pc) << c.utf8;
}

}  // namespace
}  // namespace gambitry
