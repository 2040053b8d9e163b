// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/indexed_game.h"

#include <algorithm>

#include "database/move_codes.h"
#include "database/openings.h"
#include "database/position_blocks.h"
#include "pgn/pgn_reader.h"
#include "rules/notation.h"
#include "rules/zobrist.h"

namespace gambitry::database {
namespace {

// Checks byte shape only: the lead byte's high bits give the number of continuation bytes, with 4
// marking a byte that cannot lead, and each continuation byte must begin with the bits 10.
bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    // A sequence cut off by the end of the text fails here, before its bytes are read: a two-byte
    // lead at index 3 of 4 bytes gives 3 + 1 >= 4. For a plain ASCII byte the bound is moved up by
    // one, so it never fails.
    if (extra == 4 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += extra + 1;
  }
  return true;
}

// The running hash goes in and comes out, so fields are chained by passing each result to the next
// call, and their order is part of the digest.
uint64_t Fnv(uint64_t h, std::string_view bytes) {
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  h ^= 0xFF;  // a separator, so that "ab"+"c" is not "a"+"bc"
  h *= 0x100000001B3ull;
  return h;
}

// The result of the movetext's end when it gives one, else of the tag:
// the one the game is listed and counted with.
std::string OneResult(std::string_view movetext, const std::string& tag) {
  // An unfinished "*" in the movetext gives way to a decisive or drawn tag: "*" with the tag "1-0"
  // counts as "1-0".
  if (movetext != "*" && !movetext.empty()) return std::string(movetext);
  return tag == "1-0" || tag == "0-1" || tag == "1/2-1/2" ? tag : "*";
}

// The entries kept: a position once, at its first visit in the line (the
// sort is stable, so the first of equal keys is the earliest; a game's
// few dozen entries are sorted by insertion, which allocates nothing).
void FirstVisits(std::vector<IndexedEntry>& entries) {
  const auto key_before = [](const IndexedEntry& a, const IndexedEntry& b) { return a.Key < b.Key; };
  if (entries.size() <= 96) {
    for (size_t i = 1; i < entries.size(); ++i) {
      const IndexedEntry e = entries[i];
      size_t j = i;
      // The strict comparison stops at an equal key, which keeps equal keys in playing order as
      // the stable sort below does.
      for (; j > 0 && e.Key < entries[j - 1].Key; --j) entries[j] = entries[j - 1];
      entries[j] = e;
    }
  } else {
    std::stable_sort(entries.begin(), entries.end(), key_before);
  }
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const IndexedEntry& a, const IndexedEntry& b) { return a.Key == b.Key; }),
                entries.end());
}

