// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/sorted_runs.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <queue>
#include <thread>

#include "database/move_codes.h"
#include "database/reference_db.h"
#include "database/statement.h"
#include "database/stored_segments.h"
#include "rules/zobrist.h"

namespace gambitry::database {

// A sorted run of entries on a temporary file (gone when closed or when the process ends).
struct Run {
  std::FILE* File = nullptr;
  std::vector<RawEntry> Buffer;
  size_t At = 0;
  bool Done = false;
  ~Run() {
    if (File != nullptr) std::fclose(File);
  }
  bool Fill() {
    Buffer.resize(1 << 15);
    const size_t n = std::fread(Buffer.data(), sizeof(RawEntry), Buffer.size(), File);
    Buffer.resize(n);
    At = 0;
    Done = n == 0;
    return !Done;
  }
};

namespace {

bool RawBefore(const RawEntry& a, const RawEntry& b) {
  if (a.Key != b.Key) return a.Key < b.Key;
  if (a.Move != b.Move) return a.Move < b.Move;
  return a.GameId < b.GameId;
}

// Sorted by RawBefore: first parted in place by the key's top byte (the
// keys are spread evenly), then each part, small enough for the cache,
// sorted alone with the comparison inlined.
void SortEntries(std::vector<RawEntry>& entries) {
  const auto top = [](const RawEntry& e) { return static_cast<size_t>(e.Key >> 56); };
  std::array<size_t, 257> start{};
  for (const RawEntry& e : entries) ++start[top(e) + 1];
  for (size_t b = 0; b < 256; ++b) start[b + 1] += start[b];
  std::array<size_t, 256> next{};
  std::copy(start.begin(), start.end() - 1, next.begin());
  for (size_t b = 0; b < 256; ++b) {
    while (next[b] < start[b + 1]) {
      RawEntry e = entries[next[b]];
      for (size_t t = top(e); t != b; t = top(e)) std::swap(e, entries[next[t]++]);
      entries[next[b]++] = e;
    }
  }
  // The parts are sorted on as many threads as the process may run on:
  // the parsing is over by then.
  std::atomic<size_t> part{0};
  const auto sort_parts = [&] {
    for (size_t b = part++; b < 256; b = part++) {
      std::sort(entries.begin() + static_cast<std::ptrdiff_t>(start[b]),
                entries.begin() + static_cast<std::ptrdiff_t>(start[b + 1]),
                [](const RawEntry& a, const RawEntry& c) { return RawBefore(a, c); });
    }
  };
  cpu_set_t usable;
  CPU_ZERO(&usable);
  const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
  std::vector<std::thread> helpers;
  for (int i = 1; i < std::min(cores, 8) && entries.size() > (size_t{1} << 16); ++i)
    helpers.emplace_back(sort_parts);
  sort_parts();
  for (std::thread& t : helpers) t.join();
}

// The new entries, aggregated per (key, move): a k-way merge of the sorted
// buffer and the sorted runs.
class FreshEntries {
 public:
  FreshEntries(const std::vector<RawEntry>& buffer, std::vector<std::unique_ptr<Run>>& runs,
               const RunFacts& facts)
      : buffer_(buffer), runs_(runs), facts_(facts) {
    for (size_t i = 0; i <= runs_.size(); ++i) NextOf(i);
    Next();
  }

  bool Has() const { return have_; }
  const PositionEntry& Entry() const { return entry_; }
  // The entry's ids moved out with it, for one that is used once.
  PositionEntry Take() { return std::move(entry_); }

  // The next (key, move) with all its games; false at the end.
  bool Next() {
    have_ = false;
    while (!heads_.empty()) {
      const auto [raw, source] = heads_.top();
      if (have_ && (raw.Key != entry_.Key || raw.Move != entry_.Move)) return true;
      heads_.pop();
      NextOf(source);
      if (!have_) {
        // Reset field by field: the ids' vector keeps its room for the next entry.
        std::vector<uint32_t> ids = std::move(entry_.GameIds);
        ids.clear();
        entry_ = PositionEntry{};
        entry_.GameIds = std::move(ids);
        entry_.Key = raw.Key;
        entry_.Move = raw.Move;
        entry_.BlackToMove = raw.BlackToMove != 0;
        have_ = true;
      }
      AddFacts(entry_.Figures, facts_.Of(raw.GameId), raw.Result, raw.BlackToMove != 0);
      ++entry_.Games;
      entry_.White += raw.Result == 0 ? 1 : 0;
      entry_.Draws += raw.Result == 1 ? 1 : 0;
      entry_.Black += raw.Result == 2 ? 1 : 0;
      entry_.GameIds.push_back(raw.GameId);
    }
    return have_;
  }

