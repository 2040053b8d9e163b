// SPDX-License-Identifier: GPL-3.0-or-later
// The positions of one index run: every added game's entries, held in
// memory and, when they outgrow it, sorted into runs on a temporary file;
// at the end merged in key order with the blocks already stored into new
// blocks, inside the run's transaction.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/indexed_game.h"
#include "database/indexer.h"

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

// What the explorer's figures take of a game added in this run, by id.
struct GameFacts {
  uint16_t WhiteRating = 0, BlackRating = 0, Year = 0;
};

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
  bool Merge(sqlite3* db, bool existing, IndexSummary& summary, int& failure);

  size_t run_entries_;
  std::vector<RawEntry> buffer_;
  RunFacts facts_;
  std::vector<std::unique_ptr<Run>> runs_;
};

}  // namespace gambitry::database
