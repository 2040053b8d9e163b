// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/position_blocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace gambitry::database {
namespace {

// Packs position records and game facts into checksummed byte strings and reads them back.
// BlockWriter encodes each record into a BitWriter, and Seal puts a byte-aligned header before the
// bits and a CRC after them. DecodeBlock goes the other way: it checks the CRC before it reads
// anything, then takes the header and walks the records with a BitReader, whose failure flag stays
// set once raised. Writer and reader must agree on the order and width of every field, since
// nothing in the bits names them. Facts use the same seal around fixed five-byte entries.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

bool GetVarint(std::string_view bytes, size_t& at, uint64_t& v) {
  v = 0;
  // Ten bytes at most: shift reaches 63 on the tenth, and if that one still has its high bit set
  // the number is refused. 300 is stored as AC 02, that is 0x2C + (2 << 7).
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= bytes.size()) return false;
    const auto b = static_cast<unsigned char>(bytes[at++]);
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

// CRC-32 (the polynomial of zlib and PNG): every single-bit flip, and
// every burst of up to 32 bits, changes it.
uint32_t Crc32(uint32_t crc, std::string_view bytes) {
  // Eight tables, a byte's CRC moved on by 0..7 bytes: eight bytes a step.
  using Tables = std::array<std::array<uint32_t, 256>, 8>;
  static const Tables kTables = [] {
    Tables t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    // Entry t[k][n] is the CRC step of byte n followed by k zero bytes, built from the table
    // before it.
    for (size_t k = 1; k < 8; ++k) {
      for (uint32_t n = 0; n < 256; ++n) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    }
    return t;
  }();
  // Inverting on entry and exit lets calls chain: the result for one piece, passed in as crc,
  // gives the CRC of both pieces joined, as Checksum needs.
  crc = ~crc;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t low =
        crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    // The first byte has seven more after it in this step, hence table 7, and the last has none,
    // hence table 0. Only the first four bytes mix with the running CRC, which is 32 bits wide.
    crc = kTables[7][low & 0xFF] ^ kTables[6][low >> 8 & 0xFF] ^ kTables[5][low >> 16 & 0xFF] ^
          kTables[4][low >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Of the row's key (so that a block under another key is damage too) and the bytes.
uint32_t Checksum(std::string_view bytes, int64_t row_key) {
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) {
    // Low byte first by shifts, not by copying memory, so that the sum is the same on machines of
    // either byte order.
    key[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint64_t>(row_key) >> (8 * i));
  }
  return Crc32(Crc32(0, key), bytes);
}

void SealBytes(std::string& bytes, int64_t row_key) {
  const uint32_t sum = Checksum(bytes, row_key);
  for (size_t i = 0; i < kChecksumBytes; ++i) bytes += static_cast<char>(sum >> (8 * i));
}

// The bytes before the checksum, when it matches.
bool Unsealed(std::string_view sealed, int64_t row_key, std::string_view& bytes) {
  if (sealed.size() < kChecksumBytes) return false;
  // A view into sealed, not a copy: it lives only as long as the caller's bytes, and it is set
  // even when the checksum then fails.
  bytes = sealed.substr(0, sealed.size() - kChecksumBytes);
  uint32_t stored = 0;
  for (size_t i = 0; i < kChecksumBytes; ++i) {
    stored |= static_cast<uint32_t>(static_cast<unsigned char>(sealed[bytes.size() + i])) << (8 * i);
  }
  return stored == Checksum(bytes, row_key);
}

// Bits, low first, from bytes; any read past the end fails (and reads 0).
class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  bool Ok() const { return ok_; }
  size_t Left() const { return bytes_.size() * 8 - at_; }

  uint64_t Get(int bits) {
    if (bits == 0) return 0;
    // A failed read does not move the place, so Left stays valid; callers may read several fields
    // and test Ok once before relying on them.
    if (static_cast<size_t>(bits) > Left()) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    int got = 0;
    while (got < bits) {
      // Peek loses up to 7 bits to its shift, so only 57 are certain; 56 at a time keeps within
      // that. A 64-bit read takes 56, then 8.
      const int take = std::min(bits - got, 56);
      v |= (Peek() & ((uint64_t{1} << take) - 1)) << got;
      at_ += static_cast<size_t>(take);
      got += take;
    }
    return v;
  }
  uint64_t GetGolomb(int k) {
    // A short code within the next 56 bits, in one step: the common case.
    if (const uint64_t word = Left() >= 64 ? Peek() : 0; word != 0) {
      const int z = std::countr_zero(word);
      // The whole code is z zeros, a 1, z bits and k low bits, and must lie in the bits Peek is
      // sure of. With k = 3, the value 21 has z = 1 and takes 6 bits: high is (2 | 1) - 1 = 2, low
      // is 5, and 2 << 3 | 5 is 21.
      if (z < 28 && 2 * z + 1 + k <= 56) {
        const uint64_t high = ((uint64_t{1} << z) | ((word >> (z + 1)) & ((uint64_t{1} << z) - 1))) - 1;
        const uint64_t low = (word >> (2 * z + 1)) & ((uint64_t{1} << k) - 1);
        at_ += static_cast<size_t>(2 * z + 1 + k);
        return high << k | low;
      }
    }
    // The zeros before the gamma code's first 1: at most 63 - k, so that the value fits.
    int zeros = 0;
    for (;;) {
      const size_t left = Left();
      if (left == 0 || zeros > 63 - k) {
        ok_ = false;
        return 0;
      }
      const size_t avail = std::min<size_t>(left, 56);
      // Near the end Peek may hold fewer real bits than 56, and elsewhere more; the mask limits
      // the search to those counted in avail, so that the place moves on by exactly what was
      // looked at.
      const uint64_t word = Peek() & ((uint64_t{1} << avail) - 1);
      if (word != 0) {
        const int z = std::countr_zero(word);
        zeros += z;
        at_ += static_cast<size_t>(z) + 1;
        break;
      }
      zeros += static_cast<int>(avail);
      at_ += avail;
    }
    if (zeros > 63 - k) {
      ok_ = false;
      return 0;
    }
    // The high bits come before the low ones in the stream, so this read has to be complete before
    // the Get of the next statement.
    const uint64_t high = ((uint64_t{1} << zeros) | Get(zeros)) - 1;
    return high << k | Get(k);
  }
  bool Skip(uint64_t bits) {
    // Compared before the place moves: a place past the end would make the unsigned Left wrap to a
    // huge number.
    if (bits > Left()) {
      ok_ = false;
      return false;
    }
    at_ += static_cast<size_t>(bits);
    return true;
  }
  // The unused bits of the last byte are 0.
  bool CleanEnd() {
    const size_t rest = Left();
    // A whole spare byte fails too, so a block cannot carry bytes that no record accounts for.
    return rest < 8 && Get(static_cast<int>(rest)) == 0 && ok_;
  }

 private:
  // Up to 64 bits from the place (0 past the end).
  uint64_t Peek() const {
    const size_t byte = at_ / 8;
    uint64_t v = 0;
    if (byte + 8 <= bytes_.size()) {
      std::memcpy(&v, bytes_.data() + byte, 8);
      // The first byte must supply the lowest bits, as in the byte-wise branch below.
      if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    } else {
      for (size_t i = 0; byte + i < bytes_.size(); ++i) {
        v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[byte + i])) << (8 * i);
      }
    }
    return v >> (at_ % 8);
  }

  std::string_view bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The results in two bits where every game had the same one (by far the
// common case: most entries are one game's), else spelled out.
enum Tag : uint32_t { kAllWhite = 0, kAllDraws = 1, kAllBlack = 2, kMixed = 3 };

}  // namespace

