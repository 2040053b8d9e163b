// SPDX-License-Identifier: GPL-3.0-or-later
// What an index run reads back of the position table it adds to: the
// games' facts a chunk at a time, each stored segment's records a
// fingerprint at a time, and the light records' games replayed where
// records of several sources meet. Internal to the indexer's sorted runs.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "database/indexed_game.h"
#include "database/position_blocks.h"
#include "database/statement.h"

namespace gambitry::database {

// The facts of the games, read from the facts table a chunk at a time
// (the run's own games are written there first).
class FactsTable {
 public:
  FactsTable(sqlite3* db, int& failure)
      : select_(db, "SELECT data FROM facts WHERE chunk = ?1"), failure_(failure) {}

  // The game's facts; false on a failure (a missing or damaged chunk is damage).
  bool Of(uint32_t id, GameFacts& out) {
    const int64_t chunk = id / kFactsChunk;
    auto [at, fresh] = chunks_.try_emplace(chunk);
    if (fresh && !Load(chunk, at->second)) return false;
    const size_t place = id % kFactsChunk;
    if (place >= at->second.size()) {
      failure_ = SQLITE_CORRUPT;
      return false;
    }
    out = at->second[place];
    return true;
  }

 private:
  bool Load(int64_t chunk, std::vector<GameFacts>& out) {
    if (select_.Code != SQLITE_OK) {
      failure_ = select_.Code;
      return false;
    }
    sqlite3_reset(select_.S);
    sqlite3_bind_int64(select_.S, 1, chunk);
    const int step = sqlite3_step(select_.S);
    if (step != SQLITE_ROW) {
      failure_ = step == SQLITE_DONE ? SQLITE_CORRUPT : step;
      return false;
    }
    const std::string_view bytes(static_cast<const char*>(sqlite3_column_blob(select_.S, 0)),
                                 static_cast<size_t>(sqlite3_column_bytes(select_.S, 0)));
    if (!DecodeFacts(bytes, chunk, out)) {
      failure_ = SQLITE_CORRUPT;
      return false;
    }
    return true;
  }

  Statement select_;
  int& failure_;
  std::map<int64_t, std::vector<GameFacts>> chunks_;
};

// One stored segment's records, a fingerprint at a time.
class StoredSegment {
 public:
  StoredSegment(sqlite3* db, int64_t segment, int& failure)
      : select_(db, "SELECT key, block FROM positions WHERE key >= ?1 AND key < ?2 ORDER BY key"),
        failure_(failure) {
    if (select_.Code != SQLITE_OK) {
      failure_ = select_.Code;
      return;
    }
    sqlite3_bind_int64(select_.S, 1, segment << 32);
    sqlite3_bind_int64(select_.S, 2, (segment + 1) << 32);
    Load();
  }

  bool Has() const { return light_at_ < block_.Light.size() || popular_at_ < block_.Popular.size(); }
  // The fingerprint of the next records.
  uint32_t Fingerprint() const {
    uint32_t fp = UINT32_MAX;
    if (light_at_ < block_.Light.size()) fp = block_.Light[light_at_].Fingerprint;
    if (popular_at_ < block_.Popular.size())
      fp = std::min(fp, FingerprintOf(block_.Popular[popular_at_].Key));
    return fp;
  }
  // The records at fingerprint fp: light ids to ids, popular entries to entries.
  void Take(uint32_t fp, std::vector<uint32_t>& ids, std::vector<PositionEntry>& entries) {
    while (Has() && Fingerprint() == fp) {
      if (light_at_ < block_.Light.size() && block_.Light[light_at_].Fingerprint == fp) {
        const auto& light = block_.Light[light_at_++].GameIds;
        ids.insert(ids.end(), light.begin(), light.end());
      }
      while (popular_at_ < block_.Popular.size() && FingerprintOf(block_.Popular[popular_at_].Key) == fp) {
        entries.push_back(std::move(block_.Popular[popular_at_++]));
      }
      if (!Has()) Load();
    }
  }

 private:
  // The next block; nothing more at the end or on a failure.
  void Load() {
    block_.Clear();
    light_at_ = popular_at_ = 0;
    while (!Has() && failure_ == SQLITE_OK) {
      const int code = sqlite3_step(select_.S);
      if (code == SQLITE_DONE) return;
      if (code != SQLITE_ROW) {
        failure_ = code;
        return;
      }
      const std::string_view bytes(static_cast<const char*>(sqlite3_column_blob(select_.S, 1)),
                                   static_cast<size_t>(sqlite3_column_bytes(select_.S, 1)));
      if (!DecodeBlock(bytes, sqlite3_column_int64(select_.S, 0), block_)) failure_ = SQLITE_CORRUPT;
    }
  }

  Statement select_;
  int& failure_;
  BlockRecords block_;
  size_t light_at_ = 0, popular_at_ = 0;
};

// The stored games of light records, replayed into entries of the
// positions of fingerprint fp: for a fingerprint where other records meet them.
bool Replayed(sqlite3* db, FactsTable& facts, const std::vector<uint32_t>& ids, uint32_t fp,
              std::vector<PositionEntry>& out, int& failure);

// A segment of the position table: its blocks' rows are those of keys
// Id << 32 to (Id + 1) << 32 - 1.
struct Segment {
  int64_t Id = 0;
  int64_t Games = 0;
  int64_t FirstGame = 0, LastGame = 0;
  int64_t Records = 0;
};
// The segments, oldest first; false and the SQLite code on a failure.
bool ReadSegments(sqlite3* db, std::vector<Segment>& out, int& code);

}  // namespace gambitry::database
