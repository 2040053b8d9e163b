// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_files/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "text/text.h"

namespace gambitry::host {

namespace fs = std::filesystem;

// Gives the host programs file reading and writing on POSIX calls, with failures handed back as
// errno values. Reads and WriteNew go through OpenRegular, which refuses anything but a regular
// file, while ReplaceFile writes to a hidden file of its own and renames it into place. Writes
// follow one order: bytes, flush of the file, close, then flush of the folder that holds the name.
// No state is shared between calls, and each function closes the descriptors it opens, except that
// OpenRegular leaves an open one to its caller.
bool IsLink(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::symlink;
}

bool IsPlainFile(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

std::string MatchEntry(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  const std::string exact(name);
  if (fs::symlink_status(dir / exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  const std::string wanted = UpperCase(name);
  std::string best;
  // Directory order is arbitrary, so all entries are compared and the smallest in byte order wins:
  // for "game.hbd", "GAME.HBD" is taken before "Game.hbd".
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (UpperCase(entry) == wanted && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

int OpenRegular(const fs::path& path, int flags, bool no_follow, int& fd) {
  struct stat st {};
  const int found = no_follow ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  // A failed look is no error yet: with O_CREAT the file may still be missing, and otherwise the
  // open below reports the errno.
  if (found == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (!S_ISREG(st.st_mode)) return ENXIO;
  }
  fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0), 0644);
  if (fd < 0) {
    const int err = errno;
    return err == ENODEV || err == EOPNOTSUPP ? ENXIO : err;
  }
  // The name may have come to mean something else since the first look, so the open descriptor
  // itself is checked; on refusal fd goes back to -1.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool directory = S_ISDIR(st.st_mode);
    ::close(fd);
    fd = -1;
    return directory ? EISDIR : ENXIO;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return 0;
}

namespace {

// Reads at most limit bytes of fd into bytes; 0 or the errno.
int ReadUpTo(int fd, std::string& bytes, size_t limit) {
  char chunk[8192];
  while (bytes.size() < limit) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
    // A signal broke in before any byte was moved; the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  return 0;
}

// Writes all of bytes to fd; 0 or the errno.
int WriteAll(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    // No progress without an errno would loop forever, so it counts as a full disk.
    if (put == 0) return ENOSPC;
    done += static_cast<size_t>(put);
  }
  return 0;
}

// The folder a path's entry is in.
fs::path FolderOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  // A bare name such as "a.txt" has an empty parent, which open() would not accept as a folder.
  return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

int ReadRegular(const fs::path& path, bool no_follow, std::string& bytes, size_t limit, bool* longer) {
  int fd = -1;
  if (const int err = OpenRegular(path, O_RDONLY, no_follow, fd); err != 0) return err;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  const auto size = static_cast<uintmax_t>(st.st_size < 0 ? 0 : st.st_size);
  if (longer != nullptr) *longer = size > limit;
  bytes.clear();
  // Never more than the reader can use, even should the file grow meanwhile.
  bytes.reserve(static_cast<size_t>(std::min<uintmax_t>(size, limit)));
  const int err = ReadUpTo(fd, bytes, limit);
  // The size said it fits, yet the limit was reached: with limit 10 and a file grown from 10 to 12
  // bytes, one more byte can be read and *longer becomes true.
  if (err == 0 && longer != nullptr && bytes.size() >= limit && !*longer) {
    char probe = 0;
    *longer = ::read(fd, &probe, 1) > 0;
  }
  ::close(fd);
  return err;
}

int SyncFile(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

void SyncFolder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int WriteNew(const fs::path& path, std::string_view bytes) {
  int fd = -1;
  // O_TRUNC empties an old file at once; where its contents must outlive a failure, ReplaceFile is
  // the one to use.
  if (const int err = OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, true, fd); err != 0) return err;
  int err = WriteAll(fd, bytes);
  // Wholly on the disk before anything counts on it.
  if (err == 0) err = SyncFile(fd);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) SyncFolder(FolderOf(path));
  return err;
}

int MakeFolder(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0755) != 0) return errno;
  SyncFolder(FolderOf(dir));
  return 0;
}

int RenameDurably(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  SyncFolder(FolderOf(to));
  // A move between folders changes two directories; within one folder a single flush covers both
  // names.
  if (FolderOf(from) != FolderOf(to)) SyncFolder(FolderOf(from));
  return 0;
}

Replacement ReplaceFile(fs::path target, std::string_view bytes) {
  std::error_code ec;
  // A rename onto a link would replace the link itself, so the target becomes the file it leads
  // to.
  if (fs::is_symlink(target, ec)) {
    const fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return {EISDIR, false};
  fs::path aside;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // Built by appending: g++ 12 sees a false overlap in "." + string.
    std::string leaf(1, '.');
    leaf.append(target.filename().string()).append(".new").append(std::to_string(attempt));
    aside = target.parent_path() / leaf;
    // O_EXCL makes sure the file is newly made here: if ".save.hbd.new0" exists, ".save.hbd.new1"
    // is next, up to 100 tries. Any other error ends the search.
    fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {errno, false};
  int error = 0;
  // Set by fchmod because the mode given to open() is cut by the umask.
  if (existed && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = RenameDurably(aside, target);
  // RenameDurably fails only when the rename itself did, so the hidden file still has its own name
  // here and can be removed.
  if (error != 0) {
    ::unlink(aside.c_str());
    return {error, existed};
  }
  return {};
}

}  // namespace gambitry::host
