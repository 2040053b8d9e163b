// SPDX-License-Identifier: GPL-3.0-or-later
// DOS-style files on the current directory: "\" separates path parts,
// existing names match case-insensitively, and no name ever leaves the
// root directory: a symbolic link in the root is never followed, so a name
// that reaches one is refused like any other name that would leave it.
// Only regular files are opened, and opening never waits on a device or a
// pipe. Every failure is a numbered error of the old PC.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gambitry {

// Error numbers of file and device failures.
enum FileError : int {
  kErrNone = 0,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrDeviceIo = 57,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrBadFileName = 64,
  kErrDeviceUnavailable = 68,
  kErrAccess = 75,
  kErrPathNotFound = 76,
};

// A file error number in words, as a message on standard error gives it
// ("No such file", "Permission denied", "Disk full").
std::string FileErrorText(int error);

// Maps a host errno to the PC's error number; an unknown failure becomes
// 57 (Device I/O error), never success.
int ErrorFromErrno(int host_errno, bool is_directory_part_missing = false);

class DosFiles {
 public:
  explicit DosFiles(std::filesystem::path root = std::filesystem::current_path());

  // Resolves a DOS name to a host path under the root: "\" and "/" split
  // parts, each existing part is matched case-insensitively; a new last part
  // keeps its spelling. Empty parts, "." or ".." parts, a drive ("C:") or an
  // absolute name give 64 (Bad file name), and so does a part that is a
  // symbolic link; a missing directory part 76.
  int Resolve(std::string_view name, std::filesystem::path& out) const;

  // What a name is in the root, without following links (a link, or a
  // name that passes through one, is Other).
  enum class EntryKind { None, Regular, Directory, Other };
  EntryKind Kind(std::string_view name) const;

  // Random access with fixed-length records; creates the file when it does
  // not exist (an empty file). Handles are small positive integers. A name
  // that is no regular file (a directory, a pipe, a device) gives 75.
  int OpenRandom(std::string_view name, int record_length, int& handle);
  // Record n counts from 1. A record wholly or partly beyond the end reads
  // as zeros for the missing bytes and sets past_end.
  int ReadRecord(int handle, long n, std::span<uint8_t> out, bool* past_end = nullptr);
  int WriteRecord(int handle, long n, std::span<const uint8_t> data);
  // Flushes written data to the disk (fsync), and the file's name in its
  // folder.
  int Flush(int handle);
  int Length(int handle, long& bytes);
  int Close(int handle);

  // Reading text items: an item ends at a comma or a line end; leading
  // blanks are skipped; an item starting with a double quote runs to the
  // next double quote. 53 when the file does not exist. An unquoted item
  // loses its trailing blanks; a DOS end-of-text mark (26) ends the file.
  // Only the first kTextInputLimit bytes are read. A file in UTF-8 (valid,
  // and beyond ASCII; a leading byte-order mark is dropped) is host text and
  // is read as the PC's characters; any other file as the PC's own codes.
  static constexpr size_t kTextInputLimit = size_t{1} << 20;
  int OpenTextInput(std::string_view name, int& handle);
  // 62 (Input past end) when AtEnd.
  int ReadItem(int handle, std::string& item);
  // True when only blanks and line ends are left (trailing empty lines
  // hold no item); for a random file, when it is empty.
  bool AtEnd(int handle) const;

  // Both on the disk, name and all, before they return.
  int MakeDirectory(std::string_view name);                // 75 when it exists
  int Rename(std::string_view from, std::string_view to);  // replaces "to" in one step
  int Remove(std::string_view name);
  // A file, or a directory with everything in it (links removed, never
  // followed).
  int RemoveAll(std::string_view name);
  // The names in a directory ("" the root), in no particular order.
  int List(std::string_view name, std::vector<std::string>& names) const;
  bool Exists(std::string_view name) const;
  // Whole-file read for readers that check a file before using it: at most
  // limit bytes; *longer tells whether the file held more (its size is
  // checked before anything is read, so a huge file costs nothing). A pipe,
  // device or socket gives 53, as no file of that name would; a directory
  // 75. Looks in the root, then in the data directories.
  int ReadAll(std::string_view name, std::string& bytes, size_t limit = kTextInputLimit,
              bool* longer = nullptr);
  // The same for a file of the root only (a game file), never the data.
  int ReadLocal(std::string_view name, std::string& bytes, size_t limit, bool* longer = nullptr);

  // The program's own data (pictures, help text): as ReadAll and
  // OpenTextInput, and a name found nowhere is also reported, once per
  // name, with every directory searched, so an install that lost its data
  // says where it looked.
  int ReadDataFile(std::string_view name, std::string& bytes, size_t limit = kTextInputLimit);
  int OpenDataInput(std::string_view name, int& handle);
  // Reports names (data files found nowhere) in one line, leaving out
  // those already reported; nothing when none is left.
  void ReportMissing(const std::vector<std::string>& names);
  // The directories a data file is looked for in, in order: the root, then
  // DataDirectories.
  std::vector<std::filesystem::path> SearchedDirectories() const;
  // Receives those reports (one line each, no line end); standard error
  // when empty.
  std::function<void(const std::string& line)> ReportMissingData;

  // What a data name is where it would be read from: the root's entry when
  // there is one (links followed), else Regular when a data directory holds
  // it as a file, else None. Tells a missing file from one that is there
  // but cannot be read as text (a directory, a pipe).
  EntryKind DataKind(std::string_view name) const;

  const std::filesystem::path& Root() const { return root_; }

  // Where OpenTextInput and ReadAll look, in this order, for a name that is
  // not in the root: the installed data (pictures, help text).
  std::vector<std::filesystem::path> DataDirectories;

  // Fault injection for tests: called before each write, flush, rename,
  // removal and open for writing with the operation's name ("open",
  // "write", "flush", "rename", "mkdir", "remove"); a non-zero result fails
  // that operation with it.
  std::function<int(std::string_view operation, std::string_view name)> FaultHook;

 private:
  struct OpenFile;
  int ResolveIn(const std::filesystem::path& base, std::string_view name, std::filesystem::path& out,
                bool refuse_links) const;
  int ReadPath(const std::filesystem::path& path, bool in_root, std::string& bytes, size_t limit,
               bool* longer);
  // Resolves an existing file in the root, else in the data directories.
  int FindForReading(std::string_view name, std::filesystem::path& out) const;
  OpenFile* Find(int handle) const;
  int NewHandle() const;
  std::map<int, std::unique_ptr<OpenFile>> open_;
  std::set<std::string> reported_;  // data names already reported missing, in capitals
  std::filesystem::path root_;

 public:
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;
};

}  // namespace gambitry
