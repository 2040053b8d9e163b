// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_tool/game_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include "files/comments.h"
#include "files/game_files.h"
#include "pgn/comment_text.h"
#include "pgn/pgn_reader.h"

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

// A comment file holds at most this many rows the editor shows and keeps.
constexpr size_t kMostCommentBytes = size_t{kMostCommentRows} * kCommentRowWidth;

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
                   std::string& why) {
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
  if (!ReadBytes(gam_path, gam, kGamBytes, &gam_longer) ||
      !ReadBytes(hbd_path, hbd, kHbdMostBytes, &hbd_longer)) {
    why = "the files of the game " + base + " cannot be read";
    return false;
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
  const std::string start_fen = ReadGameTags(dir, base, tags, tags_why) ? StartFenOf(tags.Tags) : "";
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
    if (!ReadBytes(file, rows, kMostCommentBytes)) {
      why = "the comment file " + base + "/" + file.filename().string() + " cannot be read";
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
  if (!IsPlainFile(file) || !ReadBytes(file, text, kMostTagsBytes, &longer) || longer) {
    why = shown + " cannot be read";
    return false;
  }
  if (!ReadTagsFile(text, tags, why)) {
    why = shown + " is damaged (" + why + ")";
    return false;
  }
  return true;
}

namespace {

// The renames that put the new game in place, in order, each with what
// undoes it.
class Swap {
 public:
  ~Swap() {
    if (committed_) return;
    std::error_code ec;
    for (size_t i = done_.size(); i-- > 0;) fs::rename(done_[i].second, done_[i].first, ec);
  }
  bool Move(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      why = "cannot put " + to.filename().string() + " in place: " + ec.message();
      return false;
    }
    done_.emplace_back(from, to);
    return true;
  }
  void Commit() { committed_ = true; }

 private:
  std::vector<std::pair<fs::path, fs::path>> done_;
  bool committed_ = false;
};

// Removes what it was given when it goes, unless released.
class Scratch {
 public:
  ~Scratch() {
    std::error_code ec;
    for (const fs::path& p : paths_) fs::remove_all(p, ec);
  }
  void Add(const fs::path& p) { paths_.push_back(p); }

 private:
  std::vector<fs::path> paths_;
};

}  // namespace

namespace {

// The entries a saved game takes in dir, and what of them is there now.
struct SaveTargets {
  fs::path gam, hbd, comment_dir;
  bool had_dir = false;
  std::vector<fs::path> old_comments;
  fs::path old_tags;
  bool had_tags = false;
};

// The names beside them: the new files before they go in place, the old
// ones set aside until the new ones are in. No game name can take them
// (they start with a dot).
struct AsideNames {
  AsideNames(const fs::path& dir, const std::string& base)
      : gam_new(dir / ("." + base + ".GAM.new")),
        hbd_new(dir / ("." + base + ".HBD.new")),
        dir_new(dir / ("." + base + ".new")),
        gam_old(dir / ("." + base + ".GAM.old")),
        hbd_old(dir / ("." + base + ".HBD.old")),
        dir_old(dir / ("." + base + ".old")) {}
  fs::path gam_new, hbd_new, dir_new, gam_old, hbd_old, dir_old;
};

SaveTargets FindTargets(const fs::path& dir, const std::string& base) {
  SaveTargets t;
  t.gam = FindEntry(dir, base + ".GAM");
  t.hbd = FindEntry(dir, base + ".HBD");
  t.comment_dir = FindEntry(dir, base);
  return t;
}

// What of an earlier game is there; read only once no link leads away.
void SurveyOldGame(SaveTargets& t) {
  std::error_code ec;
  t.had_dir = fs::exists(fs::symlink_status(t.comment_dir, ec));
  t.old_comments = CommentFilesIn(t.comment_dir);
  t.old_tags = t.had_dir ? FindEntry(t.comment_dir, kTagsFileName) : fs::path();
  t.had_tags = t.had_dir && fs::exists(fs::symlink_status(t.old_tags, ec));
}

// Whether the game's places can take it: no link (writing or deleting
// through one would reach files outside dir), nothing of another kind under
// their names.
bool PlacesFit(const SaveTargets& t, std::string& why) {
  std::error_code ec;
  for (const fs::path& p : {t.gam, t.hbd, t.comment_dir}) {
    if (IsLink(p)) {
      why = LinkRefusal(p);
      return false;
    }
  }
  for (const fs::path& p : {t.gam, t.hbd}) {
    if (fs::exists(p, ec) && !IsPlainFile(p)) {
      why = p.filename().string() + " exists and is no regular file, so it is not replaced";
      return false;
    }
  }
  if (fs::exists(t.comment_dir, ec) && !fs::is_directory(t.comment_dir, ec)) {
    why = t.comment_dir.filename().string() + " exists and is no directory, so the comments have no place";
    return false;
  }
  return true;
}

// Without force, nothing of an earlier game may be there.
bool NothingToReplace(const SaveTargets& t, bool force, std::string& why) {
  if (force) return true;
  std::error_code ec;
  for (const fs::path& p : {t.gam, t.hbd}) {
    if (fs::exists(fs::symlink_status(p, ec))) {
      why = p.filename().string() + " exists already (--force replaces it)";
      return false;
    }
  }
  if (!t.old_comments.empty() || t.had_tags) {
    why = "the comment directory " + t.comment_dir.filename().string() +
          " holds comments already (--force replaces them)";
    return false;
  }
  return true;
}

// Old files set aside by an import that was cut short are the only copy
// of that game: never removed here.
bool NoImportCutShort(const AsideNames& aside, const std::string& base, std::string& why) {
  std::error_code ec;
  for (const fs::path& p : {aside.gam_old, aside.hbd_old, aside.dir_old}) {
    if (fs::exists(fs::symlink_status(p, ec))) {
      why = "an earlier import of " + base + " was cut short: " + p.filename().string() +
            " holds the old game's files; put them back or remove them first";
      return false;
    }
  }
  return true;
}

bool WriteNewGameFiles(const AsideNames& aside, const ImportedGame& game, const FileWriter& writer,
                       std::string& why) {
  for (const auto& [path, bytes] :
       {std::pair{aside.gam_new, EncodeGam(game.Rec)}, std::pair{aside.hbd_new, EncodeHbd(game.Rec)}}) {
    if (!writer(path, bytes)) {
      why = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

// What the old directory holds beside the old game's files stays.
bool CopyOthersFromOldDir(const SaveTargets& t, const fs::path& dir_new, std::string& why) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(t.comment_dir, ec)) {
    const fs::path& p = entry.path();
    if (std::find(t.old_comments.begin(), t.old_comments.end(), p) != t.old_comments.end()) continue;
    if (t.had_tags && p == t.old_tags) continue;
    fs::copy(p, dir_new / p.filename(), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      why = "cannot keep " + p.string() + " in the new comment directory: " + ec.message();
      return false;
    }
  }
  if (ec) {
    why = "cannot read the directory " + t.comment_dir.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// The new comment directory: what the old one held beside the old game's
// files, the game's comment files and its TAGS.PGN.
bool WriteNewCommentDir(const SaveTargets& t, const AsideNames& aside, const std::string& base,
                        const ImportedGame& game, const GameTags& tags, const FileWriter& writer,
                        std::string& why) {
  std::error_code ec;
  if (!fs::create_directory(aside.dir_new, ec)) {
    why = "cannot make the directory " + aside.dir_new.string();
    return false;
  }
  if (t.had_dir && !CopyOthersFromOldDir(t, aside.dir_new, why)) return false;
  for (const auto& [key, text] : game.Comments) {
    const fs::path file = aside.dir_new / CommentLeaf(base, key.first, key.second);
    if (fs::exists(fs::symlink_status(file, ec)) || !writer(file, CommentTextToRows(text))) {
      why = "cannot write " + file.string();
      return false;
    }
  }
  if (HasAnything(tags)) {
    const fs::path file = aside.dir_new / std::string(kTagsFileName);
    if (fs::exists(fs::symlink_status(file, ec)) || !writer(file, TagsFileText(tags))) {
      why = "cannot write " + file.string();
      return false;
    }
  }
  return true;
}

// The old files aside, the new ones in; undone in reverse on a failure.
bool SwapIn(const SaveTargets& t, const AsideNames& aside, bool new_dir, std::string& why) {
  std::error_code ec;
  Swap swap;
  if (fs::exists(fs::symlink_status(t.gam, ec)) && !swap.Move(t.gam, aside.gam_old, why)) return false;
  if (!swap.Move(aside.gam_new, t.gam, why)) return false;
  if (fs::exists(fs::symlink_status(t.hbd, ec)) && !swap.Move(t.hbd, aside.hbd_old, why)) return false;
  if (!swap.Move(aside.hbd_new, t.hbd, why)) return false;
  if (t.had_dir && !swap.Move(t.comment_dir, aside.dir_old, why)) return false;
  if (new_dir && !swap.Move(aside.dir_new, t.comment_dir, why)) return false;
  swap.Commit();
  for (const fs::path& p : {aside.gam_old, aside.hbd_old, aside.dir_old}) fs::remove_all(p, ec);
  return true;
}

}  // namespace

bool WriteSavedGame(const fs::path& dir, const std::string& base, const ImportedGame& game, bool force,
                    std::string& why, const FileWriter& write) {
  const FileWriter writer = write ? write : FileWriter(WriteBytes);
  SaveTargets targets = FindTargets(dir, base);
  if (!PlacesFit(targets, why)) return false;
  SurveyOldGame(targets);
  if (!NothingToReplace(targets, force, why)) return false;
  const AsideNames aside(dir, base);
  if (!NoImportCutShort(aside, base, why)) return false;

  std::error_code ec;
  for (const fs::path& p : {aside.gam_new, aside.hbd_new, aside.dir_new}) fs::remove_all(p, ec);
  Scratch scratch;
  for (const fs::path& p : {aside.gam_new, aside.hbd_new, aside.dir_new}) scratch.Add(p);
  if (!WriteNewGameFiles(aside, game, writer, why)) return false;
  GameTags tags{game.Tags, game.Result, game.Nags};
  StampKeys(tags, game.Rec);
  const bool new_dir = !game.Comments.empty() || HasAnything(tags) || targets.had_dir;
  if (new_dir && !WriteNewCommentDir(targets, aside, base, game, tags, writer, why)) return false;
  return SwapIn(targets, aside, new_dir, why);
}

}  // namespace gambitry::pgn
