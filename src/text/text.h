// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers of the old PC's language: numeric value, decimal text,
// upper-case, trim, and the number format of printed integers.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace gambitry