void MergeEntry(PositionEntry& into, const PositionEntry& other) {
  into.Games += other.Games;
  into.White += other.White;
  into.Draws += other.Draws;
  into.Black += other.Black;
  std::vector<uint32_t> ids;
  ids.reserve(into.GameIds.size() + other.GameIds.size());
  // Both lists must be ascending for the merged one to be. A game in both would appear twice,
  // while EncodePopular needs strictly ascending ids, so the two entries must share none.
  std::merge(into.GameIds.begin(), into.GameIds.end(), other.GameIds.begin(), other.GameIds.end(),
             std::back_inserter(ids));
  into.GameIds = std::move(ids);
  AddFigures(into.Figures, other.Figures);
}

BlockParameters ParametersFor(uint32_t first, uint32_t last, uint64_t records) {
  BlockParameters p;
  p.BaseId = first;
  // Ids 1000..2000 differ by at most 1000, which needs 10 bits. A segment of a single id needs 0,
  // and its ids then take no space.
  p.IdBits = std::bit_width(last - first);
  // The fingerprints' mean difference, in bits.
  const uint64_t gap = (uint64_t{1} << 32) / std::max<uint64_t>(records, 1);
  // For 1000 records the mean gap is 4294967, 23 bits wide, so the order is 22: a typical gap then
  // has a short gamma part.
  p.GapBits = std::max(0, static_cast<int>(std::bit_width(gap)) - 1);
  return p;
}

