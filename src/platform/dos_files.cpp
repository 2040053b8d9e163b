// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "charset/pc_charset.h"
#include "host_files/host_files.h"

namespace gambitry {

namespace fs = std::filesystem;

// Gives DOS-style names and numbered PC errors to host files under one root. A name first goes
// through ResolveIn, which checks its text and matches it against the disk. The resulting path
// then goes to the host layer, whose errno comes back through ErrorFromErrno. Open files live in
// open_, keyed by handle: random files keep a descriptor and are read and written by record, while
// text files are loaded whole and handed out item by item. FaultHook is asked after a name
// resolves and before the disk is changed, so an injected failure leaves things as they were.
std::string FileErrorText(int error) {
  switch (error) {
    case kErrBadFileNumber: return "Bad file number";
    case kErrFileNotFound: return "No such file";
    case kErrDeviceIo: return "Input/output error";
    case kErrDiskFull: return "Disk full";
    case kErrInputPastEnd: return "Input past end of file";
    case kErrBadRecordNumber: return "Bad record number";
    case kErrBadFileName: return "Bad file name";
    case kErrDeviceUnavailable: return "Device unavailable";
    case kErrAccess: return "Permission denied";
    case kErrPathNotFound: return "No such directory";
    case 71: return "Disk not ready";
    case 72: return "Disk media error";
    default: return "Input/output error";
  }
}

// The flag matters for ENOENT alone; a caller that leaves it out gets 53 even when a directory on
// the way was the missing part.
int ErrorFromErrno(int host_errno, bool is_directory_part_missing) {
  switch (host_errno) {
    case 0: return kErrDeviceIo;  // a failure without a reason is still a failure
    case ENOENT: return is_directory_part_missing ? kErrPathNotFound : kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY: return kErrAccess;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:  // a link where none may be followed
    case EILSEQ: return kErrBadFileName;
    case EIO: return kErrDeviceIo;
    default: return kErrDeviceIo;
  }
}

namespace {

constexpr char kEndOfText = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Maps what host::OpenRegular refuses to the PC's errors: a pipe or a
// device is not_regular, a directory 75, a link 64.
int OpenError(int host_error, int not_regular) {
  // OpenRandom passes 75 for not_regular and ReadPath passes 53, so the same pipe is refused when
  // opened for records and simply not there when read as a file.
  return host_error == ENXIO ? not_regular : ErrorFromErrno(host_error);
}

}  // namespace

// One type serves both kinds. A random file uses fd, path and record_length; a text file uses
// text, utf8 and pos and keeps fd at -1, which is how the destructor and Close know there is
// nothing to close.
struct DosFiles::OpenFile {
  enum class Kind { Random, Text } kind = Kind::Random;
  std::string name;
  fs::path path;  // on the host, for a random file
  int fd = -1;
  long record_length = 0;
  std::string text;   // a text input file, read whole at open
  bool utf8 = false;  // text written on the host in UTF-8
  // Byte index in text of the next unread character. ReadItem moves it forward; AtEnd looks ahead
  // from it without moving it.
  size_t pos = 0;
};

DosFiles::DosFiles(fs::path root) : root_(std::move(root)) {}

DosFiles::~DosFiles() {
  for (auto& [handle, file] : open_) {
    if (file->fd >= 0) ::close(file->fd);
  }
}

int DosFiles::Resolve(std::string_view name, fs::path& out) const {
  return ResolveIn(root_, name, out, true);
}

DosFiles::EntryKind DosFiles::Kind(std::string_view name) const {
  fs::path path;
  // The second, link-tolerant try tells the two causes of 64 apart. "a:b" fails both ways and is
  // None; a name passing through a linked directory succeeds the second time and is Other, even if
  // its last part does not exist.
  if (const int err = Resolve(name, path); err != 0) {
    // Refused only for a link on the way: something is there.
    return err == kErrBadFileName && ResolveIn(root_, name, path, false) == 0 ? EntryKind::Other
                                                                              : EntryKind::None;
  }
  std::error_code ec;
  switch (fs::symlink_status(path, ec).type()) {
    case fs::file_type::not_found:
    case fs::file_type::none: return EntryKind::None;
    case fs::file_type::regular: return EntryKind::Regular;
    case fs::file_type::directory: return EntryKind::Directory;
    default: return EntryKind::Other;
  }
}

// Works in two passes: the whole name is split and checked before the disk is consulted, then the
// parts are walked from base. out is set only on success. With a directory "games" on disk,
// "GAMES\new.dat" becomes base/games/new.dat.
int DosFiles::ResolveIn(const fs::path& base, std::string_view name, fs::path& out, bool refuse_links) const {
  if (name.empty()) return kErrBadFileName;
  if (name.front() == '\\' || name.front() == '/') return kErrBadFileName;
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    // The cast to unsigned matters where char is signed: bytes from 128 up would otherwise be
    // negative and be refused as control characters.
    if (c == '\\' || c == '/') {
      parts.push_back(part);
      part.clear();
    } else if (static_cast<unsigned char>(c) < 32 || c == ':' || c == 127) {
      return kErrBadFileName;  // drive letters and control characters
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  for (const std::string& p : parts) {
    // A doubled or trailing separator shows up here as an empty part: "A\" splits into "A" and "".
    if (p.empty() || p == "." || p == ".." || p.size() > 255) return kErrBadFileName;
  }
  fs::path at = base;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string found = host::MatchEntry(at, parts[i]);
    std::error_code ec;
    // Checked before is_directory, which follows links and would accept a link to a directory.
    if (!found.empty() && refuse_links && host::IsLink(at / found)) return kErrBadFileName;
    if (found.empty() || !fs::is_directory(at / found, ec)) return kErrPathNotFound;
    at /= found;
  }
  const std::string found = host::MatchEntry(at, parts.back());
  if (!found.empty() && refuse_links && host::IsLink(at / found)) return kErrBadFileName;
  // The last part may be missing without an error, so callers that need an existing file must
  // check for it themselves.
  out = at / (found.empty() ? parts.back() : found);
  return 0;
}

// The pointer belongs to open_ and is valid until Close erases the entry; opening other files does
// not move it.
DosFiles::OpenFile* DosFiles::Find(int handle) const {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second.get();
}

// Gives the lowest free number: with 1 and 3 open, the result is 2. The number is not reserved
// until the caller stores a file under it.
int DosFiles::NewHandle() const {
  int h = 1;
  while (open_.count(h) != 0) ++h;
  return h;
}

int DosFiles::OpenRandom(std::string_view name, int record_length, int& handle) {
  if (record_length <= 0) return 5;  // Illegal function call
  fs::path path;
  if (const int err = Resolve(name, path); err != 0) return err;
  if (FaultHook) {
    if (const int err = FaultHook("open", name); err != 0) return err;
  }
  int fd = -1;
  if (const int err = host::OpenRegular(path, O_RDWR | O_CREAT, true, fd); err != 0) {
    return OpenError(err, kErrAccess);
  }
  auto file = std::make_unique<OpenFile>();
  file->kind = OpenFile::Kind::Random;
  file->name = std::string(name);
  file->fd = fd;
  file->path = path;
  file->record_length = record_length;
  handle = NewHandle();
  open_[handle] = std::move(file);
  return 0;
}

int DosFiles::ReadRecord(int handle, long n, std::span<uint8_t> out, bool* past_end) {
  OpenFile* f = Find(handle);
  if (f == nullptr || f->kind != OpenFile::Kind::Random) return kErrBadFileNumber;
  if (n < 1) return kErrBadRecordNumber;
  if (past_end != nullptr) *past_end = false;
  // Record 3 of a file with 128-byte records starts at 2 * 128 = 256. The record length sets only
  // the position; the size of out decides how much is read.
  const off_t offset = static_cast<off_t>(n - 1) * f->record_length;
  size_t done = 0;
  // pread may deliver less than asked or be interrupted by a signal, so the loop continues from
  // the bytes already received.
  while (done < out.size()) {
    const ssize_t got =
        ::pread(f->fd, out.data() + done, out.size() - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  // In a 300-byte file with 128-byte records, reading record 3 gets 44 bytes; the other 84 are
  // zeroed and past_end is set, yet the call still succeeds.
  if (done < out.size()) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), uint8_t{0});
    if (past_end != nullptr) *past_end = true;
  }
  return 0;
}

