// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's side of the position table: the segments and the games'
// facts read once per open database (again after another process's
// commit), a position's entries from one block a segment, and the games
// of its light records replayed to know which reach it.
#include <sqlite3.h>

#include <algorithm>

#include "database/indexed_game.h"
#include "database/move_codes.h"
#include "database/position_blocks.h"
#include "database/reference_db.h"
#include "database/statement.h"
#include "rules/zobrist.h"

namespace gambitry::database {
// Answers what was played from a position, named by its 64-bit key, with one entry for each move.
// Entries goes through Cached, which first lets Current drop what another connection's commit has
// made stale, then looks in one block of each segment. Popular entries with the right key are
// taken from the block itself, while the games of light records are replayed by LightEntries and
// need their facts. Facts are held in facts_, filled a chunk at a time by Place, for one game or
// for the whole table. The last answer stays in last_ for a repeated question.
bool ReferenceDatabase::ReadSegments(std::string& why) {
  if (segments_read_) return true;
  Statement q(conn_.Db, "SELECT id FROM segments ORDER BY id");
  if (q.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, q.Code);
    return false;
  }
  int step = SQLITE_ROW;
  // A read that failed halfway, or one from before a newer commit, may have left ids here.
  segments_.clear();
  while ((step = sqlite3_step(q.S)) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(q.S, 0);
    // The id is shifted left by 32 to bound a segment's row keys; below 2^30 the result stays
    // under 2^62, within a signed 64-bit integer.
    if (id < 1 || id >= (int64_t{1} << 30)) {
      why = "the database " + path_ + " is damaged (a segment of positions is out of range)";
      return false;
    }
    segments_.push_back(id);
  }
  if (step != SQLITE_DONE) {
    why = SqliteWhy(conn_.Db, path_, step);
    return false;
  }
  // Set after the last row has been read, so a failed read is tried again at the next call.
  segments_read_ = true;
  return true;
}

// A chunk's facts into their ids' places; false when it does not read.
bool ReferenceDatabase::Place(size_t chunk, std::string_view bytes) {
  // Decoded apart first, so bytes that do not read leave facts_ as it was.
  std::vector<GameFacts> read;
  if (!DecodeFacts(bytes, static_cast<int64_t>(chunk), read)) return false;
  if (chunk >= facts_loaded_.size()) facts_loaded_.resize(chunk + 1);
  const size_t from = chunk * kFactsChunk;
  // Room for the whole chunk is filled with kNoFacts, so an id its bytes do not cover shows as
  // having no facts.
  if (facts_.size() < from + kFactsChunk) {
    GameFacts none;
    none.Result = kNoFacts;
    facts_.resize(from + kFactsChunk, none);
  }
  std::copy(read.begin(), read.end(), facts_.begin() + static_cast<std::ptrdiff_t>(from));
  facts_loaded_[chunk] = 1;
  return true;
}

bool ReferenceDatabase::LoadFacts(uint32_t id, GameFacts& out, std::string& why) {
  const size_t chunk = id / kFactsChunk;
  const auto damaged = [&] {
    why = "the database " + path_ + " is damaged (game " + std::to_string(id) + " has no facts)";
    return false;
  };
  // A chunk already loaded has nothing more to give, so the id counts as without facts; a caller
  // has to look in facts_ before asking here.
  if (chunk < facts_loaded_.size() && facts_loaded_[chunk] != 0) return damaged();
  if (!facts_chunk_)
    facts_chunk_ = std::make_unique<Statement>(conn_.Db, "SELECT data FROM facts WHERE chunk = ?1");
  Statement& q = *facts_chunk_;
  if (q.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, q.Code);
    return false;
  }
  // SQLite refuses to bind to a statement that has been stepped and not reset.
  sqlite3_reset(q.S);
  sqlite3_bind_int64(q.S, 1, static_cast<int64_t>(chunk));
  const int step = sqlite3_step(q.S);
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    why = SqliteWhy(conn_.Db, path_, step);
    return false;
  }
  // No row, or a blob of no bytes, gives a null pointer here and ends as damage.
  const void* bytes = step == SQLITE_ROW ? sqlite3_column_blob(q.S, 0) : nullptr;
  if (bytes == nullptr || !Place(chunk, std::string_view(static_cast<const char*>(bytes),
                                                         static_cast<size_t>(sqlite3_column_bytes(q.S, 0)))))
    return damaged();
  // The blob's pointer is good only until the reset, so this waits until Place has read the bytes.
  sqlite3_reset(q.S);
  if (facts_[id].Result == kNoFacts) return damaged();
  out = facts_[id];
  return true;
}

