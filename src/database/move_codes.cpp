// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/move_codes.h"

#include <algorithm>
#include <cctype>

#include "rules/notation.h"

namespace gambitry::database {
namespace {

// Decides which reader PositionFromText hands a word to. Only the shape is tested: one character
// may follow the squares for a promotion, and whether it names a piece is left to FromUci.
bool IsSquareMove(std::string_view word) {
  // "E2-E4", "e2e4", "e7e8q", "E7-E8Q"
  auto file = [](char c) { return (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'H'); };
  auto rank = [](char c) { return c >= '1' && c <= '8'; };
  if (word.size() >= 5 && file(word[0]) && rank(word[1]) && word[2] == '-' && file(word[3]) &&
      rank(word[4])) {
    return word.size() == 5 || word.size() == 6;
  }
  return word.size() >= 4 && word.size() <= 5 && file(word[0]) && rank(word[1]) && file(word[2]) &&
         rank(word[3]);
}

}  // namespace

uint16_t MoveCode(const chess::Move& move) {
  // Squares run from 0 to 63, six bits each, so the fields don't overlap: from 12 to 28 without
  // promotion bits gives 12 + 28 * 64 = 1804. Comparing codes therefore orders by promotion, then
  // target square, then origin.
  return static_cast<uint16_t>(move.from | move.to << 6 | static_cast<int>(move.promotion) << 12);
}

void SortByCode(chess::MoveList& moves) {
  // Only the first count entries are moves; the rest of the array must stay out of the sort.
  std::sort(moves.moves.begin(), moves.moves.begin() + moves.count,
            [](const chess::Move& a, const chess::Move& b) { return MoveCode(a) < MoveCode(b); });
}

void SortedMoves(const chess::Position& pos, chess::MoveList& out) {
  pos.LegalMoves(out);
  SortByCode(out);
}

int PlaceOf(const chess::MoveList& sorted, const chess::Move& move) {
  const auto it = std::find(sorted.begin(), sorted.end(), move);
  return it == sorted.end() ? -1 : static_cast<int>(it - sorted.begin());
}

bool EncodeLine(const chess::Position& start, const std::vector<chess::Move>& moves, std::string& out) {
  out.clear();
  chess::Position pos = start;
  chess::MoveList legal;
  for (const chess::Move& m : moves) {
    // A place means something only in its own position, so the list is made anew before each move
    // is looked up.
    SortedMoves(pos, legal);
    const int place = PlaceOf(legal, m);
    if (place < 0) return false;
    // A chess position has at most 218 legal moves, so a place fits one byte. Places over 127 may
    // turn negative as char; readers must go through unsigned char.
    out += static_cast<char>(place);
    pos = pos.Play(m);
  }
  return true;
}

bool DecodeLine(const chess::Position& start, std::string_view bytes, std::vector<chess::Move>& out) {
  out.clear();
  chess::Position pos = start;
  chess::MoveList legal;
  for (char c : bytes) {
    SortedMoves(pos, legal);
    const int at = static_cast<unsigned char>(c);
    // On failure out keeps the moves decoded before the bad byte.
    if (at >= legal.count) return false;
    const chess::Move m = legal.moves[static_cast<size_t>(at)];
    out.push_back(m);
    pos = pos.Play(m);
  }
  return true;
}

std::string PackPlaces(std::string_view places, std::string_view counts) {
  // The number is built from the last ply down, so that the first ply's
  // place is its lowest digit and a reader takes the digits in order. The
  // digits are gathered in one word while their bases' product stays
  // under 2^32, then the number is multiplied by them at once.
  std::vector<uint32_t> limbs;
  // What is gathered stays below product as long as each place is below its count, which the
  // caller must ensure; counts needs an entry for every place.
  uint64_t product = 1;
  uint64_t gathered = 0;
  // Makes the number limbs * product + gathered. Both factors are below 2^32 and so is the carry,
  // so v can't overflow 64 bits.
  const auto flush = [&] {
    uint64_t carry = gathered;
    for (uint32_t& limb : limbs) {
      const uint64_t v = limb * product + carry;
      limb = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<uint32_t>(carry));
    product = 1;
    gathered = 0;
  };
  // Two plies with places 3 and 5 among 20 moves each: 5 is gathered first, then 5 * 20 + 3 = 103,
  // stored as one byte. Next(20) gives 103 % 20 = 3 and leaves 5 for the second ply.
  for (size_t i = places.size(); i-- > 0;) {
    const uint64_t base = static_cast<unsigned char>(counts[i]);
    // A forced move adds no digit. PlaceReader::Next skips the same counts, and the two must agree
    // or all later digits shift.
    if (base <= 1) continue;
    // Flushed before the digit that would not fit. After a flush product is 1, so a base of at
    // most 255 has room.
    if (product * base > UINT32_MAX) flush();
    gathered = gathered * base + static_cast<unsigned char>(places[i]);
    product *= base;
  }
  flush();
  std::string out;
  for (uint32_t limb : limbs) {
    // Shifting writes the low byte first whatever the machine's byte order.
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(limb >> shift);
  }
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

PlaceReader::PlaceReader(std::string_view packed) {
  // Rounded up to whole limbs: five bytes need two, the second only partly filled.
  limbs_.assign((packed.size() + 3) / 4, 0);
  for (size_t i = 0; i < packed.size(); ++i) {
    // Without the unsigned char a byte over 127 would be sign-extended and set the higher bits of
    // the limb.
    limbs_[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(packed[i])) << (8 * (i % 4));
  }
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

int PlaceReader::Next(int count) {
  if (count <= 1) return 0;
  const auto base = static_cast<uint64_t>(count);
  uint64_t rest = 0;
  // Long division from the high limb down: the quotient stays in limbs_ for the next ply and the
  // remainder is this ply's digit. As rest is below base, each quotient fits 32 bits.
  for (size_t i = limbs_.size(); i-- > 0;) {
    const uint64_t v = rest << 32 | limbs_[i];
    limbs_[i] = static_cast<uint32_t>(v / base);
    rest = v % base;
  }
  // One check is enough: dividing by a base below 2^32 empties at most the top limb.
  if (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  return static_cast<int>(rest);
}

bool UnpackPlaces(const chess::Position& start, std::string_view packed, int plies, std::string& places) {
  places.clear();
  PlaceReader reader(packed);
  chess::Position pos = start;
  chess::MoveList legal;
  for (int ply = 0; ply < plies; ++ply) {
    SortedMoves(pos, legal);
    // Next would answer 0 here, and there is no move at place 0 to play.
    if (legal.count == 0) return false;
    const int place = reader.Next(legal.count);
    places += static_cast<char>(place);
    pos = pos.Play(legal.moves[static_cast<size_t>(place)]);
  }
  // A number left over means that plies or start doesn't match what was packed.
  return reader.Done();
}

std::string SquareNotation(const chess::Move& move) {
  return ListingMove(SquareOf64(move.from), SquareOf64(move.to));
}

std::string PositionFromText(std::string_view text, chess::Position& out, std::vector<chess::Position>* way) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // A FEN has a placement of eight ranks.
  if (std::count(text.begin(), text.end(), '/') == 7) {
    std::string fen(text);
    // Four fields are enough; the clocks default.
    if (std::count(fen.begin(), fen.end(), ' ') == 3) fen += " 0 1";
    chess::Position pos;
    if (std::string why = chess::Position::FromFen(fen, pos); !why.empty()) return "bad FEN: " + why;
    if (std::string why = pos.Validate(); !why.empty()) return "bad FEN: " + why;
    // Set only once the FEN has been read and validated; on an error out and way keep their old
    // values.
    out = pos;
    if (way != nullptr) *way = {pos};
    return "";
  }
  chess::Position pos = chess::Position::Start();
  // Begins with the opening position, so way ends up one longer than the number of moves.
  std::vector<chess::Position> passed = {pos};
  size_t at = 0;
  int ply = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    std::string_view word = text.substr(at, end - at);
    at = end;
    // Move numbers: "1.", "1...", "12.e4"
    size_t digits = 0;
    while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits]))) ++digits;
    // Digits go only when a dot follows: "12.e4" becomes "e4" and "1..." becomes empty and is
    // skipped, while castling typed as "0-0" keeps its zero.
    if (digits > 0 && digits < word.size() && word[digits] == '.') {
      word.remove_prefix(digits);
      while (!word.empty() && word.front() == '.') word.remove_prefix(1);
    }
    if (word.empty()) continue;
    chess::Move move;
    std::string why;
    if (IsSquareMove(word)) {
      // FromUci gets lower case without the dash: "E7-E8Q" becomes "e7e8q".
      std::string uci;
      for (char c : word) {
        if (c != '-') uci += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      why = chess::FromUci(pos, uci, move);
    } else {
      why = chess::FromSan(pos, word, move);
    }
    if (!why.empty()) {
      // ply counts the moves already played: at ply 3 the number is 3 / 2 + 1 = 2, with Black to
      // move.
      return "move " + MoveNumberPrefix(ply / 2 + 1, ply % 2 == 0) + std::string(word) + " " + why;
    }
    pos = pos.Play(move);
    passed.push_back(pos);
    ++ply;
  }
  out = pos;
  if (way != nullptr) *way = std::move(passed);
  return "";
}

}  // namespace gambitry::database
