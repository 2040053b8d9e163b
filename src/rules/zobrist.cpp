// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/zobrist.h"

#include <array>

namespace gambitry::chess {
namespace {

constexpr uint64_t kSeed = 0x67616D6269747279ULL;
// Each block starts where the one before ends: piece-square keys 0..767, side 768, castling
// 769..772, en passant 773..780, 781 keys in all.
constexpr int kPieceKeys = 12 * 64;
constexpr int kSideKey = kPieceKeys;
constexpr int kCastlingKeys = kSideKey + 1;
constexpr int kEnPassantKeys = kCastlingKeys + 4;
constexpr int kKeyCount = kEnPassantKeys + 8;

constexpr std::array<uint64_t, kKeyCount> MakeKeys() {
  std::array<uint64_t, kKeyCount> keys{};
  uint64_t state = kSeed;
  for (auto& key : keys) {
    // splitmix64
    state += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    key = z ^ (z >> 31);
  }
  return keys;
}

// Built at compile time, so the keys exist before any static initialiser could ask for one.
constexpr std::array<uint64_t, kKeyCount> kKeys = MakeKeys();

}  // namespace

uint64_t ZobristKey(const Position& pos) {
  uint64_t key = 0;
  for (int s = 0; s < 64; ++s) {
    const Piece p = pos.At(s);
    if (p == kNoPiece) continue;
    // Kinds count from 1, hence the - 1: a black knight on g8 (62) gives (6 + 2 - 1) * 64 + 62 =
    // 510.
    const int index = (ColourOf(p) * 6 + KindOf(p) - 1) * 64 + s;
    key ^= kKeys[static_cast<size_t>(index)];
  }
  if (pos.SideToMove() == kBlack) key ^= kKeys[kSideKey];
  for (int bit = 0; bit < 4; ++bit) {
    if ((pos.CastlingRights() & (1 << bit)) != 0) key ^= kKeys[static_cast<size_t>(kCastlingKeys + bit)];
  }
  // Without the test, kNoSquare would give -1 % 8 = -1 and pick key 772, Black's queen-side
  // castling.
  if (pos.EnPassantCapturable()) key ^= kKeys[static_cast<size_t>(kEnPassantKeys + pos.EnPassant() % 8)];
  return key;
}

}  // namespace gambitry::chess
