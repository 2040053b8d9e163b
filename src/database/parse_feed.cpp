// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/parse_feed.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"

namespace gambitry::database {
namespace {

constexpr size_t kBatchGames = 256;

std::string Where(const std::string& file, pgn::SourcePlace place) {
  return file + ":" + std::to_string(place.Line) + ":" + std::to_string(place.Column) + ": ";
}

std::vector<ParsedGame> ParseBatch(const std::vector<GameText>& batch, const std::string& shown, int plies) {
  std::vector<ParsedGame> out;
  out.reserve(batch.size());
  for (const GameText& g : batch) out.push_back(Parse(g, shown, plies));
  return out;
}

}  // namespace

// The main line alone is read: a game over the limits on variations is
// indexed by it.
ParsedGame Parse(const GameText& in, const std::string& shown, int plies) {
  ParsedGame out;
  out.Offset = in.Offset;
  pgn::PgnGame game;
  pgn::PgnReadError error;
  if (!pgn::ReadMainLine(in.Text, in.Start, game, error)) {
    out.Reason = "not readable as PGN";
    out.Refusal = Where(shown, error.Place) + error.Message;
    return out;
  }
  Refusal refusal;
  if (!IndexedForm(game, in.Start, plies, out.Game, refusal)) {
    out.Reason = refusal.Reason;
    out.Refusal = Where(shown, refusal.Place) + refusal.Message;
  }
  return out;
}

GameFeed::GameFeed(GameSink& sink, const IndexOptions& options, IndexProgress& progress)
    : sink_(sink), options_(options), progress_(progress) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  threads_ = options.Threads != 0 ? options.Threads : std::max(1u, cores - 1);
}

bool GameFeed::Read(const std::string& file, uint64_t size, std::string& why) {
  if (!sink_.Source(file, why)) return false;
  std::ifstream in(file, std::ios::binary);
  pgn::PgnGameSplitter splitter(in);
  for (;;) {
    std::vector<GameText> batch;
    GameText g;
    while (batch.size() < kBatchGames && splitter.Next(g.Text, g.Start)) {
      g.Offset = splitter.StartOffset();
      batch.push_back(std::move(g));
      g = GameText{};
    }
    if (batch.empty()) break;
    pending_.push_back(std::async(std::launch::async, ParseBatch, std::move(batch), file, options_.Plies));
    if (pending_.size() > threads_ * 2 && !Take(why)) return false;
  }
  while (!pending_.empty()) {
    if (!Take(why)) return false;
  }
  if (splitter.Failed()) {
    why = "cannot read " + file + "; the database is left as it was";
    return false;
  }
  bytes_before_ += size;
  return true;
}

void GameFeed::Finish() {
  if (!options_.Progress) return;
  progress_.Bytes = progress_.TotalBytes;
  Report();
}

// The oldest batch written.
bool GameFeed::Take(std::string& why) {
  const std::vector<ParsedGame> parsed = pending_.front().get();
  pending_.pop_front();
  for (const ParsedGame& g : parsed) {
    if (!sink_.Add(g, why)) return false;
  }
  progress_.Games += parsed.size();
  if (options_.Progress) {
    // The bytes of the games written, not of those read ahead.
    if (!parsed.empty()) progress_.Bytes = bytes_before_ + parsed.back().Offset;
    Report();
  }
  return true;
}

void GameFeed::Report() {
  progress_.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  options_.Progress(progress_);
}

}  // namespace gambitry::database
