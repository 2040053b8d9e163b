// SPDX-License-Identifier: GPL-3.0-or-later
// The host's files with POSIX calls, as both programs need them: the
// program's DOS files (platform) and gambitry-pgn's saved games. Only
// regular files are opened, an open never waits on a pipe or a device, a
// name is matched ignoring case, and every write is on the disk, name and
// all, before it counts. Results are 0 or the errno of the failure; each
// caller words it its own way (the PC's error numbers, the tool's causes).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace gambitry::host {

// Whether path itself is a symbolic link (none is followed).
bool IsLink(const std::filesystem::path& path);
// Whether path itself is a regular file (a link to one is not).
bool IsPlainFile(const std::filesystem::path& path);

// The entry of dir named name ignoring case (ASCII letters): name itself
// when dir holds that spelling, else the first match in name order, so the
// choice is stable; "" when there is none.
std::string MatchEntry(const std::filesystem::path& dir, std::string_view name);

// Opens path as a regular file with flags (O_RDONLY, O_RDWR | O_CREAT, ...):
// what is there is looked at before it is opened, and the open itself does
// not block should a pipe appear in between; the file stays open in
// blocking mode. Besides the errno of a failed open it refuses with
//   EISDIR  a directory,
//   ENXIO   anything else that is no regular file (a pipe, a device, a
//           socket),
//   ELOOP   with no_follow, a symbolic link.
int OpenRegular(const std::filesystem::path& path, int flags, bool no_follow, int& fd);

// Reads a regular file (opened as OpenRegular does): at most limit bytes;
// *longer tells whether the file held more. Its size is looked at first,
// so a huge file costs nothing, and a file that grew meanwhile is probed.
int ReadRegular(const std::filesystem::path& path, bool no_follow, std::string& bytes, size_t limit,
                bool* longer = nullptr);

// Writes a file whole: a new one, or over a regular file of that name,
// never through a symbolic link; the bytes and the name are on the disk
// before it returns.
int WriteNew(const std::filesystem::path& path, std::string_view bytes);

// Flushes an open file's bytes to the disk (fsync); a file system that
// cannot (EINVAL, EROFS) has nothing to flush.
int SyncFile(int fd);
// Flushes a folder's entries (new names, renames) to the disk. Done after
// the change it follows, it is asked for and its failure is not told: the
// change stands either way.
void SyncFolder(const std::filesystem::path& dir);

// Makes a folder (0755 before the umask), its name on the disk too.
int MakeFolder(const std::filesystem::path& dir);

// Renames from over to in one step (a reader sees the old file or the new
// one, never a part), then flushes the folders of both names.
int RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// The one safe replacement of a file: the bytes are written beside it under
// a hidden name, flushed, renamed over it and its folder flushed, so a
// failure anywhere (a full disk) leaves the old file whole and nothing
// beside it. Through a symbolic link the file it names is replaced; an
// existing file keeps its permissions.
struct Replacement {
  int Error = 0;         // 0, or the errno of the failure
  bool OldKept = false;  // a failure left a file there before as it was
};
Replacement ReplaceFile(std::filesystem::path target, std::string_view bytes);

}  // namespace gambitry::host