// Writes as many bytes as data holds, so data longer than the record length runs into the next
// record.
int DosFiles::WriteRecord(int handle, long n, std::span<const uint8_t> data) {
  OpenFile* f = Find(handle);
  if (f == nullptr || f->kind != OpenFile::Kind::Random) return kErrBadFileNumber;
  if (n < 1) return kErrBadRecordNumber;
  if (FaultHook) {
    if (const int err = FaultHook("write", f->name); err != 0) return err;
  }
  const off_t offset = static_cast<off_t>(n - 1) * f->record_length;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t put =
        ::pwrite(f->fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    // Without this, a write that makes no progress would repeat forever.
    if (put == 0) return kErrDiskFull;
    done += static_cast<size_t>(put);
  }
  return 0;
}

int DosFiles::Flush(int handle) {
  OpenFile* f = Find(handle);
  if (f == nullptr) return kErrBadFileNumber;
  // Text files are only read, so there is nothing to flush.
  if (f->kind != OpenFile::Kind::Random) return 0;
  if (FaultHook) {
    if (const int err = FaultHook("flush", f->name); err != 0) return err;
  }
  if (const int err = host::SyncFile(f->fd); err != 0) return ErrorFromErrno(err);
  // A new file's name is on the disk too.
  host::SyncFolder(f->path.parent_path());
  return 0;
}