 private:
  // The entry and its source: a run, or runs_.size() for the buffer.
  using Head = std::pair<RawEntry, size_t>;
  struct Later {
    bool operator()(const Head& a, const Head& b) const { return RawBefore(b.first, a.first); }
  };

  void NextOf(size_t source) {
    if (source == runs_.size()) {
      if (buffer_at_ < buffer_.size()) heads_.push({buffer_[buffer_at_++], source});
      return;
    }
    Run& run = *runs_[source];
    if (run.At == run.Buffer.size() && !run.Fill()) return;
    heads_.push({run.Buffer[run.At++], source});
  }

  const std::vector<RawEntry>& buffer_;
  std::vector<std::unique_ptr<Run>>& runs_;
  const RunFacts& facts_;
  std::priority_queue<Head, std::vector<Head>, Later> heads_;
  size_t buffer_at_ = 0;
  PositionEntry entry_;
  bool have_ = false;
};

// The blocks of the segment being written.
class BlockOutput {
 public:
  BlockOutput(sqlite3* db, uint32_t segment, BlockParameters p, int& failure)
      : put_(db, "INSERT INTO positions(key, block) VALUES(?1, ?2)"),
        failure_(failure),
        blocks_(segment, p) {}

  int Code() const { return put_.Code; }
  uint64_t Records() const { return records_; }

  void AddLight(uint32_t fp, const std::vector<uint32_t>& ids) {
    ++records_;
    blocks_.AddLight(fp, ids, [this](int64_t row, const std::string& bytes) { Put(row, bytes); });
  }
  void AddPopular(const std::vector<PositionEntry>& entries) {
    ++records_;
    blocks_.AddPopular(entries, [this](int64_t row, const std::string& bytes) { Put(row, bytes); });
  }
  void Flush() {
    blocks_.Flush([this](int64_t row, const std::string& bytes) { Put(row, bytes); });
  }

