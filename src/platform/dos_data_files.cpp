// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own data (pictures, help text): looked for in the root,
// then in the installed data directories, and a name found nowhere
// reported once with every directory searched.
#include <cstdio>
#include <system_error>

#include "platform/dos_files.h"
#include "text/text.h"

namespace gambitry {

namespace fs = std::filesystem;

// The data (pictures, help text) may be linked into the current directory:
// only what the program writes or reads as a game stays clear of links.
int DosFiles::FindForReading(std::string_view name, fs::path& out) const {
  const int err = ResolveIn(root_, name, out, false);
  if (err == kErrBadFileName) return err;
  std::error_code ec;
  if (err == 0 && fs::exists(out, ec)) return 0;
  for (const fs::path& dir : DataDirectories) {
    fs::path candidate;
    if (ResolveIn(dir, name, candidate, false) == 0 && fs::is_regular_file(candidate, ec)) {
      out = candidate;
      return 0;
    }
  }
  return err != 0 ? err : kErrFileNotFound;
}

DosFiles::EntryKind DosFiles::DataKind(std::string_view name) const {
  fs::path path;
  std::error_code ec;
  if (ResolveIn(root_, name, path, false) == 0 && fs::exists(path, ec)) {
    switch (fs::status(path, ec).type()) {
      case fs::file_type::regular: return EntryKind::Regular;
      case fs::file_type::directory: return EntryKind::Directory;
      default: return EntryKind::Other;
    }
  }
  for (const fs::path& dir : DataDirectories) {
    fs::path candidate;
    if (ResolveIn(dir, name, candidate, false) == 0 && fs::is_regular_file(candidate, ec))
      return EntryKind::Regular;
  }
  return EntryKind::None;
}

int DosFiles::ReadDataFile(std::string_view name, std::string& bytes, size_t limit) {
  const int err = ReadAll(name, bytes, limit);
  if (err == kErrFileNotFound) ReportMissing({std::string(name)});
  return err;
}

int DosFiles::OpenDataInput(std::string_view name, int& handle) {
  const int err = OpenTextInput(name, handle);
  if (err == kErrFileNotFound) ReportMissing({std::string(name)});
  return err;
}

std::vector<fs::path> DosFiles::SearchedDirectories() const {
  std::vector<fs::path> dirs = {root_};
  dirs.insert(dirs.end(), DataDirectories.begin(), DataDirectories.end());
  return dirs;
}

void DosFiles::ReportMissing(const std::vector<std::string>& names) {
  std::string listed;
  for (const std::string& name : names) {
    if (!reported_.insert(UpperCase(name)).second) continue;
    listed.append(listed.empty() ? "" : ", ").append(name);
  }
  if (listed.empty()) return;
  std::string line = "gambitry: " + listed + " not found; looked in ";
  bool first = true;
  for (const fs::path& dir : SearchedDirectories()) {
    line.append(first ? "" : ", ").append(dir.string());
    first = false;
  }
  if (ReportMissingData) {
    ReportMissingData(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace gambitry