int DosFiles::Length(int handle, long& bytes) {
  OpenFile* f = Find(handle);
  if (f == nullptr) return kErrBadFileNumber;
  if (f->kind == OpenFile::Kind::Text) {
    // Counts the text as kept in memory, after the end-of-text cut and the removal of the
    // byte-order mark, so it can be less than the size on disk.
    bytes = static_cast<long>(f->text.size());
    return 0;
  }
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return ErrorFromErrno(errno);
  bytes = static_cast<long>(st.st_size);
  return 0;
}

int DosFiles::Close(int handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return kErrBadFileNumber;
  // Copied out first because erase destroys the OpenFile. The handle is gone even when close then
  // reports an error.
  const int fd = it->second->fd;
  open_.erase(it);
  // On Linux an interrupted close has already released the descriptor, so EINTR is no failure and
  // close is not repeated.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return ErrorFromErrno(errno);
  return 0;
}

int DosFiles::OpenTextInput(std::string_view name, int& handle) {
  std::string bytes;
  if (const int err = ReadAll(name, bytes, kTextInputLimit); err != 0) return err;
  // A DOS end-of-text mark ends the file.
  if (const size_t eot = bytes.find(kEndOfText); eot != std::string::npos) bytes.resize(eot);
  // Must come before the UTF-8 test: the mark itself is made of non-ASCII bytes and would make a
  // plain ASCII file count as UTF-8.
  if (bytes.rfind(kByteOrderMark, 0) == 0) bytes.erase(0, kByteOrderMark.size());
  const bool utf8 = IsUtf8BeyondAscii(bytes);
  auto file = std::make_unique<OpenFile>();
  file->kind = OpenFile::Kind::Text;
  file->name = std::string(name);
  file->text = std::move(bytes);
  file->utf8 = utf8;
  handle = NewHandle();
  open_[handle] = std::move(file);
  return 0;
}

// Each call takes one item and its delimiter. The text 7 , "a,b" x followed by a line end and then
// end gives 7, then a,b, then end, then error 62. Two commas in a row, or an empty line between
// items, give an empty item.
int DosFiles::ReadItem(int handle, std::string& item) {
  OpenFile* f = Find(handle);
  if (f == nullptr || f->kind != OpenFile::Kind::Text) return kErrBadFileNumber;
  item.clear();
  if (AtEnd(handle)) return kErrInputPastEnd;
  const std::string& t = f->text;
  // A reference, so every step below advances the file's saved position.
  size_t& p = f->pos;
  while (p < t.size() && IsBlank(t[p])) ++p;
  // Consumes the delimiter at p: a comma, or a line end (CR LF, LF, CR).
  auto take_delimiter = [&] {
    if (p >= t.size()) return;
    if (t[p] == ',') {
      ++p;
    } else if (t[p] == '\r') {
      ++p;
      if (p < t.size() && t[p] == '\n') ++p;
    } else if (t[p] == '\n') {
      ++p;
    }
  };
  if (p < t.size() && t[p] == '"') {
    ++p;
    // A quoted item keeps its commas, blanks and line ends. With no closing quote it takes the
    // rest of the text.
    const size_t close = t.find('"', p);
    const size_t stop = close == std::string::npos ? t.size() : close;
    item = t.substr(p, stop - p);
    p = close == std::string::npos ? t.size() : close + 1;
    // Anything between the closing quote and the delimiter is dropped.
    while (p < t.size() && t[p] != ',' && t[p] != '\r' && t[p] != '\n') ++p;
    take_delimiter();
    if (f->utf8) item = Utf8ToPcText(item);
    return 0;
  }
  const size_t start = p;
  while (p < t.size() && t[p] != ',' && t[p] != '\r' && t[p] != '\n') ++p;
  item = t.substr(start, p - start);
  // Trailing blanks of an unquoted item are not part of it.
  while (!item.empty() && IsBlank(item.back())) item.pop_back();
  take_delimiter();
  // Host text: its letters as the PC's codes, so the screen shows them
  // rather than two glyphs for each byte. The delimiters are plain ASCII,
  // so the item was split alike either way.
  if (f->utf8) item = Utf8ToPcText(item);
  return 0;
}