 private:
  void Put(int64_t row, const std::string& bytes) {
    if (failure_ != SQLITE_OK) return;
    sqlite3_reset(put_.S);
    sqlite3_bind_int64(put_.S, 1, row);
    sqlite3_bind_blob(put_.S, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    if (const int code = sqlite3_step(put_.S); code != SQLITE_DONE) failure_ = code;
  }

  Statement put_;
  int& failure_;
  BlockWriter blocks_;
  uint64_t records_ = 0;
};

bool KeyMoveBefore(const PositionEntry& a, const PositionEntry& b) {
  return a.Key != b.Key ? a.Key < b.Key : a.Move < b.Move;
}

// The entries of one fingerprint (sorted by key and move, those of the
// same (key, move) added up) as its records: the positions of few games
// into the light record, the others popular.
void WriteFingerprint(uint32_t fp, std::vector<PositionEntry>& entries, std::vector<uint32_t> light,
                      BlockOutput& out) {
  if (!std::is_sorted(entries.begin(), entries.end(), KeyMoveBefore)) {
    std::stable_sort(entries.begin(), entries.end(), KeyMoveBefore);
  }
  std::vector<PositionEntry> merged;
  merged.reserve(entries.size());
  for (PositionEntry& e : entries) {
    if (!merged.empty() && merged.back().Key == e.Key && merged.back().Move == e.Move) {
      MergeEntry(merged.back(), e);
    } else {
      merged.push_back(std::move(e));
    }
  }
  std::vector<std::vector<PositionEntry>> popular;
  for (size_t i = 0; i < merged.size();) {
    size_t end = i;
    uint64_t games = 0;
    while (end < merged.size() && merged[end].Key == merged[i].Key) games += merged[end++].Games;
    if (games > kLightGames) {
      popular.emplace_back(std::make_move_iterator(merged.begin() + static_cast<std::ptrdiff_t>(i)),
                           std::make_move_iterator(merged.begin() + static_cast<std::ptrdiff_t>(end)));
    } else {
      for (; i < end; ++i) light.insert(light.end(), merged[i].GameIds.begin(), merged[i].GameIds.end());
    }
    i = end;
  }
  std::sort(light.begin(), light.end());
  light.erase(std::unique(light.begin(), light.end()), light.end());
  if (!light.empty()) out.AddLight(fp, light);
  for (const auto& position : popular) out.AddPopular(position);
}

// The new entries and the stored segments' records, fingerprint by
// fingerprint, into the new segment. Records that only one stored
// segment has at a fingerprint are copied as they are; where several
// sources meet, the light records' games are replayed to know their
// positions.
void MergeRecords(sqlite3* db, FreshEntries& fresh, std::vector<std::unique_ptr<StoredSegment>>& stored,
                  BlockOutput& out, int& failure) {
  FactsTable facts(db, failure);
  std::vector<PositionEntry> entries;
  std::vector<uint32_t> light, ids;
  while (failure == SQLITE_OK) {
    uint32_t fp = UINT32_MAX;
    bool any = fresh.Has();
    if (fresh.Has()) fp = FingerprintOf(fresh.Entry().Key);
    for (const auto& s : stored) {
      if (!s->Has()) continue;
      fp = std::min(fp, s->Fingerprint());
      any = true;
    }
    if (!any) break;
    entries.clear();
    light.clear();
    int sources = 0;
    while (fresh.Has() && FingerprintOf(fresh.Entry().Key) == fp) {
      entries.push_back(fresh.Take());
      fresh.Next();
      sources = 1;
    }
    int light_sources = 0;
    for (const auto& s : stored) {
      if (!s->Has() || s->Fingerprint() != fp) continue;
      ids.clear();
      s->Take(fp, ids, entries);
      ++sources;
      if (!ids.empty()) ++light_sources;
      light.insert(light.end(), ids.begin(), ids.end());
    }
    if (sources > 1 && light_sources > 0) {
      if (!Replayed(db, facts, light, fp, entries, failure)) break;
      light.clear();
    }
    WriteFingerprint(fp, entries, std::move(light), out);
  }
  out.Flush();
}

}  // namespace

PositionRuns::PositionRuns(size_t run_entries) : run_entries_(run_entries) {}
PositionRuns::~PositionRuns() = default;

bool PositionRuns::Add(uint32_t id, const IndexedGame& game, std::string& why) {
  facts_.Add(id, GameFacts{static_cast<uint16_t>(game.WhiteRating), static_cast<uint16_t>(game.BlackRating),
                           static_cast<uint16_t>(game.Day / 10000), game.Result});
  raw_entries_ += game.Entries.size();
  for (const IndexedEntry& e : game.Entries) {
    buffer_.push_back(RawEntry{e.Key, id, e.Move, game.Result, static_cast<uint8_t>(e.BlackToMove), 0});
  }
  if (buffer_.size() >= run_entries_) return Spill(why);
  return true;
}

bool PositionRuns::Spill(std::string& why) {
  SortEntries(buffer_);
  auto run = std::make_unique<Run>();
  run->File = std::tmpfile();
  if (run->File == nullptr ||
      std::fwrite(buffer_.data(), sizeof(RawEntry), buffer_.size(), run->File) != buffer_.size() ||
      std::fflush(run->File) != 0) {
    why = "cannot write the temporary file of the sort (is the disk full?); the database is left as it was";
    return false;
  }
  std::rewind(run->File);
  runs_.push_back(std::move(run));
  buffer_.clear();
  return true;
}

bool PositionRuns::Write(sqlite3* db, const std::string& path, IndexSummary& summary, std::string& why) {
  SortEntries(buffer_);
  for (auto& run : runs_) run->Fill();
  // A run that added nothing leaves the tables as they are.
  if (facts_.Facts.empty()) return true;
  int failure = SQLITE_OK;
  std::vector<Segment> segments;
  if (!WriteFacts(db, failure) || !ReadSegments(db, segments, failure)) {
    why = SqliteWhy(db, path, failure);
    return false;
  }
  // The newest segments that the new one has grown to a quarter of are
  // merged with it: the segments stay few (each at least four times the
  // next), and a game is merged again only a few times over.
  size_t merged = segments.size();
  int64_t games = static_cast<int64_t>(facts_.Facts.size());
  while (merged > 0 && segments[merged - 1].Games <= 4 * games) games += segments[--merged].Games;
  if (!Merge(db, segments, merged, summary, failure)) {
    why = SqliteWhy(db, path, failure);
    return false;
  }
  return true;
}

// The run's games' facts into their chunks (the last stored chunk gets
// the first of them).
bool PositionRuns::WriteFacts(sqlite3* db, int& failure) {
  Statement put(db, "INSERT OR REPLACE INTO facts(chunk, data) VALUES(?1, ?2)");
  if (put.Code != SQLITE_OK) {
    failure = put.Code;
    return false;
  }
  FactsTable stored(db, failure);
  const auto first = static_cast<uint32_t>(facts_.FirstId);
  const auto last = static_cast<uint32_t>(facts_.FirstId + static_cast<int64_t>(facts_.Facts.size()) - 1);
  for (int64_t chunk = first / kFactsChunk; chunk <= last / kFactsChunk; ++chunk) {
    std::vector<GameFacts> facts;
    const auto from = static_cast<uint32_t>(chunk * kFactsChunk);
    for (uint32_t id = from; id < from + kFactsChunk && id <= last; ++id) {
      GameFacts g;
      if (id >= first) {
        g = facts_.Of(id);
      } else if (!stored.Of(id, g)) {
        // Ids below the run's that no game has (the first, 0) have no facts.
        if (failure != SQLITE_CORRUPT) return false;
        failure = SQLITE_OK;
        g = GameFacts{};
      }
      facts.push_back(g);
    }
    const std::string bytes = EncodeFacts(chunk, facts);
    sqlite3_reset(put.S);
    sqlite3_bind_int64(put.S, 1, chunk);
    sqlite3_bind_blob(put.S, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    if (const int code = sqlite3_step(put.S); code != SQLITE_DONE) {
      failure = code;
      return false;
    }
  }
  return true;
}

// The new entries with the records of segments from merged on into one
// new segment, which takes their place.
bool PositionRuns::Merge(sqlite3* db, std::vector<Segment>& segments, size_t merged, IndexSummary& summary,
                         int& failure) {
  Segment fresh;
  fresh.Id = segments.empty() ? 1 : segments.back().Id + 1;
  fresh.FirstGame = facts_.FirstId;
  fresh.LastGame = facts_.FirstId + static_cast<int64_t>(facts_.Facts.size()) - 1;
  fresh.Games = static_cast<int64_t>(facts_.Facts.size());
  // The positions are about the entries: the code's widths need no more.
  uint64_t records = raw_entries_;
  for (size_t i = merged; i < segments.size(); ++i) {
    fresh.FirstGame = std::min(fresh.FirstGame, segments[i].FirstGame);
    fresh.Games += segments[i].Games;
    records += static_cast<uint64_t>(segments[i].Records);
  }
  {
    BlockOutput out(
        db, static_cast<uint32_t>(fresh.Id),
        ParametersFor(static_cast<uint32_t>(fresh.FirstGame), static_cast<uint32_t>(fresh.LastGame), records),
        failure);
    if (out.Code() != SQLITE_OK) {
      failure = out.Code();
      return false;
    }
    std::vector<std::unique_ptr<StoredSegment>> stored;
    for (size_t i = merged; i < segments.size() && failure == SQLITE_OK; ++i) {
      stored.push_back(std::make_unique<StoredSegment>(db, segments[i].Id, failure));
    }
    FreshEntries entries(buffer_, runs_, facts_);
    if (failure == SQLITE_OK) MergeRecords(db, entries, stored, out, failure);
    if (failure != SQLITE_OK) return false;
    fresh.Records = static_cast<int64_t>(out.Records());
  }
  if (merged < segments.size()) {
    Statement drop(db, "DELETE FROM positions WHERE key >= ?1 AND key < ?2");
    Statement forget(db, "DELETE FROM segments WHERE id >= ?1");
    for (Statement* s : {&drop, &forget}) {
      if (s->Code != SQLITE_OK) {
        failure = s->Code;
        return false;
      }
    }
    sqlite3_bind_int64(drop.S, 1, segments[merged].Id << 32);
    sqlite3_bind_int64(drop.S, 2, fresh.Id << 32);
    sqlite3_bind_int64(forget.S, 1, segments[merged].Id);
    for (Statement* s : {&drop, &forget}) {
      if (const int code = sqlite3_step(s->S); code != SQLITE_DONE) {
        failure = code;
        return false;
      }
    }
    segments.resize(merged);
  }
  Statement put(db,
                "INSERT INTO segments(id, games, first_game, last_game, records) VALUES(?1, ?2, ?3, ?4, ?5)");
  if (put.Code != SQLITE_OK) {
    failure = put.Code;
    return false;
  }
  int column = 1;
  for (int64_t v : {fresh.Id, fresh.Games, fresh.FirstGame, fresh.LastGame, fresh.Records})
    sqlite3_bind_int64(put.S, column++, v);
  if (const int code = sqlite3_step(put.S); code != SQLITE_DONE) {
    failure = code;
    return false;
  }
  segments.push_back(fresh);
  summary.Positions = 0;
  for (const Segment& s : segments) summary.Positions += static_cast<uint64_t>(s.Records);
  return true;
}

}  // namespace gambitry::database