void BitWriter::Put(uint64_t value, int bits) {
  bits_ += static_cast<size_t>(bits);
  while (bits > 0) {
    // Fewer than 8 bits are left over from earlier calls, so with 32 more the accumulator holds at
    // most 39 and cannot overflow. Bits of value above the width asked for are masked off, which
    // PutGolomb relies on.
    const int take = std::min(bits, 32);
    acc_ |= (value & ((uint64_t{1} << take) - 1)) << acc_bits_;
    acc_bits_ += take;
    value >>= take;
    bits -= take;
    while (acc_bits_ >= 8) {
      bytes_ += static_cast<char>(acc_ & 0xFF);
      acc_ >>= 8;
      acc_bits_ -= 8;
    }
  }
}

void BitWriter::PutGolomb(uint64_t value, int k) {
  // The 1 added makes high nonzero, so that it has a top bit to mark the end of the zeros. That
  // bit is written as the lone 1, and the Put of high after it sends only the bits below. 5 with k
  // = 0 gives high 6: two zeros, a 1, then the two low bits of 6.
  const uint64_t high = (value >> k) + 1;
  const auto width = static_cast<int>(std::bit_width(high));
  Put(0, width - 1);
  Put(1, 1);
  Put(high, width - 1);
  Put(value, k);
}

void BitWriter::Append(const BitWriter& other) {
  for (char byte : other.bytes_) Put(static_cast<unsigned char>(byte), 8);
  // The leftover bits go by their count, not as a padded byte, so the next record follows without
  // a gap.
  Put(other.acc_, other.acc_bits_);
}

std::string BitWriter::Bytes() const {
  std::string out = bytes_;
  if (acc_bits_ > 0) out += static_cast<char>(acc_ & 0xFF);
  return out;
}

void BitWriter::Clear() {
  bytes_.clear();
  acc_ = 0;
  acc_bits_ = 0;
  bits_ = 0;
}

void BlockWriter::EncodeLight(BitWriter& w, const std::vector<uint32_t>& ids) const {
  w.Put(0, 1);
  // The count is stored less one, so ids must not be empty. Each id must lie in the segment's
  // range, or its offset loses its high bits here.
  w.PutGolomb(ids.size() - 1, 0);
  for (uint32_t id : ids) w.Put(id - p_.BaseId, p_.IdBits);
}

void BlockWriter::EncodePopular(BitWriter& w, const std::vector<PositionEntry>& entries) const {
  w.Put(1, 1);
  // Only the key's low 32 bits: the reader has the top ones from the fingerprint. All entries must
  // share this key and come in ascending order of move, or DecodePopular refuses them.
  w.Put(entries.front().Key, kFingerprintShift);
  w.PutGolomb(entries.size() - 1, 0);
  for (const PositionEntry& e : entries) {
    w.Put(e.Move, 8);
    w.PutGolomb(e.Games - 1, 0);
    Tag tag = kMixed;
    if (e.White == e.Games) {
      tag = kAllWhite;
    } else if (e.Draws == e.Games) {
      tag = kAllDraws;
    } else if (e.Black == e.Games) {
      tag = kAllBlack;
    }
    w.Put(tag, 2);
    if (tag == kMixed) {
      // The three may sum to less than Games: a single game without a result is mixed, with three
      // zeros.
      for (uint32_t v : {e.White, e.Draws, e.Black}) w.PutGolomb(v, 0);
    }
    const MoveFigures& f = e.Figures;
    for (uint64_t v : {uint64_t{f.Movers}, f.MoverSum, uint64_t{f.Opponents}, f.OpponentSum,
                       uint64_t{f.HalfPoints}, uint64_t{f.LastYear}}) {
      w.PutGolomb(v, 0);
    }
    // The ids' differences with the order that suits their mean.
    const uint64_t span = e.GameIds.back() - p_.BaseId + 1;
    // With base 100 and ids 103, 110, 131 the span is 32, the mean 32 / 3 = 10, and k = 3.
    const int k = std::max(0, static_cast<int>(std::bit_width(span / e.GameIds.size())) - 1);
    w.Put(static_cast<uint64_t>(k), 5);
    // Their length first, so that a reader of the counts alone steps over them.
    BitWriter ids;
    uint64_t next = p_.BaseId;
    for (uint32_t id : e.GameIds) {
      // Stored is the number of ids skipped since the last: 3, 6 and 20 for those three. A
      // repeated id would make the difference negative and wrap.
      ids.PutGolomb(id - next, k);
      next = uint64_t{id} + 1;
    }
    w.PutGolomb(ids.Bits(), 0);
    w.Append(ids);
  }
}