// An unknown handle, or a random file whose size cannot be read, counts as at its end, so a
// reading loop stops.
bool DosFiles::AtEnd(int handle) const {
  const OpenFile* f = Find(handle);
  if (f == nullptr) return true;
  if (f->kind == OpenFile::Kind::Random) {
    struct stat st {};
    return ::fstat(f->fd, &st) != 0 || st.st_size == 0;
  }
  // Only blanks and line ends left: trailing empty lines hold no item.
  for (size_t i = f->pos; i < f->text.size(); ++i) {
    const char c = f->text[i];
    if (!IsBlank(c) && c != '\r' && c != '\n') return false;
  }
  return true;
}

int DosFiles::MakeDirectory(std::string_view name) {
  fs::path path;
  if (const int err = Resolve(name, path); err != 0) {
    // A link of that name is there already: as for anything else there,
    // the directory is not made (and what uses it refuses the link).
    if (err == kErrBadFileName && name.find_first_of("\\/") == std::string_view::npos &&
        ResolveIn(root_, name, path, false) == 0 && host::IsLink(path))
      return kErrAccess;
    return err;
  }
  std::error_code ec;
  // Only a clear "not found" lets the creation go on; a status that cannot be read also gives 75.
  if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) return kErrAccess;
  if (FaultHook) {
    if (const int err = FaultHook("mkdir", name); err != 0) return err;
  }
  if (const int err = host::MakeFolder(path); err != 0) return ErrorFromErrno(err);
  return 0;
}

int DosFiles::Rename(std::string_view from, std::string_view to) {
  fs::path source, target;
  if (const int err = Resolve(from, source); err != 0) return err;
  if (const int err = Resolve(to, target); err != 0) return err;
  std::error_code ec;
  if (fs::symlink_status(source, ec).type() == fs::file_type::not_found) return kErrFileNotFound;
  if (FaultHook) {
    // The hook is given the new name, not the old one.
    if (const int err = FaultHook("rename", to); err != 0) return err;
  }
  if (const int err = host::RenameDurably(source, target); err != 0) return ErrorFromErrno(err);
  return 0;
}

int DosFiles::Remove(std::string_view name) {
  fs::path path;
  if (const int err = Resolve(name, path); err != 0) return err;
  if (FaultHook) {
    if (const int err = FaultHook("remove", name); err != 0) return err;
  }
  if (std::remove(path.c_str()) != 0) return ErrorFromErrno(errno);
  return 0;
}

// Unlike Remove, a missing last part is a success here, since remove_all does not treat it as an
// error. After a failure part of the tree may already be gone.
int DosFiles::RemoveAll(std::string_view name) {
  fs::path path;
  if (const int err = Resolve(name, path); err != 0) return err;
  if (FaultHook) {
    if (const int err = FaultHook("remove", name); err != 0) return err;
  }
  std::error_code ec;
  fs::remove_all(path, ec);
  return ec ? ErrorFromErrno(ec.value()) : 0;
}

int DosFiles::List(std::string_view name, std::vector<std::string>& names) const {
  names.clear();
  fs::path path = root_;
  // The empty name means the root and must skip Resolve, which refuses it.
  if (!name.empty()) {
    if (const int err = Resolve(name, path); err != 0) return err;
  }
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() != fs::file_type::directory) return kErrPathNotFound;
  // A failed increment ends the loop and leaves its reason in ec, so names may hold a partial list
  // when an error is returned.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return ec ? ErrorFromErrno(ec.value()) : 0;
}

// A name that is or passes through a link gives false, though Kind calls it Other. A status that
// cannot be read counts as existing.
bool DosFiles::Exists(std::string_view name) const {
  fs::path path;
  if (Resolve(name, path) != 0) return false;
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

int DosFiles::ReadAll(std::string_view name, std::string& bytes, size_t limit, bool* longer) {
  fs::path path;
  if (const int err = FindForReading(name, path); err != 0) return err;
  return ReadPath(path, false, bytes, limit, longer);
}

int DosFiles::ReadLocal(std::string_view name, std::string& bytes, size_t limit, bool* longer) {
  fs::path path;
  // Resolve rather than FindForReading, so a missing game file is never replaced by installed data
  // of the same name.
  if (const int err = Resolve(name, path); err != 0) return err;
  return ReadPath(path, true, bytes, limit, longer);
}

int DosFiles::ReadPath(const fs::path& path, bool in_root, std::string& bytes, size_t limit, bool* longer) {
  // No file of that name holds anything to read: a pipe is no file.
  if (const int err = host::ReadRegular(path, in_root, bytes, limit, longer); err != 0)
    return OpenError(err, kErrFileNotFound);
  return 0;
}

}  // namespace gambitry
