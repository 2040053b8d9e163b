// SPDX-License-Identifier: GPL-3.0-or-later
// The 0..63 squares the files of rules/position share: the home squares of
// kings and rooks, a square's rank and file. Internal to rules.
#pragma once

namespace gambitry::chess::geometry {

inline constexpr int kA1 = 0, kE1 = 4, kH1 = 7;
inline constexpr int kA8 = 56, kE8 = 60, kH8 = 63;

constexpr int RankOf64(int s) {
  return s / 8;
}
constexpr int FileOf64(int s) {
  return s % 8;
}

}  // namespace gambitry::chess::geometry