std::string BlockWriter::Seal() const {
  std::string out;
  out += static_cast<char>(p_.GapBits);
  out += static_cast<char>(p_.IdBits);
  PutVarint(out, p_.BaseId);
  PutVarint(out, records_);
  out += bits_.Bytes();
  // The first record's gap is written as 0, so its fingerprint survives only in the row key; the
  // block has to be stored under this very key.
  SealBytes(out, BlockRowKey(segment_, first_));
  return out;
}

namespace {

bool DecodePopular(BitReader& r, const BlockParameters& p, uint32_t fingerprint, bool keep, bool with_ids,
                   std::vector<PositionEntry>& out) {
  const uint64_t key = uint64_t{fingerprint} << kFingerprintShift | r.Get(kFingerprintShift);
  // Keys must rise strictly, so one position cannot appear twice in a block.
  if (keep && !out.empty() && out.back().Key >= key) return false;
  const uint64_t moves = r.GetGolomb(0) + 1;
  if (!r.Ok() || moves > 256) return false;
  int last_move = -1;
  for (uint64_t m = 0; m < moves; ++m) {
    PositionEntry e;
    e.Key = key;
    e.Move = static_cast<uint16_t>(r.Get(8));
    if (static_cast<int>(e.Move) <= last_move) return false;
    last_move = e.Move;
    const uint64_t games = r.GetGolomb(0) + 1;
    // Each id's code takes at least one bit, so a count above the bits left is impossible; this
    // also bounds the reserve below.
    if (!r.Ok() || games > 0xFFFFFFFFull || games > r.Left()) return false;
    e.Games = static_cast<uint32_t>(games);
    switch (static_cast<Tag>(r.Get(2))) {
      case kAllWhite: e.White = e.Games; break;
      case kAllDraws: e.Draws = e.Games; break;
      case kAllBlack: e.Black = e.Games; break;
      case kMixed: {
        const uint64_t w = r.GetGolomb(0), d = r.GetGolomb(0), b = r.GetGolomb(0);
        // Each count is held to games before the sum is taken, so the sum cannot overflow.
        if (w > games || d > games || b > games || w + d + b > games) return false;
        e.White = static_cast<uint32_t>(w);
        e.Draws = static_cast<uint32_t>(d);
        e.Black = static_cast<uint32_t>(b);
        break;
      }
    }
    MoveFigures& f = e.Figures;
    const uint64_t movers = r.GetGolomb(0);
    f.MoverSum = r.GetGolomb(0);
    const uint64_t opponents = r.GetGolomb(0);
    f.OpponentSum = r.GetGolomb(0);
    const uint64_t half_points = r.GetGolomb(0);
    const uint64_t year = r.GetGolomb(0);
    if (movers > games || opponents > games || half_points > 2 * opponents || year > 9999) return false;
    f.Movers = static_cast<uint32_t>(movers);
    f.Opponents = static_cast<uint32_t>(opponents);
    f.HalfPoints = static_cast<uint32_t>(half_points);
    f.LastYear = static_cast<uint32_t>(year);
    const auto k = static_cast<int>(r.Get(5));
    const uint64_t length = r.GetGolomb(0);
    if (!r.Ok() || length > r.Left()) return false;
    if (keep && with_ids) {
      // The place, in bits left, where the ids must end: codes that use more or fewer bits than
      // the stored length are refused, so reading and skipping arrive at the same spot.
      const size_t end = r.Left() - length;
      uint64_t next = p.BaseId;
      e.GameIds.reserve(e.Games);
      for (uint64_t g = 0; g < games; ++g) {
        const uint64_t id = next + r.GetGolomb(k);
        if (!r.Ok() || id > 0xFFFFFFFFull) return false;
        e.GameIds.push_back(static_cast<uint32_t>(id));
        next = id + 1;
      }
      if (r.Left() != end) return false;
    } else if (!r.Skip(length)) {
      // The checksum has vouched for the bits stepped over.
      return false;
    }
    if (keep) out.push_back(std::move(e));
  }
  return true;
}

}  // namespace

