// SPDX-License-Identifier: GPL-3.0-or-later
// The tags as the games table keeps them: a tag that its number gives back
// (a Date from the day, an Elo from the rating, an ECO from the code, a
// round that is a plain number) is not stored as text, only one that
// differs; names are rows of their own tables.
#pragma once

#include <cstdint>
#include <string>

namespace gambitry::database {

// "2015.03.??" for 20150300, "????.??.??" for 0 (no year).
std::string DateText(int day);
// "2410", "" for 0 (none).
std::string RatingText(int rating);
// The result of its code (indexed_game.h): "1-0", "1/2-1/2", "0-1", else "*".
std::string ResultText(int code);
// The round as a number when its text is one written plainly ("12", not
// "012" or "1.2"), else -1.
int64_t RoundNumber(const std::string& text);

}  // namespace gambitry::database
