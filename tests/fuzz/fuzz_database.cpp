// SPDX-License-Identifier: GPL-3.0-or-later
// The reference database's file as the explorer reads it, changed by the
// input: the header's mark and raw bytes of SQLite's header, position
// blocks (raw bytes, or records of any numbers encoded as the index
// writes them, in any segment), the segments, the games' facts chunks,
// and the games' columns (FEN, moves, plies, offsets).
// Whatever the file holds, the reader returns: a refusal or counts, moves
// legal in their position, and games whose PGN reads again.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/explorer_text.h"
#include "database/game_source.h"
#include "database/indexer.h"
#include "database/position_blocks.h"
#include "database/reference_db.h"
#include "fuzz_support.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "rules/zobrist.h"

namespace {

using gambitry::fuzz::Require;
using namespace gambitry;

const std::filesystem::path& Dir() {
  return gambitry::fuzz::WorkDir("fuzz_database");
}

// A real database of a few games (one set up), made once; every input
// starts from its bytes.
const std::string& Template() {
  static const std::string kBytes = [] {
    const std::filesystem::path pgn = Dir() / "games.pgn";
    std::ofstream(pgn)
        << "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n\n"
           "[White \"C\"]\n[Result \"0-1\"]\n\n1. e4 c5 2. Nf3 d6 0-1\n\n"
           "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 2. Kd2 1/2-1/2\n";
    const std::string db = (Dir() / "template.db").string();
    database::IndexOptions options;
    options.Threads = 1;
    database::IndexSummary summary;
    std::string why;
    Require(database::IndexFiles(db, {pgn.string()}, options, summary, why));
    std::ifstream in(db, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return kBytes;
}

// The keys the explorer asks for: the opening position's and those one and
// two moves on, so that a block the input writes is found.
const std::vector<uint64_t>& NearKeys() {
  static const std::vector<uint64_t> kKeys = [] {
    std::vector<uint64_t> out;
    const chess::Position start = chess::Position::Start();
    out.push_back(chess::ZobristKey(start));
    chess::MoveList moves;
    start.LegalMoves(moves);
    for (const chess::Move& m : moves) out.push_back(chess::ZobristKey(start.Play(m)));
    return out;
  }();
  return kKeys;
}

void Exec(sqlite3* db, const char* sql, const std::vector<std::string>& texts,
          const std::vector<int64_t>& ints) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return;
  int at = 1;
  for (const std::string& t : texts)
    sqlite3_bind_blob(s, at++, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  for (const int64_t i : ints) sqlite3_bind_int64(s, at++, i);
  sqlite3_step(s);
  sqlite3_finalize(s);
}

uint64_t SomeKey(FuzzedDataProvider& in) {
  const auto& keys = NearKeys();
  if (in.ConsumeBool()) return keys[in.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)];
  return in.ConsumeIntegral<uint64_t>();
}

// A block as the index writes it, of any numbers: popular positions of
// the keys given and light records of any ids, in segment 1 (the
// template's) or another.
std::string EncodedBlock(FuzzedDataProvider& in, int64_t& row) {
  const uint32_t segment = in.ConsumeBool() ? 1 : in.ConsumeIntegralInRange<uint32_t>(0, 3);
  const uint32_t first = in.ConsumeIntegralInRange<uint32_t>(0, 8);
  const uint32_t last = first + in.ConsumeIntegralInRange<uint32_t>(0, 8);
  const database::BlockParameters p =
      database::ParametersFor(first, last, in.ConsumeIntegralInRange<uint64_t>(1, uint64_t{1} << 33));
  database::BlockWriter writer(segment, p);
  std::string out;
  row = 0;
  const auto sink = [&](int64_t key, const std::string& bytes) {
    if (out.empty()) {
      row = key;
      out = bytes;
    }
  };
  std::vector<uint64_t> keys(in.ConsumeIntegralInRange<size_t>(1, 6));
  for (uint64_t& key : keys) key = SomeKey(in);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (size_t k = 0; k < keys.size(); ++k) {
    const uint32_t fp = database::FingerprintOf(keys[k]);
    if (in.ConsumeBool() && (k == 0 || database::FingerprintOf(keys[k - 1]) != fp)) {
      std::vector<uint32_t> ids;
      for (uint32_t id = first; id <= last; ++id) {
        if (in.ConsumeBool()) ids.push_back(id);
      }
      if (!ids.empty()) writer.AddLight(fp, ids, sink);
    }
    std::vector<database::PositionEntry> entries(in.ConsumeIntegralInRange<size_t>(1, 4));
    int move = -1;
    for (database::PositionEntry& e : entries) {
      e.Key = keys[k];
      move = in.ConsumeIntegralInRange<int>(move + 1, move + 40);
      e.Move = static_cast<uint16_t>(std::min(move, 255));
      for (uint32_t id = first; id <= last; ++id) {
        if (in.ConsumeBool()) e.GameIds.push_back(id);
      }
      if (e.GameIds.empty()) e.GameIds.push_back(first);
      e.Games = static_cast<uint32_t>(e.GameIds.size());
      e.White = in.ConsumeIntegralInRange<uint32_t>(0, e.Games);
      e.Draws = in.ConsumeIntegralInRange<uint32_t>(0, e.Games - e.White);
      e.Black = in.ConsumeIntegralInRange<uint32_t>(0, e.Games - e.White - e.Draws);
      e.Figures.Movers = in.ConsumeIntegralInRange<uint32_t>(0, e.Games);
      e.Figures.MoverSum = in.ConsumeIntegral<uint32_t>();
      e.Figures.Opponents = in.ConsumeIntegralInRange<uint32_t>(0, e.Games);
      e.Figures.OpponentSum = in.ConsumeIntegral<uint32_t>();
      e.Figures.HalfPoints = in.ConsumeIntegralInRange<uint32_t>(0, 2 * e.Figures.Opponents);
      e.Figures.LastYear = in.ConsumeIntegralInRange<uint32_t>(0, 9999);
      if (move >= 255) break;
    }
    while (entries.size() > 1 && entries.back().GameIds.empty()) entries.pop_back();
    std::vector<database::PositionEntry> kept;
    for (auto& e : entries) {
      if (kept.empty() || e.Move > kept.back().Move) kept.push_back(std::move(e));
    }
    writer.AddPopular(kept, sink);
  }
  writer.Flush(sink);
  return out;
}

// One change to the file's tables, as the input says.
void Change(sqlite3* db, FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 6)) {
    case 0:
      Exec(db, in.ConsumeBool() ? "PRAGMA application_id = ?1" : "PRAGMA user_version = ?1", {},
           {in.ConsumeIntegral<int32_t>()});
      break;
    case 1: {
      const uint64_t key = SomeKey(in);
      Exec(db, "INSERT OR REPLACE INTO positions(key, block) VALUES(?2, ?1)",
           {in.ConsumeRandomLengthString(4100)},
           {database::BlockRowKey(in.ConsumeIntegralInRange<uint32_t>(0, 3), database::FingerprintOf(key))});
      break;
    }
    case 2: {
      int64_t row = 0;
      const std::string block = EncodedBlock(in, row);
      if (!block.empty())
        Exec(db, "INSERT OR REPLACE INTO positions(key, block) VALUES(?2, ?1)", {block}, {row});
      break;
    }
    case 5: {
      // A facts chunk of any numbers, or raw bytes.
      std::vector<database::GameFacts> facts(in.ConsumeIntegralInRange<size_t>(0, 8));
      for (database::GameFacts& g : facts) {
        g.WhiteRating = in.ConsumeIntegralInRange<uint16_t>(0, 4000);
        g.BlackRating = in.ConsumeIntegralInRange<uint16_t>(0, 4000);
        g.Year = in.ConsumeIntegralInRange<uint16_t>(0, 9999);
        g.Result = in.ConsumeIntegralInRange<uint8_t>(0, 3);
      }
      const int64_t chunk = in.ConsumeIntegralInRange<int64_t>(0, 1);
      const std::string bytes =
          in.ConsumeBool() ? database::EncodeFacts(chunk, facts) : in.ConsumeRandomLengthString(60);
      Exec(db, "INSERT OR REPLACE INTO facts(chunk, data) VALUES(?2, ?1)", {bytes}, {chunk});
      break;
    }
    case 6:
      // Segments that are not there, or none.
      Exec(db,
           in.ConsumeBool() ? "INSERT OR REPLACE INTO segments(id, games, first_game, last_game, records) "
                              "VALUES(?1, ?2, 0, ?2, 1)"
                            : "DELETE FROM segments WHERE id = ?1 OR ?2 < 0",
           {}, {in.ConsumeIntegralInRange<int64_t>(-1, 4), in.ConsumeIntegralInRange<int64_t>(-1, 8)});
      break;
    case 3: {
      const int64_t id = in.ConsumeIntegralInRange<int64_t>(1, 4);
      const std::string fen = in.ConsumeRandomLengthString(120);
      const std::string moves = in.ConsumeRandomLengthString(300);
      Exec(db, "UPDATE games SET fen = CAST(?1 AS TEXT), moves = ?2, plies = ?3 WHERE id = ?4", {fen, moves},
           {in.ConsumeIntegralInRange<int64_t>(-2, 400), id});
      break;
    }
    default: {
      const int64_t id = in.ConsumeIntegralInRange<int64_t>(1, 4);
      const std::string text = in.ConsumeRandomLengthString(80);
      Exec(db,
           "UPDATE games SET date = CAST(?1 AS TEXT), result = CAST(?1 AS TEXT), offset = ?2 WHERE id = ?3",
           {text}, {in.ConsumeIntegral<int64_t>(), id});
      break;
    }
  }
}

