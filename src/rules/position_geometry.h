// SPDX-License-Identifier: GPL-3.0-or-later
// The board's geometry in 0..63 squares, shared by the attack test and the
// move generator of rules/position: the eight directions with each
// square's distance to the edge, the knight's and king's targets, and the
// home squares of kings and rooks. Internal to rules.
#pragma once

#include <array>
#include <cstdint>

#include "rules/position.h"

namespace gambitry::chess::geometry {

// The eight directions as 0..63 steps, straight ones first, with the
// number of steps from each square to the edge in each of them.
inline constexpr std::array<int, 8> kSteps{8, -8, 1, -1, 9, 7, -7, -9};
inline constexpr std::array<int, 8> kFileSteps{0, 0, 1, -1, 1, -1, 1, -1};
inline constexpr std::array<int, 8> kRankSteps{1, -1, 0, 0, 1, 1, -1, -1};

constexpr bool OnBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

struct Geometry {
  std::array<std::array<uint8_t, 8>, 64> ray_length{};
  std::array<std::array<int8_t, 8>, 64> knight{};  // targets, kNoSquare past the last
  std::array<std::array<int8_t, 8>, 64> king{};
};

constexpr Geometry MakeGeometry() {
  Geometry g{};
  constexpr int kJumpFile[8] = {1, 2, 2, 1, -1, -2, -2, -1};
  constexpr int kJumpRank[8] = {2, 1, -1, -2, -2, -1, 1, 2};
  for (int s = 0; s < 64; ++s) {
    const int file = s % 8;
    const int rank = s / 8;
    int knights = 0;
    int kings = 0;
    for (int d = 0; d < 8; ++d) {
      int n = 0;
      while (OnBoard(file + (n + 1) * kFileSteps[d], rank + (n + 1) * kRankSteps[d])) ++n;
      g.ray_length[s][d] = static_cast<uint8_t>(n);
      if (n > 0) g.king[s][kings++] = static_cast<int8_t>(s + kSteps[d]);
      if (OnBoard(file + kJumpFile[d], rank + kJumpRank[d])) {
        g.knight[s][knights++] = static_cast<int8_t>((rank + kJumpRank[d]) * 8 + file + kJumpFile[d]);
      }
    }
    for (int k = knights; k < 8; ++k) g.knight[s][k] = kNoSquare;
    for (int k = kings; k < 8; ++k) g.king[s][k] = kNoSquare;
  }
  return g;
}

inline constexpr Geometry kGeometry = MakeGeometry();

inline constexpr int kA1 = 0, kE1 = 4, kH1 = 7;
inline constexpr int kA8 = 56, kE8 = 60, kH8 = 63;

constexpr int RankOf64(int s) {
  return s / 8;
}
constexpr int FileOf64(int s) {
  return s % 8;
}

}  // namespace gambitry::chess::geometry