// Running past the end of the text is false, so callers need no length check first; a count of 0
// is true, which is why RatingOf tests for an empty tag itself.
bool Digits(const std::string& text, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

int RatingOf(const std::string& tag) {
  // At most four digits reach stoi, so it can neither throw nor overflow.
  if (tag.empty() || tag.size() > 4 || !Digits(tag, 0, tag.size())) return 0;
  const int rating = std::stoi(tag);
  return rating <= 4000 ? rating : 0;
}

int DayOf(const std::string& tag) {
  if (!Digits(tag, 0, 4) || (tag.size() > 4 && tag[4] != '.')) return 0;
  const int year = std::stoi(tag.substr(0, 4));
  if (year == 0) return 0;
  const int month = Digits(tag, 5, 2) ? std::stoi(tag.substr(5, 2)) : 0;
  const int day =
      month != 0 && tag.size() > 7 && tag[7] == '.' && Digits(tag, 8, 2) ? std::stoi(tag.substr(8, 2)) : 0;
  return year * 10000 + (month <= 12 ? month : 0) * 100 + (day <= 31 ? day : 0);
}

std::string AsUtf8(const std::string& text) {
  if (ValidUtf8(text)) return text;
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // The whole value is converted once any part of it is not UTF-8. Latin-1 0xE9 becomes 0xC3
      // (0xC0 | 3) and 0xA9 (0x80 | 0x29).
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool IndexedForm(const pgn::PgnGame& game, pgn::SourcePlace start, int plies, IndexedGame& out,
                 Refusal& refusal) {
  out = IndexedGame{};
  for (size_t i = 0; i < kKeptTags.size(); ++i) out.Tags[i] = AsUtf8(game.Tag(kKeptTags[i]));
  chess::Position pos = chess::Position::Start();
  if (const std::string fen = game.Tag("FEN"); !fen.empty()) {
    std::string why = chess::Position::FromFen(fen, pos);
    if (why.empty()) why = pos.Validate();
    if (!why.empty()) {
      refusal = Refusal{"with a bad FEN", start, "FEN: " + why};
      return false;
    }
    // A FEN tag that merely spells out the opening position is dropped, so that such a game gets
    // the same digest as one without the tag.
    if (pos.ToFen() != chess::Position::Start().ToFen()) out.Fen = pos.ToFen();
  }
  chess::MoveList legal;
  std::string counts;  // the legal moves of each ply: the bases of the packed places
  int ply = 0;
  const int classified = ClassifiedPlies();
  // Called in playing order, so a later named position overwrites an earlier one and the deepest
  // is left.
  const auto classify = [&](uint64_t key) {
    if (const OpeningEntry* e = OpeningOf(key); e != nullptr) {
      out.OpeningPly = ply;
      out.EcoCode = e->Code;
    }
  };
  // The first child is the main line; other children are variations and are not followed. At the
  // top of each turn, ply is the number of moves played to reach pos.
  for (const pgn::PgnNode* node = &game.Root; !node->Children.empty(); node = &node->Children.front()) {
    const pgn::PgnNode& next = node->Children.front();
    chess::Move move;
    pos.LegalMoves(legal);
    if (const std::string why = chess::FromSan(pos, legal, next.San, move); !why.empty()) {
      refusal = Refusal{"with an illegal move", next.Place, pgn::Shortened(next.San) + " " + why};
      return false;
    }
    // The place is an index into the moves in code order, so the list must be sorted before
    // PlaceOf; ReplayEntries indexes a list from SortedMoves with the same number.
    SortByCode(legal);
    const auto place = static_cast<uint8_t>(PlaceOf(legal, move));
    // The key is worked out only while the index or the classification still needs it; the moves
    // and counts are gathered to the end of the line regardless.
    if (ply <= plies || ply <= classified) {
      const uint64_t key = chess::ZobristKey(pos);
      if (ply <= plies) out.Entries.push_back({key, place, pos.SideToMove() == chess::kBlack});
      if (ply <= classified) classify(key);
    }
    out.Moves += static_cast<char>(place);
    counts += static_cast<char>(legal.count);
    ++ply;
    pos = pos.Play(move);
  }
  // The position where the game ended counts its game too, under no move.
  if (ply <= plies || ply <= classified) {
    const uint64_t key = chess::ZobristKey(pos);
    if (ply <= plies) out.Entries.push_back({key, kGameEnded, pos.SideToMove() == chess::kBlack});
    if (ply <= classified) classify(key);
  }
  out.Plies = ply;
  FinishIndexedForm(game.Result, counts, out);
  return true;
}

void FinishIndexedForm(std::string_view movetext_result, std::string_view counts, IndexedGame& out) {
  out.WhiteRating = RatingOf(out.Tags[7]);
  out.BlackRating = RatingOf(out.Tags[8]);
  out.Day = DayOf(out.Tags[2]);
  // The file's own code wins; the classification stands in for a missing one.
  if (const int tagged = EcoCode(out.Tags[9]); tagged >= 0) out.EcoCode = tagged;
  FirstVisits(out.Entries);
  // The result must be settled and put back among the tags before hashing, since the digest covers
  // the result the game counts with and not the tag as written.
  std::string result = OneResult(movetext_result, out.Tags[kResultTag]);
  out.Result = result == "1-0" ? 0 : result == "1/2-1/2" ? 1 : result == "0-1" ? 2 : 3;
  out.Tags[kResultTag] = std::move(result);
  uint64_t h = 0xCBF29CE484222325ull;
  for (const std::string& tag : out.Tags) h = Fnv(h, tag);
  h = Fnv(h, out.Fen);
  // The entries and the packed line stay out of the digest, so a different ply limit does not
  // change it.
  h = Fnv(h, out.Moves);
  out.Digest = h;
  // counts must hold one byte for each move, in the same order, for the packed line to be readable
  // by ReplayEntries.
  out.Packed = PackPlaces(out.Moves, counts);
}

bool ReplayEntries(const std::string& fen, std::string_view packed, int plies, int counted,
                   std::vector<IndexedEntry>& out, const uint64_t* until) {
  out.clear();
  chess::Position pos = chess::Position::Start();
  if (!fen.empty() && !chess::Position::FromFen(fen, pos).empty()) return false;
  chess::MoveList legal;
  PlaceReader places(packed);
  // With 40 plies and counted 20, entries are made for plies 0 to 20; with counted 60, the loop
  // ends at ply 40 with the game-ended entry.
  for (int ply = 0; ply <= counted; ++ply) {
    const uint64_t key = chess::ZobristKey(pos);
    const bool black = pos.SideToMove() == chess::kBlack;
    if (ply == plies) {
      out.push_back({key, kGameEnded, black});
    } else {
      SortedMoves(pos, legal);
      // The stored line claims a further move where none is legal, so it does not belong to this
      // starting position.
      if (legal.count == 0) return false;
      // Each place is read against the number of legal moves at its ply, so the plies must be
      // replayed in order and none skipped.
      out.push_back({key, static_cast<uint8_t>(places.Next(legal.count)), black});
    }
    if (until != nullptr && key == *until) {
      // Its first visit, and nothing more is asked.
      out = {out.back()};
      return true;
    }
    // This must come before the move is played, because kGameEnded is no index into the legal
    // moves.
    if (ply == plies) break;
    pos = pos.Play(legal.moves[out.back().Move]);
  }
  // A position once, at its first visit.
  std::vector<IndexedEntry> first;
  // A key in until that was never met also ends up here, with true and all the entries, so the
  // caller has to look at the key it gets. The entries stay in playing order, unlike those of
  // FirstVisits, which are sorted by key.
  for (const IndexedEntry& e : out) {
    if (std::none_of(first.begin(), first.end(), [&e](const IndexedEntry& f) { return f.Key == e.Key; }))
      first.push_back(e);
  }
  out = std::move(first);
  return true;
}

}  // namespace gambitry::database
