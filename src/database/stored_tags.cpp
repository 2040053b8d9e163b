// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/stored_tags.h"

namespace gambitry::database {
namespace {

// Pads on the left and never cuts: 7 at width 2 gives "07", 123 stays "123".
std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

}  // namespace

std::string DateText(int day) {
  if (day <= 0) return "????.??.??";
  const int month = day / 100 % 100;
  const int date = day % 100;
  std::string text = Digits(day / 10000, 4);
  text += '.';
  text.append(month == 0 ? "??" : Digits(month, 2));
  text += '.';
  text.append(date == 0 ? "??" : Digits(date, 2));
  return text;
}

std::string RatingText(int rating) {
  return rating > 0 ? std::to_string(rating) : "";
}

std::string ResultText(int code) {
  switch (code) {
    case 0: return "1-0";
    case 1: return "1/2-1/2";
    case 2: return "0-1";
    default: return "*";
  }
}

int64_t RoundNumber(const std::string& text) {
  // Up to nine digits, so that the number is an int64 and its text exactly this one.
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return -1;
  // The text "0" passes the check above and gives 0; only longer texts may not begin with a zero.
  int64_t value = 0;
  for (char c : text) {
    // A sign is refused as well, so -1 can only mean no plain number.
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace gambitry::database
