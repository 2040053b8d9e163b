// SPDX-License-Identifier: GPL-3.0-or-later
// The reading side of an index run: each file cut into games, batches of
// games parsed in parallel threads, and the parsed games handed on in the
// files' order to the one thread that writes them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/index_run.h"
#include "database/indexed_game.h"
#include "pgn/pgn_tree.h"

namespace gambitry::database {

struct GameText {
  std::string Text;
  pgn::SourcePlace Start;
  uint64_t Offset = 0;
};

struct ParsedGame {
  std::string Refusal;  // why not, "" when read
  std::string Reason;   // the refusal's kind, for the summary
  IndexedGame Game;
  uint64_t Offset = 0;
};

// One game's text as the database keeps it, or why not; shown names the
// file in the refusal.
ParsedGame Parse(const GameText& in, const std::string& shown, int plies);

// Where the parsed games go, in the files' order.
class GameSink {
 public:
  virtual ~GameSink() = default;
  // Before the games of file.
  virtual bool Source(const std::string& file, std::string& why) = 0;
  virtual bool Add(const ParsedGame& game, std::string& why) = 0;
};

class ParsePool;

// The games of the files, parsed in parallel batches and written in the
// files' order, with the progress after each batch. One thread cuts the
// file into games, a pool of threads parses the batches, and the caller's
// thread writes them: so the cutting, the parsing and the writing overlap.
class GameFeed {
 public:
  GameFeed(GameSink& sink, const IndexOptions& options, IndexProgress& progress);
  ~GameFeed();
  GameFeed(const GameFeed&) = delete;
  GameFeed& operator=(const GameFeed&) = delete;

  bool Read(const std::string& file, uint64_t size, std::string& why);
  // The last progress: every byte read.
  void Finish();

 private:
  bool Take(std::vector<ParsedGame> parsed, std::string& why);
  void Report();

  GameSink& sink_;
  const IndexOptions& options_;
  IndexProgress& progress_;
  unsigned threads_ = 1;
  std::unique_ptr<ParsePool> pool_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  uint64_t bytes_before_ = 0;
};

}  // namespace gambitry::database
