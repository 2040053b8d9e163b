// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/text.h"

#include <charconv>
#include <cmath>

namespace gambitry {

namespace {

// A plain range test, so negative char values are allowed and the locale has no say, unlike with
// std::isdigit.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

double NumericValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digits_from = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  size_t mantissa_digits = i - digits_from;
  if (i < text.size() && text[i] == '.') {
    const size_t after_point = i + 1;
    size_t j = after_point;
    while (j < text.size() && IsDigit(text[j])) ++j;
    mantissa_digits += j - after_point;
    // Digits on either side of the point are enough: "5." and ".5" are both numbers. A lone "." or
    // "-." has none and ends as 0 below, so the text cut out later holds at least one digit.
    if (mantissa_digits > 0) i = j;
  }
  if (mantissa_digits == 0) return 0.0;
  size_t end = i;
  // An exponent counts only when digits follow it ("2e" is just 2).
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const size_t exp_digits = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j > exp_digits) end = j;
  }
  std::string number(text.substr(start, end - start));
  // from_chars knows only e or E as the exponent mark, so "1D3" has to become "1e3" to give 1000.
  for (char& c : number) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  const char* first = number.data();
  // from_chars takes a leading minus but rejects a plus, so the plus is stepped over.
  if (*first == '+') ++first;
  double value = 0.0;
  const auto result = std::from_chars(first, number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow: the largest magnitude; underflow: zero.
    const bool negative = number[0] == '-';
    const bool tiny =
        number.find_first_of("eE") != std::string::npos && number[number.find_first_of("eE") + 1] == '-';
    if (tiny) return 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (result.ec != std::errc()) return 0.0;
  return value;
}

int RoundToInt16(double value) {
  // NaN compares false with both bounds and would reach the cast, where converting it to int is
  // undefined.
  if (std::isnan(value)) return 0;
  if (value <= -32768.0) return -32768;
  if (value >= 32767.0) return 32767;
  // Default rounding mode: to nearest, a half to the even neighbour.
  return static_cast<int>(std::nearbyint(value));
}

std::string DecimalText(long value) {
  std::string digits = std::to_string(value);
  // to_string already writes the minus, which takes the place of the blank.
  return value < 0 ? digits : " " + digits;
}

std::string NumberFormat(long value) {
  return DecimalText(value) + " ";
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // Without this return, text that is empty or all blanks would pass npos to substr, which throws.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string TrimRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return {};
  return std::string(text.substr(0, last + 1));
}

std::string Blanks(int n) {
  // A negative n cast to size_t would ask for an enormous string, so it gives an empty one.
  return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string();
}

}  // namespace gambitry
