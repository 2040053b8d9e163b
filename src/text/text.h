// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers of the old PC's language: numeric value, decimal text,
// upper-case, trim, and the number format of printed integers; and the one
// text layout, words wrapped into rows (Wrap).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gambitry {

// Numeric value of the text's leading number (leading blanks skipped, an
// optional sign, digits, an optional fraction and exponent); 0 when none.
double NumericValue(std::string_view text);
// Rounds to the nearest integer, a half to the even neighbour, clamped to
// the 16-bit range (text beyond it never fails).
int RoundToInt16(double value);
// Decimal text of an integer: a leading blank when not negative ("5" gives
// " 5", -3 gives "-3").
std::string DecimalText(long value);
// The printed form of a number: DecimalText followed by a blank.
std::string NumberFormat(long value);
std::string UpperCase(std::string_view text);
// Blanks removed at both ends (only the blank character, as the PC did).
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Blanks(int n);

// What Wrap does with a word longer than a row.
enum class LongWord {
  Split,     // it fills rows of its own
  Truncate,  // the row shows what fits of it; the rest is lost
  Dots,      // the row shows what fits of it before "...", and the text ends
};

// What Wrap does with blanks: a run of them is one blank between two words
// (none before the first word or after the last), or every blank is kept
// where it stands. Either way no row starts with a blank.
enum class BlankRun { One, Kept };

// Words (the text cut at blanks) into rows of at most width characters, as
// many to a row as fit with a blank between them. At most rows rows (0: as
// many as the text takes): the last row of a text that goes on ends in
// "..." (" ..." after a word), words taken off it until the dots fit. head
// comes before the first word, and the rows after it are indented as far.
// A text of no word gives no row (only the head when there is one).
std::vector<std::string> Wrap(std::string_view text, size_t width, LongWord long_word = LongWord::Split,
                              BlankRun blanks = BlankRun::One, size_t rows = 0, std::string_view head = {});
// The same for words given one by one: a word with a blank in it ("5.
// F1-B5") stays whole on its row.
std::vector<std::string> Wrap(const std::vector<std::string>& words, size_t width, LongWord long_word,
                              size_t rows = 0, std::string_view head = {});

}  // namespace gambitry
