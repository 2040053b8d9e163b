// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/name_fold.h"

#include <array>
#include <cstdint>

namespace gambitry::database {
namespace {

// The letters of U+00C0..U+017F: a range's first code point and its base.
struct Base {
  // A range ends where the next entry begins: 0xC0 covers 0xC0 to 0xC5.
  uint32_t From;
  const char* Letters;  // "" keeps the character
};

// Must stay in ascending order, as BaseOf stops at the first entry beyond its character.
constexpr std::array<Base, 49> kBases = {{
    {0xC0, "a"},   {0xC6, "ae"}, {0xC7, "c"},  {0xC8, "e"},  {0xCC, "i"},  {0xD0, "d"},  {0xD1, "n"},
    {0xD2, "o"},   {0xD7, ""},   {0xD8, "o"},  {0xD9, "u"},  {0xDD, "y"},  {0xDE, "th"}, {0xDF, "ss"},
    {0xE0, "a"},   {0xE6, "ae"}, {0xE7, "c"},  {0xE8, "e"},  {0xEC, "i"},  {0xF0, "d"},  {0xF1, "n"},
    {0xF2, "o"},   {0xF7, ""},   {0xF8, "o"},  {0xF9, "u"},  {0xFD, "y"},  {0xFE, "th"}, {0xFF, "y"},
    {0x100, "a"},  {0x106, "c"}, {0x10E, "d"}, {0x112, "e"}, {0x11C, "g"}, {0x124, "h"}, {0x128, "i"},
    {0x132, "ij"}, {0x134, "j"}, {0x136, "k"}, {0x139, "l"}, {0x143, "n"}, {0x14C, "o"}, {0x152, "oe"},
    {0x154, "r"},  {0x15A, "s"}, {0x162, "t"}, {0x168, "u"}, {0x174, "w"}, {0x176, "y"}, {0x179, "z"},
}};

const char* BaseOf(uint32_t c) {
  // The long s lies after the z letters, whose open last range would otherwise claim it.
  if (c == 0x17F) return "s";
  if (c < kBases.front().From || c > 0x17E) return nullptr;
  const char* letters = nullptr;
  // The last range starting at or below c wins: for 0xFC the loop passes 0xF9 and stops at 0xFD,
  // leaving "u".
  for (const Base& b : kBases) {
    if (b.From > c) break;
    letters = b.Letters;
  }
  return letters != nullptr && *letters != '\0' ? letters : nullptr;
}

}  // namespace

std::string Folded(std::string_view text) {
  std::string out;
  // Enough for the whole result: two bytes become at most two letters, and other bytes map one to
  // one.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      ++i;
      continue;
    }
    // Two-byte sequences hold every letter folded here.
    if ((c >> 5) == 6 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) >> 6) == 2) {
      // Five bits of the first byte and six of the second: 0xC3 0xBC gives 3 * 64 + 60 = 252,
      // which is 0xFC.
      const uint32_t code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      if (const char* base = BaseOf(code); base != nullptr) {
        out += base;
        i += 2;
        continue;
      }
    }
    // Longer sequences pass through here byte by byte. Their continuation bytes never look like
    // the start of a two-byte one, so they come out unchanged.
    out += text[i];
    ++i;
  }
  return out;
}

}  // namespace gambitry::database
