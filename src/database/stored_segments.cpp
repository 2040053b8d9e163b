// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/stored_segments.h"

#include <algorithm>

#include "database/move_codes.h"
#include "rules/zobrist.h"

namespace gambitry::database {

// Adds the game to an entry's figures.
void AddFacts(MoveFigures& f, const GameFacts& g, uint8_t result, bool black_to_move) {
  const int mover = black_to_move ? g.BlackRating : g.WhiteRating;
  const int opponent = black_to_move ? g.WhiteRating : g.BlackRating;
  // The mover's half points: a win of their colour 2, a draw 1.
  int half_points = -1;
  if (result == 1) half_points = 1;
  if (result == 0 || result == 2) half_points = (result == 0) != black_to_move ? 2 : 0;
  AddGame(f, mover, opponent, g.Year, half_points);
}

// The stored games of light records, replayed into entries of the
// positions of fingerprint fp: for a fingerprint where other records meet them.
bool Replayed(sqlite3* db, FactsTable& facts, const std::vector<uint32_t>& ids, uint32_t fp,
              std::vector<PositionEntry>& out, int& failure) {
  Statement q(db, "SELECT fen, moves, counted, plies FROM games WHERE id = ?1");
  if (q.Code != SQLITE_OK) {
    failure = q.Code;
    return false;
  }
  std::vector<IndexedEntry> line;
  for (uint32_t id : ids) {
    sqlite3_reset(q.S);
    sqlite3_bind_int64(q.S, 1, id);
    if (const int step = sqlite3_step(q.S); step != SQLITE_ROW) {
      failure = step == SQLITE_DONE ? SQLITE_CORRUPT : step;
      return false;
    }
    const unsigned char* fen = sqlite3_column_text(q.S, 0);
    const auto* packed = static_cast<const char*>(sqlite3_column_blob(q.S, 1));
    const std::string_view moves(packed == nullptr ? "" : packed,
                                 static_cast<size_t>(sqlite3_column_bytes(q.S, 1)));
    GameFacts g;
    if (!ReplayEntries(fen == nullptr ? "" : reinterpret_cast<const char*>(fen), moves,
                       sqlite3_column_int(q.S, 3), sqlite3_column_int(q.S, 2), line) ||
        !facts.Of(id, g)) {
      if (failure == SQLITE_OK) failure = SQLITE_CORRUPT;
      return false;
    }
    for (const IndexedEntry& e : line) {
      if (FingerprintOf(e.Key) != fp) continue;
      PositionEntry entry;
      entry.Key = e.Key;
      entry.Move = e.Move;
      entry.Games = 1;
      entry.White = g.Result == 0 ? 1 : 0;
      entry.Draws = g.Result == 1 ? 1 : 0;
      entry.Black = g.Result == 2 ? 1 : 0;
      entry.GameIds = {id};
      AddFacts(entry.Figures, g, g.Result, e.BlackToMove);
      out.push_back(std::move(entry));
    }
  }
  return true;
}

bool ReplayEntries(const std::string& fen, std::string_view packed, int plies, int counted,
                   std::vector<IndexedEntry>& out) {
  out.clear();
  chess::Position pos = chess::Position::Start();
  if (!fen.empty() && !chess::Position::FromFen(fen, pos).empty()) return false;
  chess::MoveList legal;
  PlaceReader places(packed);
  for (int ply = 0; ply <= counted; ++ply) {
    const uint64_t key = chess::ZobristKey(pos);
    const bool black = pos.SideToMove() == chess::kBlack;
    if (ply == plies) {
      out.push_back({key, kGameEnded, black});
      break;
    }
    SortedMoves(pos, legal);
    if (legal.count == 0) return false;
    const int place = places.Next(legal.count);
    out.push_back({key, static_cast<uint8_t>(place), black});
    pos = pos.Play(legal.moves[static_cast<size_t>(place)]);
  }
  // A position once, at its first visit.
  std::vector<IndexedEntry> first;
  for (const IndexedEntry& e : out) {
    if (std::none_of(first.begin(), first.end(), [&e](const IndexedEntry& f) { return f.Key == e.Key; }))
      first.push_back(e);
  }
  out = std::move(first);
  return true;
}

bool ReadSegments(sqlite3* db, std::vector<Segment>& out, int& code) {
  out.clear();
  Statement q(db, "SELECT id, games, first_game, last_game, records FROM segments ORDER BY id");
  if (q.Code != SQLITE_OK) {
    code = q.Code;
    return false;
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(q.S)) == SQLITE_ROW) {
    Segment s;
    s.Id = sqlite3_column_int64(q.S, 0);
    s.Games = sqlite3_column_int64(q.S, 1);
    s.FirstGame = sqlite3_column_int64(q.S, 2);
    s.LastGame = sqlite3_column_int64(q.S, 3);
    s.Records = sqlite3_column_int64(q.S, 4);
    // The ids and rows a segment may have.
    if (s.Id < 1 || s.Id >= (int64_t{1} << 30) || s.FirstGame < 0 || s.LastGame < s.FirstGame ||
        s.LastGame > 0xFFFFFFFFll) {
      code = SQLITE_CORRUPT;
      return false;
    }
    out.push_back(s);
  }
  code = step == SQLITE_DONE ? SQLITE_OK : step;
  return step == SQLITE_DONE;
}

}  // namespace gambitry::database
