// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/indexer.h"

#include <filesystem>
#include <fstream>

#include "database/index_writer.h"
#include "database/parse_feed.h"

namespace gambitry::database {
namespace fs = std::filesystem;
namespace {

// Every file must open before the database is touched; their sizes, for the progress.
bool CheckSources(const std::vector<std::string>& files, std::vector<uint64_t>& sizes,
                  IndexProgress& progress, std::string& why) {
  // Stops at the first file that fails, so why names that one alone.
  for (const std::string& file : files) {
    std::error_code ec;
    // Tested before the open, because on Linux a stream can open a directory and would fail only
    // at the first read.
    if (fs::is_directory(file, ec)) {
      why = file + " is a directory, not a PGN file";
      return false;
    }
    std::ifstream probe(file, std::ios::binary);
    if (!probe) {
      why = "cannot read " + file + (fs::exists(file, ec) ? "" : ": there is no such file");
      return false;
    }
    const auto size = fs::file_size(file, ec);
    // One entry is pushed for each file that passes, so sizes[f] belongs to files[f] in
    // IndexFiles. A size that can't be read counts as 0, which touches only the progress, since
    // the file itself did open.
    sizes.push_back(ec ? 0 : size);
    progress.TotalBytes += sizes.back();
  }
  return true;
}

}  // namespace

bool IndexFiles(const std::string& db_path, const std::vector<std::string>& files,
                const IndexOptions& options, IndexSummary& summary, std::string& why) {
  summary = IndexSummary{};
  std::vector<uint64_t> sizes;
  IndexProgress progress;
  // The sources come first: with one unreadable file the target isn't even looked at.
  if (!CheckSources(files, sizes, progress, why) || !CheckTarget(db_path, why)) return false;
  Connection conn;
  if (!OpenTarget(db_path, conn, why)) return false;
  Writer writer(conn.Db, db_path, options, summary);
  if (!BeginRun(conn.Db, writer, why)) return false;
  GameFeed feed(writer, options, progress);
  for (size_t f = 0; f < files.size(); ++f) {
    if (!feed.Read(files[f], sizes[f], why)) return false;
  }
  if (!writer.WritePositions(why)) return false;
  if (!writer.Exec("COMMIT", why)) return false;
  // Comes after the commit, so the full byte count is reported only for a run that was kept.
  feed.Finish();
  return true;
}

}  // namespace gambitry::database
