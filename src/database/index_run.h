// SPDX-License-Identifier: GPL-3.0-or-later
// What an index run is asked (its options), what it tells on the way (its
// progress) and what it did (its summary): shared by the indexer's parts,
// which the indexer includes in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gambitry::database {

struct IndexProgress {
  uint64_t Games = 0;  // read so far, of every file
  uint64_t Bytes = 0;  // of the files read so far
  uint64_t TotalBytes = 0;
  double Seconds = 0;
};

struct IndexOptions {
  int Plies = 60;  // positions up to this ply of each main line count
  // Positions kept in memory before a sorted run goes to a temporary file.
  size_t RunEntries = size_t{1} << 24;
  unsigned Threads = 0;  // parse threads; 0: one per usable core but one, two at least
  std::function<void(const IndexProgress&)> Progress;  // after each batch of games, from the writing thread
};

struct IndexSummary {
  uint64_t Added = 0;
  uint64_t Duplicates = 0;
  uint64_t Refused = 0;
  std::map<std::string, uint64_t> Reasons;  // the refusals by reason
  std::vector<std::string> Refusals;        // the first few, with file and place
  uint64_t Positions = 0;                   // position entries stored after a run that added games
};

}  // namespace gambitry::database