void Read(database::ReferenceDatabase& db) {
  int64_t count = 0;
  std::string why;
  if (!db.GameCount(count, why)) return;
  const chess::Position start = chess::Position::Start();
  database::Explored explored;
  if (!db.Explore(start, explored, why)) return;
  // The filters' tallies read the games' facts.
  database::GameFilter filter;
  database::ParseFilterWords("elo 2000- year 1990-2030", filter);
  database::Explored filtered;
  if (db.ExploreFiltered(start, filter, filtered, why)) Require(filtered.Total <= explored.Total);
  chess::MoveList legal;
  start.LegalMoves(legal);
  for (const database::MoveRow& row : explored.Moves) {
    Require(std::find(legal.begin(), legal.end(), row.Move) != legal.end());
    (void)database::MoveRowText(start, row);
    database::Explored next;
    (void)db.Explore(start.Play(row.Move), next, why);
  }
  std::vector<database::GameRow> games;
  if (!db.Games(start, 20, games, why)) return;
  for (const database::GameRow& game : games) {
    (void)database::GameRowText(game, 80);
    // The game as the explorer opens it when its source file is gone.
    pgn::PgnGame pgn = database::StoredGame(game);
    pgn::PgnGame back;
    pgn::PgnReadError error;
    Require(pgn::ReadFirstGame(pgn::WritePgn(pgn), back, error));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string path = (Dir() / "run.db").string();
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  const std::string& bytes = Template();
  // Raw bytes of SQLite's own header first: the mark's check and SQLite
  // itself must refuse what they do not know.
  const size_t header_changes = in.ConsumeIntegralInRange<size_t>(0, 2);
  std::vector<std::pair<size_t, char>> header;
  for (size_t i = 0; i < header_changes; ++i)
    header.emplace_back(in.ConsumeIntegralInRange<size_t>(0, 99), in.ConsumeIntegral<char>());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
      Exec(db, "PRAGMA journal_mode = DELETE", {}, {});
      const size_t changes = in.ConsumeIntegralInRange<size_t>(0, 6);
      for (size_t i = 0; i < changes && in.remaining_bytes() > 0; ++i) Change(db, in);
    }
    sqlite3_close(db);
  }
  if (!header.empty()) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [at, c] : header) {
      file.seekp(static_cast<std::streamoff>(at));
      file.put(c);
    }
  }
  std::string why;
  std::unique_ptr<database::ReferenceDatabase> db = database::ReferenceDatabase::OpenReadOnly(path, why);
  if (db) Read(*db);
  return 0;
}
