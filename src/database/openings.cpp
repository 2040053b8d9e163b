// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/openings.h"

#include <algorithm>

#include "database/move_codes.h"
#include "rules/zobrist.h"

namespace gambitry::database {

// Binary search, which relies on the table being sorted by Key. lower_bound gives the first entry
// not below key, perhaps the end or a larger key, so both are checked before it counts as found.
const OpeningEntry* OpeningOf(uint64_t key) {
  const OpeningEntry* end = kOpeningTable + kOpeningCount;
  const OpeningEntry* at =
      std::lower_bound(kOpeningTable, end, key, [](const OpeningEntry& e, uint64_t k) { return e.Key < k; });
  return at != end && at->Key == key ? at : nullptr;
}

std::string EcoText(int code) {
  if (code < 0 || code > 499) return "";
  // 190 gives 'A' + 1, then 19 % 10 = 9 and 190 % 10 = 0: "B90".
  std::string text(1, static_cast<char>('A' + code / 100));
  text += static_cast<char>('0' + code / 10 % 10);
  text += static_cast<char>('0' + code % 10);
  return text;
}

int EcoCode(const std::string& text) {
  // The length is checked first, so the three characters can be read by index. Lower-case letters
  // are refused.
  if (text.size() != 3 || text[0] < 'A' || text[0] > 'E') return -1;
  if (text[1] < '0' || text[1] > '9' || text[2] < '0' || text[2] > '9') return -1;
  return (text[0] - 'A') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

int ClassifiedPlies() {
  return 2 * kOpeningMostPlies;
}

int DeepestNamed(const chess::Position& start, const std::string& moves, const OpeningEntry** found) {
  int deepest = -1;
  *found = nullptr;
  chess::Position pos = start;
  chess::MoveList legal;
  const int last = std::min(ClassifiedPlies(), static_cast<int>(moves.size()));
  // The lookup comes before the move, so start itself and the position after the last move are
  // both tried: last moves make last + 1 lookups.
  for (int ply = 0;; ++ply) {
    if (const OpeningEntry* e = OpeningOf(chess::ZobristKey(pos)); e != nullptr) {
      // Overwritten by each later hit, so a gap of unnamed positions doesn't lose the name before
      // it.
      deepest = ply;
      *found = e;
    }
    if (ply >= last) break;
    SortedMoves(pos, legal);
    const auto place = static_cast<unsigned char>(moves[static_cast<size_t>(ply)]);
    // A byte that names no legal move ends the walk but keeps what was found; OpeningAtPly gives
    // nullptr instead, as it can't reach its ply.
    if (place >= legal.count) break;
    pos = pos.Play(legal.moves[place]);
  }
  return deepest;
}

const OpeningEntry* OpeningAtPly(const chess::Position& start, const std::string& moves, int ply) {
  // ply may equal moves.size(): that is the position after the last move.
  if (ply < 0 || static_cast<size_t>(ply) > moves.size()) return nullptr;
  chess::Position pos = start;
  chess::MoveList legal;
  for (int i = 0; i < ply; ++i) {
    SortedMoves(pos, legal);
    const auto place = static_cast<unsigned char>(moves[static_cast<size_t>(i)]);
    if (place >= legal.count) return nullptr;
    pos = pos.Play(legal.moves[place]);
  }
  return OpeningOf(chess::ZobristKey(pos));
}

const OpeningEntry* OpeningOnTheWay(const std::vector<chess::Position>& way) {
  // Walks back from the end, so the first hit is the latest named position.
  for (auto at = way.rbegin(); at != way.rend(); ++at) {
    if (const OpeningEntry* e = OpeningOf(chess::ZobristKey(*at)); e != nullptr) return e;
  }
  return nullptr;
}

std::string OpeningText(const OpeningEntry* e) {
  return e == nullptr ? std::string() : EcoText(e->Code) + " " + e->Name;
}

}  // namespace gambitry::database
