// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_tool/game_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "files/comments.h"
#include "files/game_files.h"
#include "files/game_replacement.h"
#include "pgn/comment_text.h"
#include "pgn/pgn_limits.h"
#include "pgn/pgn_reader.h"
#include "pgn/record_export.h"
#include "record/game_record.h"

namespace gambitry::pgn {
namespace fs = std::filesystem;
namespace {

std::string StartFenOf(const std::vector<PgnTag>& tags) {
  for (const PgnTag& tag : tags) {
    if (tag.Name == "FEN") return tag.Value;
  }
  return "";
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The limits import keeps to: a comment file's rows, the tags file as a game's text.
constexpr size_t kMostCommentBytes = kMostCommentChars;
constexpr size_t kMostTagsBytes = kMostGameBytes;

bool IsLink(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::symlink;
}

bool IsPlainFile(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

// The game's files never lead out of their directory: a name that is a
// symbolic link is refused, as the program refuses it.
std::string LinkRefusal(const fs::path& path) {
  return path.filename().string() + " is a symbolic link; a game's files must be in the directory itself";
}

// Reads a regular file, never through a final symbolic link and never
// waiting on a pipe or a device; at most limit bytes, and longer tells
// whether it held more (its size is checked before anything is read).
bool ReadBytes(const fs::path& path, std::string& bytes, size_t limit, bool* longer = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<uintmax_t>(st.st_size < 0 ? 0 : st.st_size);
  if (longer != nullptr) *longer = size > limit;
  bytes.clear();
  bool ok = true;
  char chunk[8192];
  while (bytes.size() < limit) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return ok;
}

// Writes a new file (replacing a regular one), never through a symbolic
// link.
bool WriteBytes(const fs::path& path, std::string_view bytes) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      ok = false;
    else
      done += static_cast<size_t>(put);
  }
  // Wholly on the disk before the replacement counts on it.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Line and node number of a comment file name "TXTllnnn.DAT" (any case).
bool ParseCommentName(const std::string& name, int& line, int& node_num) {
  const std::string n = Upper(name);
  if (n.size() != 12 || n.compare(0, 3, "TXT") != 0 || n.compare(8, 4, ".DAT") != 0) return false;
  for (size_t i = 3; i < 8; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
  }
  line = std::stoi(n.substr(3, 2));
  node_num = std::stoi(n.substr(5, 3));
  return true;
}

std::vector<fs::path> CommentFilesIn(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  if (IsLink(dir) || !fs::is_directory(dir, ec)) return found;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    int line = 0;
    int node_num = 0;
    // Only the files themselves: a link in there is none of the game's.
    if (entry.symlink_status(ec).type() == fs::file_type::regular &&
        ParseCommentName(entry.path().filename().string(), line, node_num)) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// The file part of the program's comment file name.
std::string CommentLeaf(const std::string& base, int line, int node_num) {
  const std::string full = CommentFileName(base, line, node_num);
  const size_t slash = full.rfind('\\');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace

std::string Cause(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string GameBaseName(std::string_view name, std::string& why) {
  const std::string shown = Shortened(name);
  if (!CheckGameName(name)) {
    why = "\"" + shown +
          "\" is no game name: a name is 1 to 8 characters, optionally \".\" and an extension of up to 3, "
          "and stays in the current directory";
    return "";
  }
  std::string base = GameBase(name);
  if (!base.empty() && base.back() == '.') base.pop_back();
  if (base.empty()) {
    why = "\"" + shown + "\" is no game name: it has no base before the \".\"";
    return "";
  }
  return base;
}

fs::path FindEntry(const fs::path& dir, std::string_view name) {
  const std::string wanted = Upper(name);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (Upper(entry.path().filename().string()) == wanted) return entry.path();
  }
  return dir / std::string(name);
}

bool ReadSavedGame(const fs::path& dir, const std::string& base, RecordState& rec, CommentMap& comments,
                   std::string& why, std::string* notice) {
  std::string gam;
  std::string hbd;
  const fs::path gam_path = FindEntry(dir, base + ".GAM");
  const fs::path hbd_path = FindEntry(dir, base + ".HBD");
  std::error_code ec;
  for (const fs::path& p : {gam_path, hbd_path, FindEntry(dir, base)}) {
    if (IsLink(p)) {
      why = LinkRefusal(p);
      return false;
    }
  }
  for (const fs::path& p : {gam_path, hbd_path}) {
    if (!fs::exists(p, ec)) {
      why = "there is no saved game " + base + ": " + p.filename().string() + " is missing";
      return false;
    }
    if (!IsPlainFile(p)) {
      why = p.filename().string() + " is no regular file, so it holds no saved game";
      return false;
    }
  }
  bool gam_longer = false;
  bool hbd_longer = false;
  for (const auto& [path, bytes, most, longer] : {std::tuple{gam_path, &gam, kGamBytes, &gam_longer},
                                                  std::tuple{hbd_path, &hbd, kHbdMostBytes, &hbd_longer}}) {
    errno = 0;
    if (!ReadBytes(path, *bytes, static_cast<size_t>(most), longer)) {
      why = "cannot read " + path.filename().string() + (errno != 0 ? ": " + Cause(errno) : std::string());
      return false;
    }
  }
  if (gam_longer || hbd_longer) {
    why = "the files of the game " + base +
          " are damaged: " + (gam_longer ? gam_path : hbd_path).filename().string() +
          " is longer than a game file can be";
    return false;
  }
  // A set-up game's start is in its TAGS.PGN.
  GameTags tags;
  std::string tags_why;
  std::string start_fen = ReadGameTags(dir, base, tags, tags_why) ? StartFenOf(tags.Tags) : "";
  // Without them, where the caller can say so, the pair's own start.
  if (start_fen.empty() && notice != nullptr) {
    start_fen = StartFenOfPair(gam, hbd);
    if (!start_fen.empty())
      *notice = base +
                " has no FEN tag: its start is line 0's start board, with the castling rights read "
                "off the board and the clocks 0 and 1";
  }
  auto scratch = std::make_unique<RecordState>();
  if (const std::string bad = DecodeGame(gam, hbd, *scratch, start_fen); !bad.empty()) {
    why = "the files of the game " + base + " are damaged: " + bad;
    return false;
  }
  rec = *scratch;
  comments.clear();
  for (const fs::path& file : CommentFilesIn(FindEntry(dir, base))) {
    int line = 0;
    int node_num = 0;
    ParseCommentName(file.filename().string(), line, node_num);
    std::string rows;
    // Rows past those the editor keeps are no part of the comment.
    errno = 0;
    if (!ReadBytes(file, rows, kMostCommentBytes)) {
      why = "the comment file " + base + "/" + file.filename().string() + " cannot be read" +
            (errno != 0 ? ": " + Cause(errno) : std::string());
      return false;
    }
    std::string text = CommentRowsToText(rows);
    if (!text.empty()) comments[{line, node_num}] = std::move(text);
  }
  return true;
}

bool ReadGameTags(const fs::path& dir, const std::string& base, GameTags& tags, std::string& why) {
  why.clear();
  const fs::path comment_dir = FindEntry(dir, base);
  std::error_code ec;
  // A linked comment directory holds none of this game's files.
  if (IsLink(comment_dir) || !fs::is_directory(comment_dir, ec)) return false;
  const fs::path file = FindEntry(comment_dir, kTagsFileName);
  if (!fs::exists(fs::symlink_status(file, ec))) return false;
  if (IsLink(file)) {
    why = LinkRefusal(file);
    return false;
  }
  std::string text;
  const std::string shown = base + "/" + file.filename().string();
  bool longer = false;
  if (!IsPlainFile(file) || !ReadBytes(file, text, kMostTagsBytes, &longer)) {
    why = shown + " cannot be read";
    return false;
  }
  if (longer) {
    why = shown + " is too long, " + OverLimit(kGameTextLimit, kMostGameBytes, "bytes");
    return false;
  }
  if (!ReadTagsFile(text, tags, why)) {
    why = shown + " is damaged (" + why + ")";
    return false;
  }
  return true;
}

namespace {

// The host's files for the game replacement, in dir: every part of a name
// found ignoring case, as the program finds it; never through a link.
class HostGameFiles final : public GameFileSystem {
 public:
  HostGameFiles(fs::path dir, FileWriter write) : dir_(std::move(dir)), write_(std::move(write)) {}

  // What the first failure was, in words, with the file it met.
  const std::string& Failure() const { return failure_; }

  Kind KindOf(const std::string& name) override {
    std::error_code ec;
    switch (fs::symlink_status(Path(name), ec).type()) {
      case fs::file_type::not_found:
      case fs::file_type::none: return Kind::None;
      case fs::file_type::regular: return Kind::File;
      case fs::file_type::directory: return Kind::Directory;
      default: return Kind::Other;
    }
  }
  bool WriteNew(const std::string& name, std::string_view bytes, int) override {
    const fs::path path = Path(name);
    errno = 0;
    if (write_ ? write_(path, bytes) : WriteBytes(path, bytes)) return true;
    return Failed("cannot write " + Shown(name), errno);
  }
  bool Copy(const std::string& from, const std::string& to, int record_length) override {
    // A second name for the old file is copy enough: it is never written.
    if (::link(Path(from).c_str(), Path(to).c_str()) == 0) return true;
    std::string bytes;
    bool longer = false;
    if (!ReadBytes(Path(from), bytes, kMostCommentFolderFileBytes, &longer) || longer) {
      return Failed("cannot read " + Shown(from), errno);
    }
    return WriteNew(to, bytes, record_length);
  }
  bool MakeFolder(const std::string& name) override {
    if (::mkdir(Path(name).c_str(), 0755) == 0) return true;
    return Failed("cannot make the directory " + Shown(name), errno);
  }
  bool Rename(const std::string& from, const std::string& to, bool) override {
    if (std::rename(Path(from).c_str(), Path(to).c_str()) == 0) return true;
    return Failed("cannot put " + Shown(to) + " in place", errno);
  }
  bool RemoveAll(const std::string& name) override {
    std::error_code ec;
    fs::remove_all(Path(name), ec);
    return !ec;
  }
  std::vector<std::string> List(const std::string& folder) override {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? dir_ : Path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
      names.push_back(it->path().filename().string());
    }
    return names;
  }

 private:
  fs::path Path(const std::string& name) const {
    fs::path at = dir_;
    size_t from = 0;
    for (;;) {
      const size_t sep = name.find('\\', from);
      at = FindEntry(at, name.substr(from, sep == std::string::npos ? std::string::npos : sep - from));
      if (sep == std::string::npos) return at;
      from = sep + 1;
    }
  }
  static std::string Shown(const std::string& name) {
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    return shown;
  }
  bool Failed(const std::string& what, int error) {
    if (failure_.empty()) failure_ = error != 0 ? what + ": " + Cause(error) : what;
    return false;
  }
  fs::path dir_;
  FileWriter write_;
  std::string failure_;
};

}  // namespace

// Writes text as the file target: beside it first, flushed, then renamed
// over it, so a failure (a full disk) leaves the old file whole. Through a
// symbolic link the file it names is replaced; an existing file keeps its
// permissions.
bool WriteFileSafely(fs::path target, const std::string& shown, const std::string& text, std::string& why) {
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    const fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) {
    why = "cannot write " + shown + ": " + Cause(EISDIR);
    return false;
  }
  fs::path aside;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // Built by appending: g++ 12 sees a false overlap in "." + string.
    std::string leaf(1, '.');
    leaf.append(target.filename().string()).append(".new").append(std::to_string(attempt));
    aside = target.parent_path() / leaf;
    fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    why = "cannot write " + shown + ": " + Cause(errno);
    return false;
  }
  int error = 0;
  if (existed && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  for (size_t done = 0; error == 0 && done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) error = errno;
    if (put > 0) done += static_cast<size_t>(put);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(aside.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(aside.c_str());
    why = "cannot write " + shown + ": " + Cause(error) + (existed ? "; the old " + shown + " is kept" : "");
    return false;
  }
  return true;
}

std::vector<std::string> RecoverCutShortImports(const fs::path& dir) {
  HostGameFiles files(dir, {});
  std::vector<std::string> told;
  for (const std::string& base : GameReplacementsLeft(files.List(""))) {
    const bool whole = files.KindOf(GameReplacementNames(base).Mark) == GameFileSystem::Kind::File;
    if (RecoverGameReplacement(files, base)) {
      told.push_back(whole ? "the replacement of the game " + base + " was cut short; it is finished now"
                           : "the replacement of the game " + base +
                                 " was cut short before its new files were whole; they are removed, the "
                                 "game is as it was");
    }
  }
  return told;
}

namespace {

// The imported game's files as they are written; false and why when they
// would not load as the program reads them, start tags and all.
bool ImportedGameFiles(const std::string& base, const ImportedGame& game, bool had_dir, NewGameFiles& files,
                       std::string& why) {
  files = NewGameFiles{EncodeGam(game.Rec), EncodeHbd(game.Rec), false, {}};
  GameTags tags{game.Tags, game.Result, game.Nags};
  // The start as it was read, in six fields: a FEN tag without its clocks
  // is read with 0 and 1, and the program reads only six.
  for (PgnTag& tag : tags.Tags) {
    if (tag.Name == "FEN") tag.Value = StartFen(game.Rec);
  }
  StampKeys(tags, game.Rec);
  files.WithFolder = !game.Comments.empty() || HasAnything(tags) || had_dir;
  for (const auto& [key, text] : game.Comments) {
    files.FolderFiles.emplace_back(CommentLeaf(base, key.first, key.second), CommentTextToRows(text));
  }
  const std::string tags_text = HasAnything(tags) ? TagsFileText(tags) : "";
  if (!tags_text.empty()) files.FolderFiles.emplace_back(std::string(kTagsFileName), tags_text);
  auto check = std::make_unique<RecordState>();
  if (const std::string bad = DecodeGame(files.Gam, files.Hbd, *check, StartFenTag(tags_text));
      !bad.empty()) {
    why = "the game " + base + " would not load (" + bad + ")";
    return false;
  }
  return true;
}

}  // namespace

bool WriteSavedGame(const fs::path& dir, const std::string& base, const ImportedGame& game, bool force,
                    std::string& why, const FileWriter& write) {
  const fs::path gam_path = FindEntry(dir, base + ".GAM");
  const fs::path hbd_path = FindEntry(dir, base + ".HBD");
  const fs::path comment_dir = FindEntry(dir, base);
  std::error_code ec;
  // Writing or deleting through a link would reach files outside dir.
  for (const fs::path& p : {gam_path, hbd_path, comment_dir}) {
    if (IsLink(p)) {
      why = LinkRefusal(p);
      return false;
    }
  }
  for (const fs::path& p : {gam_path, hbd_path}) {
    if (fs::exists(p, ec) && !IsPlainFile(p)) {
      why = p.filename().string() + " exists and is no regular file, so it is not replaced";
      return false;
    }
  }
  if (fs::exists(comment_dir, ec) && !fs::is_directory(comment_dir, ec)) {
    why = comment_dir.filename().string() + " exists and is no directory, so the comments have no place";
    return false;
  }
  const bool had_dir = fs::exists(fs::symlink_status(comment_dir, ec));
  const std::vector<fs::path> old_comments = CommentFilesIn(comment_dir);
  const fs::path old_tags = had_dir ? FindEntry(comment_dir, kTagsFileName) : fs::path();
  const bool had_tags = had_dir && fs::exists(fs::symlink_status(old_tags, ec));
  if (!force) {
    for (const fs::path& p : {gam_path, hbd_path}) {
      if (fs::exists(fs::symlink_status(p, ec))) {
        why = p.filename().string() + " exists already (--force replaces it)";
        return false;
      }
    }
    if (!old_comments.empty() || had_tags) {
      why = "the comment directory " + comment_dir.filename().string() +
            " holds comments already (--force replaces them)";
      return false;
    }
  }

  NewGameFiles files;
  if (!ImportedGameFiles(base, game, had_dir, files, why)) return false;
  // What the old directory holds beside the old game's files stays, so a
  // name of the new game's files it takes blocks the import.
  if (had_dir) {
    for (const auto& entry : fs::directory_iterator(comment_dir, ec)) {
      const fs::path& p = entry.path();
      if (IsPlainFile(p)) continue;
      for (const auto& [leaf, bytes] : files.FolderFiles) {
        if (Upper(leaf) == Upper(p.filename().string())) {
          why = base + "/" + p.filename().string() + " is in the way of the new game's file of that name";
          return false;
        }
      }
    }
  }
  HostGameFiles host(dir, write);
  std::string blocker;
  switch (ReplaceGame(host, base, files, &blocker)) {
    case ReplaceOutcome::Done: return true;
    case ReplaceOutcome::Refused:
      why = blocker + " is in the way of the game's files; move it away first";
      return false;
    case ReplaceOutcome::Failed: break;
  }
  why = host.Failure().empty() ? "cannot write the game " + base : host.Failure();
  return false;
}

PgnGame SavedGameAsPgn(const std::filesystem::path& dir, const std::string& base, const RecordState& rec,
                       const CommentMap& comments, bool line_marks, std::ostream& err) {
  GameTags tags;
  std::string why;
  const bool has_tags = ReadGameTags(dir, base, tags, why);
  if (has_tags) KeepWhatStillHolds(tags, rec);
  if (!has_tags && !why.empty()) {
    err << "gambitry-pgn: warning: " << why << "; the tags, result and annotation symbols are left out\n";
  }
  ExportChoices choices;
  choices.LineMarks = line_marks;
  choices.Nags = [&](int line, int node_num) {
    const auto it = tags.Nags.find({line, node_num});
    return it == tags.Nags.end() ? std::vector<int>() : it->second;
  };
  choices.Evals = [&](int line, int node_num) {
    const auto it = tags.Evals.find({line, node_num});
    return it == tags.Evals.end() ? std::string() : it->second.Eval;
  };
  PgnGame game = RecordToPgn(
      rec,
      [&](int line, int node_num) {
        const auto it = comments.find({line, node_num});
        return it == comments.end() ? std::string() : it->second;
      },
      choices);
  if (has_tags) {
    game.Result = tags.Result;
    game.Tags = ExportTags(tags.Tags, tags.Result);
    PutStartTags(game.Tags, rec);  // the record's start, whatever the file kept
  }
  return game;
}

}  // namespace gambitry::pgn
