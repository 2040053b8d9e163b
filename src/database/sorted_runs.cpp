// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/sorted_runs.h"

#include <algorithm>
#include <cstdio>
#include <queue>

#include "database/position_blocks.h"
#include "database/reference_db.h"
#include "database/statement.h"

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

// Adds the game to an entry's figures.
void AddFacts(MoveFigures& f, const GameFacts& g, uint8_t result, bool black_to_move) {
  const int mover = black_to_move ? g.BlackRating : g.WhiteRating;
  const int opponent = black_to_move ? g.WhiteRating : g.BlackRating;
  // The mover's half points: a win of their colour 2, a draw 1.
  int half_points = -1;
  if (result == 1) half_points = 1;
  if (result == 0 || result == 2) half_points = (result == 0) != black_to_move ? 2 : 0;
  AddGame(f, mover, opponent, g.Year, half_points);
}

bool RawBefore(const RawEntry& a, const RawEntry& b) {
  if (a.Key != b.Key) return a.Key < b.Key;
  if (a.Move != b.Move) return a.Move < b.Move;
  return a.GameId < b.GameId;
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

  // The next (key, move) with all its games; false at the end.
  bool Next() {
    have_ = false;
    while (!heads_.empty()) {
      const auto [raw, source] = heads_.top();
      if (have_ && (raw.Key != entry_.Key || raw.Move != entry_.Move)) return true;
      heads_.pop();
      NextOf(source);
      if (!have_) {
        entry_ = PositionEntry{};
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
      if (entry_.GameIds.size() < kKeptGameIds) entry_.GameIds.push_back(raw.GameId);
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

// The stored entries, block by block in key order. A step that fails goes
// to failure, which the whole merge shares.
class StoredEntries {
 public:
  explicit StoredEntries(int& failure) : failure_(failure) {}

  // Starts reading the stored table; SQLITE_OK, or the code of the failure.
  int Open(sqlite3* db) {
    select_ = std::make_unique<Statement>(db, "SELECT key, block FROM positions ORDER BY key");
    if (select_->Code != SQLITE_OK) return select_->Code;
    more_ = Load();
    return SQLITE_OK;
  }

  bool Has() const { return more_; }
  const PositionEntry& Entry() const { return block_[at_]; }
  void Next() {
    ++at_;
    more_ = Load();
  }

 private:
  // The next block when this one is used up; false at the end or on a failure.
  bool Load() {
    while (at_ == block_.size()) {
      const int code = sqlite3_step(select_->S);
      if (code == SQLITE_DONE) return false;
      if (code != SQLITE_ROW) {
        failure_ = code;
        return false;
      }
      const void* b = sqlite3_column_blob(select_->S, 1);
      const std::string_view bytes(static_cast<const char*>(b),
                                   static_cast<size_t>(sqlite3_column_bytes(select_->S, 1)));
      if (!DecodeBlock(bytes, ZobristOf(sqlite3_column_int64(select_->S, 0)), block_)) {
        failure_ = SQLITE_CORRUPT;
        return false;
      }
      at_ = 0;
    }
    return true;
  }

  int& failure_;
  std::unique_ptr<Statement> select_;
  std::vector<PositionEntry> block_;
  size_t at_ = 0;
  bool more_ = false;
};

// Entries in key order into the blocks of a positions table. After a
// failure (its own or the merge's) nothing more is written.
class BlockOutput {
 public:
  BlockOutput(sqlite3* db, const char* insert_sql, int& failure) : put_(db, insert_sql), failure_(failure) {}

  int Code() const { return put_.Code; }
  uint64_t Entries() const { return entries_; }

  void Add(const PositionEntry& e) {
    ++entries_;
    blocks_.Add(e, [this](uint64_t first_key, const std::string& bytes) { Put(first_key, bytes); });
  }
  void Flush() {
    blocks_.Flush([this](uint64_t first_key, const std::string& bytes) { Put(first_key, bytes); });
  }

 private:
  void Put(uint64_t first_key, const std::string& bytes) {
    if (failure_ != SQLITE_OK) return;
    sqlite3_reset(put_.S);
    sqlite3_bind_int64(put_.S, 1, StoredKey(first_key));
    sqlite3_bind_blob(put_.S, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    if (const int code = sqlite3_step(put_.S); code != SQLITE_DONE) failure_ = code;
  }

  Statement put_;
  int& failure_;
  BlockWriter blocks_;
  uint64_t entries_ = 0;
};

// The figures of a stored entry that keeps the ids of all its games, from
// their rows: for an entry that the new games take past the ids it keeps.
bool StoredFigures(sqlite3* db, PositionEntry& e, bool black_to_move, int& failure) {
  Statement q(db, "SELECT white_rating, black_rating, day, result FROM games WHERE id = ?1");
  if (q.Code != SQLITE_OK) {
    failure = q.Code;
    return false;
  }
  for (uint32_t id : e.GameIds) {
    sqlite3_reset(q.S);
    sqlite3_bind_int64(q.S, 1, id);
    if (const int step = sqlite3_step(q.S); step != SQLITE_ROW) {
      failure = step == SQLITE_DONE ? SQLITE_CORRUPT : step;
      return false;
    }
    GameFacts g;
    g.WhiteRating = static_cast<uint16_t>(sqlite3_column_int(q.S, 0));
    g.BlackRating = static_cast<uint16_t>(sqlite3_column_int(q.S, 1));
    g.Year = static_cast<uint16_t>(sqlite3_column_int(q.S, 2) / 10000);
    const unsigned char* r = sqlite3_column_text(q.S, 3);
    const std::string result = r == nullptr ? "*" : reinterpret_cast<const char*>(r);
    const uint8_t code = result == "1-0" ? 0 : result == "1/2-1/2" ? 1 : result == "0-1" ? 2 : 3;
    AddFacts(e.Figures, g, code, black_to_move);
  }
  return true;
}

// The stored and the new entries, both in (key, move) order, into blocks:
// an entry on both sides counts the games of both.
void MergeEntries(sqlite3* db, StoredEntries& stored, FreshEntries& fresh, BlockOutput& out, int& failure) {
  while ((fresh.Has() || stored.Has()) && failure == SQLITE_OK) {
    if (stored.Has() &&
        (!fresh.Has() || stored.Entry().Key < fresh.Entry().Key ||
         (stored.Entry().Key == fresh.Entry().Key && stored.Entry().Move < fresh.Entry().Move))) {
      out.Add(stored.Entry());
      stored.Next();
    } else if (stored.Has() && stored.Entry().Key == fresh.Entry().Key &&
               stored.Entry().Move == fresh.Entry().Move) {
      PositionEntry merged = stored.Entry();
      if (merged.Games <= kKeptGameIds && merged.Games + fresh.Entry().Games > kKeptGameIds &&
          !StoredFigures(db, merged, fresh.Entry().BlackToMove, failure)) {
        break;
      }
      MergeEntry(merged, fresh.Entry());
      out.Add(merged);
      stored.Next();
      fresh.Next();
    } else {
      out.Add(fresh.Entry());
      fresh.Next();
    }
  }
  out.Flush();
}

}  // namespace

PositionRuns::PositionRuns(size_t run_entries) : run_entries_(run_entries) {}
PositionRuns::~PositionRuns() = default;

bool PositionRuns::Add(uint32_t id, const IndexedGame& game, std::string& why) {
  facts_.Add(id, GameFacts{static_cast<uint16_t>(game.WhiteRating), static_cast<uint16_t>(game.BlackRating),
                           static_cast<uint16_t>(game.Day / 10000)});
  for (const IndexedEntry& e : game.Entries) {
    buffer_.push_back(RawEntry{e.Key, id, e.Move, game.Result, static_cast<uint8_t>(e.BlackToMove), 0});
  }
  if (buffer_.size() >= run_entries_) return Spill(why);
  return true;
}

bool PositionRuns::Spill(std::string& why) {
  std::sort(buffer_.begin(), buffer_.end(), RawBefore);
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
  const auto fail = [&](int code) {
    why = SqliteWhy(db, path, code);
    return false;
  };
  const auto exec = [&](const char* sql) {
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK || fail(code);
  };
  std::sort(buffer_.begin(), buffer_.end(), RawBefore);
  for (auto& run : runs_) run->Fill();

  bool existing = false;
  {
    // Done with before the tables change places.
    Statement any(db, "SELECT 1 FROM positions LIMIT 1");
    const int code = any.Code == SQLITE_OK ? sqlite3_step(any.S) : any.Code;
    if (code != SQLITE_ROW && code != SQLITE_DONE) return fail(code);
    existing = code == SQLITE_ROW;
  }
  // A run that added nothing leaves the table as it is.
  if (buffer_.empty() && runs_.empty()) return true;
  // With positions stored, the merge goes to a new table that then takes the old one's place.
  if (existing && !exec("DROP TABLE IF EXISTS positions_new; "
                        "CREATE TABLE positions_new(key INTEGER PRIMARY KEY, block BLOB NOT NULL)")) {
    return false;
  }
  int failure = SQLITE_OK;
  if (!Merge(db, existing, summary, failure)) return fail(failure);
  return !existing || exec("DROP TABLE positions; ALTER TABLE positions_new RENAME TO positions");
}

// The stored entries (when existing) and the new ones into the table
// being written; its statements are done with when this returns, so the
// tables can change places.
bool PositionRuns::Merge(sqlite3* db, bool existing, IndexSummary& summary, int& failure) {
  BlockOutput out(db,
                  existing ? "INSERT INTO positions_new(key, block) VALUES(?1, ?2)"
                           : "INSERT INTO positions(key, block) VALUES(?1, ?2)",
                  failure);
  if (out.Code() != SQLITE_OK) {
    failure = out.Code();
    return false;
  }
  StoredEntries stored(failure);
  if (existing) {
    if (const int code = stored.Open(db); code != SQLITE_OK) {
      failure = code;
      return false;
    }
  }
  FreshEntries fresh(buffer_, runs_, facts_);
  MergeEntries(db, stored, fresh, out, failure);
  if (failure != SQLITE_OK) return false;
  summary.Positions = out.Entries();
  return true;
}

}  // namespace gambitry::database
