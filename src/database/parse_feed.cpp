// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/parse_feed.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "database/game_cutter.h"
#include "pgn/pgn_reader.h"

namespace gambitry::database {
namespace {

constexpr size_t kBatchGames = 256;

std::string Where(const std::string& file, pgn::SourcePlace place) {
  return file + ":" + std::to_string(place.Line) + ":" + std::to_string(place.Column) + ": ";
}

// The processors this process may run on (taskset, cgroups), not those of the machine.
unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

using Parsed = std::future<std::vector<ParsedGame>>;

// The batches cut and not yet written, in the file's order; the cutting
// waits while it holds enough of them.
class BatchQueue {
 public:
  explicit BatchQueue(size_t most) : most_(most) {}
  // False when the writer has stopped.
  bool Push(Parsed batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < most_ || stopped_; });
    if (stopped_) return false;
    queue_.push_back(std::move(batch));
    changed_.notify_all();
    return true;
  }
  // False when every batch is taken and the cutting has ended.
  bool Pop(Parsed& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return false;
    batch = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return true;
  }
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Parsed> queue_;
  size_t most_;
  bool closed_ = false;
  bool stopped_ = false;
};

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
  if (QuickIndexedForm(in.Text, plies, out.Game)) return out;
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

// Threads that parse batches, for the whole run.
class ParsePool {
 public:
  explicit ParsePool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~ParsePool() {
    {
      const std::lock_guard lock(mutex_);
      quitting_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  ParsePool(const ParsePool&) = delete;
  ParsePool& operator=(const ParsePool&) = delete;

  Parsed Submit(std::vector<GameText> batch, const std::string& shown, int plies) {
    std::packaged_task<std::vector<ParsedGame>()> task(
        [batch = std::move(batch), shown, plies] { return ParseBatch(batch, shown, plies); });
    Parsed result = task.get_future();
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
    return result;
  }

 private:
  void Work() {
    for (;;) {
      std::packaged_task<std::vector<ParsedGame>()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !tasks_.empty() || quitting_; });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<std::vector<ParsedGame>()>> tasks_;
  bool quitting_ = false;
  std::vector<std::thread> workers_;
};

GameFeed::GameFeed(GameSink& sink, const IndexOptions& options, IndexProgress& progress)
    : sink_(sink), options_(options), progress_(progress) {
  // The cutting and the writing take a share of a core each, the parsing
  // the rest; on one or two cores two parsing threads fill the time the
  // writer waits.
  const unsigned cores = UsableCores();
  threads_ = options.Threads != 0 ? options.Threads : std::max(2u, cores - 1);
  pool_ = std::make_unique<ParsePool>(threads_);
}

GameFeed::~GameFeed() = default;

bool GameFeed::Read(const std::string& file, uint64_t size, std::string& why) {
  if (!sink_.Source(file, why)) return false;
  std::ifstream in(file, std::ios::binary);
  GameCutter splitter(in);
  BatchQueue queue(threads_ * 2 + 2);
  std::thread cutter([&] {
    for (;;) {
      std::vector<GameText> batch;
      GameText g;
      while (batch.size() < kBatchGames && splitter.Next(g.Text, g.Start)) {
        g.Offset = splitter.StartOffset();
        batch.push_back(std::move(g));
        g = GameText{};
      }
      if (batch.empty() || !queue.Push(pool_->Submit(std::move(batch), file, options_.Plies))) break;
    }
    queue.Close();
  });
  // However the writing ends (a failure, an exception), the cutting stops first.
  struct Joined {
    BatchQueue& Queue;
    std::thread& Cutter;
    ~Joined() {
      Queue.Stop();
      Cutter.join();
    }
  };
  bool written = true;
  {
    const Joined joined{queue, cutter};
    Parsed batch;
    while (written && queue.Pop(batch)) written = Take(batch.get(), why);
  }
  if (!written) return false;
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

// A batch written.
bool GameFeed::Take(std::vector<ParsedGame> parsed, std::string& why) {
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
