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

}  // namespace
}  // namespace gambitry