bool DecodeBlock(std::string_view sealed, int64_t row_key, BlockRecords& out, int64_t wanted, bool ids) {
  out.Clear();
  std::string_view bytes;
  // On false, out may hold the records read before the fault, so callers must not use it then.
  if (row_key < 0 || !Unsealed(sealed, row_key, bytes) || bytes.size() < 2) return false;
  BlockParameters p;
  p.GapBits = static_cast<unsigned char>(bytes[0]);
  p.IdBits = static_cast<unsigned char>(bytes[1]);
  size_t at = 2;
  uint64_t base = 0, records = 0;
  if (p.GapBits > 31 || p.IdBits > 32 || !GetVarint(bytes, at, base) || base > 0xFFFFFFFFull ||
      !GetVarint(bytes, at, records) || records == 0) {
    return false;
  }
  p.BaseId = static_cast<uint32_t>(base);
  BitReader r(bytes.substr(at));
  // A record's gap code alone takes a bit, so this bounds the loop whatever the header says.
  if (records > r.Left()) return false;
  uint64_t fingerprint = static_cast<uint32_t>(row_key);
  bool light_here = false;  // a light record at this fingerprint already
  bool popular_here = false;
  for (uint64_t i = 0; i < records; ++i) {
    const uint64_t gap = r.GetGolomb(p.GapBits);
    // The row key already names the first fingerprint, so its gap must be 0; later ones may be 0
    // too, where a light record and popular positions share a fingerprint.
    if (!r.Ok() || (i == 0 && gap != 0) || fingerprint + gap > 0xFFFFFFFFull) return false;
    if (gap != 0) light_here = popular_here = false;
    fingerprint += gap;
    const bool keep = wanted < 0 || static_cast<uint64_t>(wanted) == fingerprint;
    if (r.Get(1) == 0) {
      // One light record a fingerprint, before its popular positions.
      if (light_here || popular_here) return false;
      light_here = true;
      const uint64_t n = r.GetGolomb(0) + 1;
      if (!r.Ok() || n > r.Left()) return false;
      LightRecord light;
      light.Fingerprint = static_cast<uint32_t>(fingerprint);
      uint64_t next = p.BaseId;
      for (uint64_t g = 0; g < n; ++g) {
        const uint64_t id = p.BaseId + r.Get(p.IdBits);
        // Strictly ascending: next is one above the id before, so a repeat fails as well.
        if (!r.Ok() || id < next || id > 0xFFFFFFFFull) return false;
        if (keep) light.GameIds.push_back(static_cast<uint32_t>(id));
        next = id + 1;
      }
      if (keep) out.Light.push_back(std::move(light));
    } else {
      // The order of the keys is checked among those kept; the others are read whole all the same.
      std::vector<PositionEntry> scratch;
      // An unwanted popular position still goes through DecodePopular, because its end is known
      // only by reading it.
      std::vector<PositionEntry>& into = keep ? out.Popular : scratch;
      popular_here = true;
      if (!DecodePopular(r, p, static_cast<uint32_t>(fingerprint), keep, ids, into)) return false;
    }
  }
  return r.CleanEnd();
}

std::string EncodeFacts(int64_t chunk, const std::vector<GameFacts>& facts) {
  std::string out;
  out.reserve(facts.size() * 5 + kChecksumBytes);
  for (const GameFacts& g : facts) {
    // 12 bits each rating, 14 the year, 2 the result: 40 bits.
    const uint64_t v = uint64_t{g.WhiteRating} | uint64_t{g.BlackRating} << 12 | uint64_t{g.Year} << 24 |
                       uint64_t{g.Result} << 38;
    // Ratings 2500 and 2400, year 2020 and a draw give C4 09 96 E4 47. A value wider than its
    // field would run into the next one, so callers must keep to the widths.
    for (int i = 0; i < 5; ++i) out += static_cast<char>(v >> (8 * i));
  }
  SealBytes(out, chunk);
  return out;
}

bool DecodeFacts(std::string_view sealed, int64_t chunk, std::vector<GameFacts>& out) {
  out.clear();
  std::string_view bytes;
  // No count is stored; the length gives it. A chunk of only its checksum is valid and yields no
  // games.
  if (!Unsealed(sealed, chunk, bytes) || bytes.size() % 5 != 0 || bytes.size() / 5 > kFactsChunk)
    return false;
  for (size_t at = 0; at < bytes.size(); at += 5) {
    uint64_t v = 0;
    for (size_t i = 0; i < 5; ++i) v |= uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    GameFacts g;
    g.WhiteRating = static_cast<uint16_t>(v & 0xFFF);
    g.BlackRating = static_cast<uint16_t>(v >> 12 & 0xFFF);
    g.Year = static_cast<uint16_t>(v >> 24 & 0x3FFF);
    g.Result = static_cast<uint8_t>(v >> 38 & 3);
    // The fields could hold ratings up to 4095 and years up to 16383, so these tighter limits are
    // tested apart. All four values of the result are valid.
    if (g.WhiteRating > 4000 || g.BlackRating > 4000 || g.Year > 9999) return false;
    out.push_back(g);
  }
  return true;
}

}  // namespace gambitry::database
