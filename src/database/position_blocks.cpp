// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/position_blocks.h"

#include <algorithm>
#include <array>

namespace gambitry::database {
namespace {

void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

bool GetVarint(std::string_view bytes, size_t& at, uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= bytes.size()) return false;
    const auto b = static_cast<unsigned char>(bytes[at++]);
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

bool Get32(std::string_view bytes, size_t& at, uint32_t& v) {
  uint64_t wide = 0;
  if (!GetVarint(bytes, at, wide) || wide > 0xFFFFFFFFull) return false;
  v = static_cast<uint32_t>(wide);
  return true;
}

// CRC-32 (the polynomial of zlib and PNG): every single-bit flip, and
// every burst of up to 32 bits, changes it.
uint32_t Crc32(uint32_t crc, std::string_view bytes) {
  static const std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  crc = ~crc;
  for (char ch : bytes) crc = kTable[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Of the first key (so that a block under another key is damage too) and the entries.
uint32_t BlockChecksum(std::string_view entries, uint64_t first_key) {
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[static_cast<size_t>(i)] = static_cast<char>(first_key >> (8 * i));
  return Crc32(Crc32(0, key), entries);
}

// The results in two bits where every game had the same one (by far the
// common case: most entries are one game's), else spelled out.
enum Tag : uint32_t { kAllWhite = 0, kAllDraws = 1, kAllBlack = 2, kMixed = 3 };

// The score's rating difference: FIDE's table, by the score in hundredths
// from 50 to 100 (below 50 the same, negative).
constexpr std::array<int, 51> kDifference = {0,   7,   14,  21,  29,  36,  43,  50,  57,  65,  72,  80,  87,
                                             95,  102, 110, 117, 125, 133, 141, 149, 158, 166, 175, 184, 193,
                                             202, 211, 220, 230, 240, 251, 262, 273, 284, 296, 309, 322, 336,
                                             351, 366, 383, 401, 422, 444, 470, 501, 538, 589, 677, 800};

bool GetFigures(std::string_view bytes, size_t& at, MoveFigures& f) {
  uint64_t movers = 0, opponents = 0, half_points = 0, year = 0;
  if (!GetVarint(bytes, at, movers) || !GetVarint(bytes, at, f.MoverSum) ||
      !GetVarint(bytes, at, opponents) || !GetVarint(bytes, at, f.OpponentSum) ||
      !GetVarint(bytes, at, half_points) || !GetVarint(bytes, at, year)) {
    return false;
  }
  if (movers > 0xFFFFFFFFull || opponents > 0xFFFFFFFFull || half_points > 2 * opponents || year > 9999)
    return false;
  f.Movers = static_cast<uint32_t>(movers);
  f.Opponents = static_cast<uint32_t>(opponents);
  f.HalfPoints = static_cast<uint32_t>(half_points);
  f.LastYear = static_cast<uint32_t>(year);
  return true;
}

}  // namespace

void AddGame(MoveFigures& f, int mover, int opponent, int year, int half_points) {
  if (mover > 0) {
    ++f.Movers;
    f.MoverSum += static_cast<uint64_t>(mover);
  }
  if (opponent > 0 && half_points >= 0) {
    ++f.Opponents;
    f.OpponentSum += static_cast<uint64_t>(opponent);
    f.HalfPoints += static_cast<uint32_t>(half_points);
  }
  f.LastYear = std::max(f.LastYear, static_cast<uint32_t>(std::max(year, 0)));
}

void AddFigures(MoveFigures& into, const MoveFigures& other) {
  into.Movers += other.Movers;
  into.MoverSum += other.MoverSum;
  into.Opponents += other.Opponents;
  into.OpponentSum += other.OpponentSum;
  into.HalfPoints += other.HalfPoints;
  into.LastYear = std::max(into.LastYear, other.LastYear);
}

int MeanElo(const MoveFigures& f) {
  return f.Movers == 0 ? 0 : static_cast<int>((f.MoverSum + f.Movers / 2) / f.Movers);
}

int Performance(const MoveFigures& f) {
  if (f.Opponents == 0) return 0;
  const auto mean = static_cast<int>((f.OpponentSum + f.Opponents / 2) / f.Opponents);
  // The score in hundredths, rounded: half points over twice the games.
  const auto hundredths = static_cast<int>((100ull * f.HalfPoints + f.Opponents) / (2ull * f.Opponents));
  return mean + (hundredths >= 50 ? kDifference[static_cast<size_t>(hundredths - 50)]
                                  : -kDifference[static_cast<size_t>(50 - hundredths)]);
}

void MergeEntry(PositionEntry& into, const PositionEntry& other) {
  into.Games += other.Games;
  into.White += other.White;
  into.Draws += other.Draws;
  into.Black += other.Black;
  std::vector<uint32_t> ids;
  ids.reserve(into.GameIds.size() + other.GameIds.size());
  std::merge(into.GameIds.begin(), into.GameIds.end(), other.GameIds.begin(), other.GameIds.end(),
             std::back_inserter(ids));
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.size() > kKeptGameIds) ids.resize(kKeptGameIds);
  into.GameIds = std::move(ids);
  AddFigures(into.Figures, other.Figures);
}

void AppendEntry(std::string& out, const PositionEntry& e, uint64_t previous) {
  PutVarint(out, e.Key - previous);
  out += static_cast<char>(e.Move);
  Tag tag = kMixed;
  if (e.White == e.Games) {
    tag = kAllWhite;
  } else if (e.Draws == e.Games) {
    tag = kAllDraws;
  } else if (e.Black == e.Games) {
    tag = kAllBlack;
  }
  PutVarint(out, static_cast<uint64_t>(e.Games) << 2 | tag);
  if (tag == kMixed) {
    PutVarint(out, e.White);
    PutVarint(out, e.Draws);
    PutVarint(out, e.Black);
  }
  // As many ids as the games, up to the kept ones: no count needed.
  uint32_t last = 0;
  for (uint32_t id : e.GameIds) {
    PutVarint(out, id - last);
    last = id;
  }
  if (e.Games > kKeptGameIds) {
    const MoveFigures& f = e.Figures;
    for (uint64_t v : {uint64_t{f.Movers}, f.MoverSum, uint64_t{f.Opponents}, f.OpponentSum,
                       uint64_t{f.HalfPoints}, uint64_t{f.LastYear}}) {
      PutVarint(out, v);
    }
  }
}

void SealBlock(std::string& entries, uint64_t first_key) {
  const uint32_t sum = BlockChecksum(entries, first_key);
  for (size_t i = 0; i < kChecksumBytes; ++i) entries += static_cast<char>(sum >> (8 * i));
}

std::string EncodeBlock(const std::vector<PositionEntry>& entries) {
  std::string out;
  const uint64_t first = entries.empty() ? 0 : entries.front().Key;
  uint64_t previous = first;
  for (const PositionEntry& e : entries) {
    AppendEntry(out, e, previous);
    previous = e.Key;
  }
  SealBlock(out, first);
  return out;
}

bool DecodeBlock(std::string_view sealed, uint64_t first_key, std::vector<PositionEntry>& out) {
  out.clear();
  if (sealed.size() <= kChecksumBytes) return false;
  const std::string_view bytes = sealed.substr(0, sealed.size() - kChecksumBytes);
  uint32_t stored = 0;
  for (size_t i = 0; i < kChecksumBytes; ++i) {
    stored |= static_cast<uint32_t>(static_cast<unsigned char>(sealed[bytes.size() + i])) << (8 * i);
  }
  if (stored != BlockChecksum(bytes, first_key)) return false;
  size_t at = 0;
  uint64_t key = first_key;
  // The entries run to the end of the block.
  while (at < bytes.size()) {
    PositionEntry e;
    uint64_t delta = 0;
    if (!GetVarint(bytes, at, delta)) return false;
    if (out.empty() && delta != 0) return false;
    key += delta;
    e.Key = key;
    if (at + 1 > bytes.size()) return false;
    e.Move = static_cast<uint8_t>(bytes[at]);
    at += 1;
    uint64_t head = 0;
    if (!GetVarint(bytes, at, head) || (head >> 2) > 0xFFFFFFFFull || (head >> 2) == 0) return false;
    e.Games = static_cast<uint32_t>(head >> 2);
    switch (static_cast<Tag>(head & 3)) {
      case kAllWhite: e.White = e.Games; break;
      case kAllDraws: e.Draws = e.Games; break;
      case kAllBlack: e.Black = e.Games; break;
      case kMixed:
        if (!Get32(bytes, at, e.White) || !Get32(bytes, at, e.Draws) || !Get32(bytes, at, e.Black))
          return false;
        if (static_cast<uint64_t>(e.White) + e.Draws + e.Black > e.Games) return false;
        break;
    }
    const size_t ids = std::min<size_t>(e.Games, kKeptGameIds);
    uint32_t id = 0;
    for (size_t k = 0; k < ids; ++k) {
      uint32_t step = 0;
      if (!Get32(bytes, at, step)) return false;
      id += step;
      e.GameIds.push_back(id);
    }
    if (e.Games > kKeptGameIds && !GetFigures(bytes, at, e.Figures)) return false;
    out.push_back(std::move(e));
  }
  return !out.empty();
}

}  // namespace gambitry::database