// Brings in the whole table in one pass, passing over chunks that LoadFacts already placed;
// Current clears the flag when the data changes.
bool ReferenceDatabase::AllFacts(std::string& why) {
  if (all_facts_) return true;
  Statement q(conn_.Db, "SELECT chunk, data FROM facts ORDER BY chunk");
  if (q.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, q.Code);
    return false;
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(q.S)) == SQLITE_ROW) {
    const int64_t chunk = sqlite3_column_int64(q.S, 0);
    // A chunk past any id is no game's; it is not read.
    if (chunk < 0 || chunk > (int64_t{1} << 32) / kFactsChunk) continue;
    const auto at = static_cast<size_t>(chunk);
    if (at < facts_loaded_.size() && facts_loaded_[at] != 0) continue;
    const void* bytes = sqlite3_column_blob(q.S, 1);
    if (bytes == nullptr || !Place(at, std::string_view(static_cast<const char*>(bytes),
                                                        static_cast<size_t>(sqlite3_column_bytes(q.S, 1))))) {
      why = "the database " + path_ + " is damaged (the facts of the games do not read)";
      return false;
    }
  }
  if (step != SQLITE_DONE) {
    why = SqliteWhy(conn_.Db, path_, step);
    return false;
  }
  all_facts_ = true;
  return true;
}

// The caller gets a copy of the cached answer, and out is left alone on failure. An answer read
// with ids also serves a question without them, not the other way round.
bool ReferenceDatabase::Entries(uint64_t key, std::vector<PositionEntry>& out, std::string& why, bool ids) {
  if (!Cached(key, ids, why)) return false;
  out = last_;
  return true;
}

// The light records' games: those that reach the position, with their move there.
bool ReferenceDatabase::LightEntries(uint64_t key, const std::vector<uint32_t>& light,
                                     std::vector<PositionEntry>& found, std::string& why) {
  Statement game(conn_.Db, "SELECT fen, moves, counted, plies FROM games WHERE id = ?1");
  if (game.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, game.Code);
    return false;
  }
  std::vector<IndexedEntry> line;
  for (uint32_t id : light) {
    sqlite3_reset(game.S);
    sqlite3_bind_int64(game.S, 1, id);
    if (const int step = sqlite3_step(game.S); step != SQLITE_ROW) {
      why = step == SQLITE_DONE
                ? "the database " + path_ + " is damaged (game " + std::to_string(id) + " is missing)"
                : SqliteWhy(conn_.Db, path_, step);
      return false;
    }
    const std::string moves = Blob(game.S, 1);
    // A game for which this returns false is passed over, not reported as an error.
    if (!ReplayEntries(Text(game.S, 0), moves, sqlite3_column_int(game.S, 3), sqlite3_column_int(game.S, 2),
                       line, &key))
      continue;
    // The first match is taken, so a game that comes back to the position still adds a single
    // entry.
    const auto at =
        std::find_if(line.begin(), line.end(), [key](const IndexedEntry& e) { return e.Key == key; });
    // Light records are gathered without a check against the full key, so a game among them need
    // not reach the position.
    if (at == line.end()) continue;
    GameFacts g;
    if (!Facts(id, g, why)) return false;
    found.push_back(OneGameEntry(key, at->Move, id, g, at->BlackToMove));
  }
  return true;
}

