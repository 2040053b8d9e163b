// SPDX-License-Identifier: GPL-3.0-or-later
// The positions of one index run: every added game's entries, held in
// memory and, when they outgrow it, sorted into runs on a temporary file;
// at the end written in key order as a new segment of blocks, merged with
// the newest stored segments when it has grown to a fraction of them,
// inside the run's transaction. The older segments' blocks are left as
// they are.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/index_run.h"
#include "database/indexed_game.h"
#include "database/position_blocks.h"
#include "database/stored_segments.h"

namespace gambitry::database {

// One position of one game: the move played there and how the game ended.
struct RawEntry {
  uint64_t Key;
  uint32_t GameId;
  uint8_t Move;
  uint8_t Result;  // 0 White won, 1 draw, 2 Black won, 3 none
  uint8_t BlackToMove;
  uint8_t Unused;
};
static_assert(sizeof(RawEntry) == 16);

// The facts of the games added in this run, by their ids (which only grow).
struct RunFacts {
  int64_t FirstId = -1;
  std::vector<GameFacts> Facts;
  void Add(int64_t id, const GameFacts& g) {
    if (FirstId < 0) FirstId = id;
    Facts.resize(static_cast<size_t>(id - FirstId) + 1);
    Facts.back() = g;
  }
  const GameFacts& Of(uint32_t id) const { return Facts[static_cast<size_t>(id - FirstId)]; }
};

struct Run;

class PositionRuns {
 public:
  explicit PositionRuns(size_t run_entries);
  ~PositionRuns();
  PositionRuns(const PositionRuns&) = delete;
  PositionRuns& operator=(const PositionRuns&) = delete;

  // The entries of a game added under id (ids only grow); false and why
  // when a sorted run cannot be written.
  bool Add(uint32_t id, const IndexedGame& game, std::string& why);
  // Every position of the run beside those stored, in key order, into
  // blocks; the number of entries stored goes to summary.
  bool Write(sqlite3* db, const std::string& path, IndexSummary& summary, std::string& why);

 private:
  bool Spill(std::string& why);
  bool WriteFacts(sqlite3* db, int& failure);
  bool Merge(sqlite3* db, std::vector<Segment>& segments, size_t merged, IndexSummary& summary, int& failure);

  size_t run_entries_;
  std::vector<RawEntry> buffer_;
  RunFacts facts_;
  uint64_t raw_entries_ = 0;  // added in all
  std::vector<std::unique_ptr<Run>> runs_;
};

}  // namespace gambitry::database