// SQLite changes data_version when another connection commits, but not for commits made on this
// one.
bool ReferenceDatabase::Current(std::string& why) {
  Statement q(conn_.Db, "PRAGMA data_version");
  const int step = q.Code == SQLITE_OK ? sqlite3_step(q.S) : q.Code;
  if (step != SQLITE_ROW) {
    why = SqliteWhy(conn_.Db, path_, step);
    return false;
  }
  const int64_t version = sqlite3_column_int64(q.S, 0);
  if (version != data_version_) {
    // Another process's run has committed: its segments and facts are read again.
    data_version_ = version;
    segments_read_ = false;
    have_last_ = false;
    // The facts and their loaded flags go together: a flag left set would vouch for facts that are
    // gone.
    facts_.clear();
    facts_loaded_.clear();
    all_facts_ = false;
  }
  return true;
}

bool ReferenceDatabase::Cached(uint64_t key, bool ids, std::string& why) {
  // One snapshot for the segments and their blocks: another process's run
  // may merge segments between two statements.
  sqlite3_exec(conn_.Db, "BEGIN", nullptr, nullptr, nullptr);
  // Commits on every way out. Declared before the statement below, it is destroyed after it, so
  // that statement is gone when COMMIT runs.
  struct End {
    sqlite3* Db;
    ~End() { sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr); }
  } end{conn_.Db};
  if (!Current(why)) return false;
  if (have_last_ && last_key_ == key && (last_ids_ || !ids)) return true;
  // Cleared before last_ is overwritten, so a failure further down cannot leave half an answer to
  // be taken for a whole one.
  have_last_ = false;
  std::vector<PositionEntry>& out = last_;
  out.clear();
  if (!ReadSegments(why)) return false;
  // Picks the row with the highest key at or below the fingerprint's. The lower bound, 3 << 32 for
  // segment 3, keeps the search from sliding into the segment before.
  Statement q(conn_.Db,
              "SELECT key, block FROM positions WHERE key <= ?1 AND key >= ?2 ORDER BY key DESC LIMIT 1");
  if (q.Code != SQLITE_OK) {
    why = SqliteWhy(conn_.Db, path_, q.Code);
    return false;
  }
  const uint32_t fp = FingerprintOf(key);
  std::vector<PositionEntry> found;
  std::vector<uint32_t> light;
  BlockRecords block;
  for (const int64_t segment : segments_) {
    sqlite3_reset(q.S);
    sqlite3_bind_int64(q.S, 1, BlockRowKey(static_cast<uint32_t>(segment), fp));
    sqlite3_bind_int64(q.S, 2, segment << 32);
    const int step = sqlite3_step(q.S);
    if (step == SQLITE_DONE) continue;
    if (step != SQLITE_ROW) {
      why = SqliteWhy(conn_.Db, path_, step);
      return false;
    }
    const void* bytes = sqlite3_column_blob(q.S, 1);
    const std::string_view view(static_cast<const char*>(bytes),
                                static_cast<size_t>(sqlite3_column_bytes(q.S, 1)));
    if (bytes == nullptr || !DecodeBlock(view, sqlite3_column_int64(q.S, 0), block, fp, ids)) {
      why = "the database " + path_ + " is damaged (a position block does not read)";
      return false;
    }
    for (PositionEntry& e : block.Popular) {
      // The block is searched by a 32-bit fingerprint, which different positions can share, so the
      // full key decides.
      if (e.Key == key) found.push_back(std::move(e));
    }
    for (const LightRecord& r : block.Light) light.insert(light.end(), r.GameIds.begin(), r.GameIds.end());
  }
  if (!LightEntries(key, light, found, why)) return false;
  // Equal moves come to stand side by side for the merge below, and keep the order in which they
  // were found: moves 5, 9, 5 become 5, 5, 9 and end as two entries.
  std::stable_sort(found.begin(), found.end(),
                   [](const PositionEntry& a, const PositionEntry& b) { return a.Move < b.Move; });
  for (PositionEntry& e : found) {
    if (!out.empty() && out.back().Move == e.Move) {
      MergeEntry(out.back(), e);
    } else {
      out.push_back(std::move(e));
    }
  }
  last_key_ = key;
  last_ids_ = ids;
  have_last_ = true;
  return true;
}

// Defined where Statement is a complete type, which the unique_ptr holding one needs in order to
// destroy it.
ReferenceDatabase::ReferenceDatabase() = default;
ReferenceDatabase::~ReferenceDatabase() = default;

}  // namespace gambitry::database
