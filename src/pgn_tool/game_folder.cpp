// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_tool/game_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "files/comments.h"
#include "files/game_files.h"
#include "files/game_replacement.h"
#include "host_files/host_files.h"
#include "pgn/comment_text.h"
#include "pgn/pgn_limits.h"
#include "pgn/pgn_reader.h"
#include "pgn/record_export.h"
#include "record/game_record.h"
#include "text/text.h"

namespace gambitry::pgn {
namespace fs = std::filesystem;
namespace {

// Gives the value of the first FEN tag in the list. "" stands for a game without one, and
// ReadSavedGame takes that as its cue to work the start out from the .GAM and .HBD pair.
std::string StartFenOf(const std::vector<PgnTag>& tags) {
  for (const PgnTag& tag : tags) {
    if (tag.Name == "FEN") return tag.Value;
  }
  return "";
}

// The limits import keeps to: a comment file's rows, the tags file as a game's text.
constexpr size_t kMostCommentBytes = kMostCommentChars;
constexpr size_t kMostTagsBytes = kMostGameBytes;

// The game's files never lead out of their directory: a name that is a
// symbolic link is refused, as the program refuses it.
std::string LinkRefusal(const fs::path& path) {
  return path.filename().string() + " is a symbolic link; a game's files must be in the directory itself";
}

// Reads a regular file, never through a final symbolic link and never
// waiting on a pipe or a device; at most limit bytes, and longer tells
// whether it held more. errno tells why it could not.
bool ReadBytes(const fs::path& path, std::string& bytes, size_t limit, bool* longer = nullptr) {
  const int err = host::ReadRegular(path, true, bytes, limit, longer);
  // What is no regular file has no cause to tell.
  errno = err == ENXIO || err == EISDIR ? 0 : err;
  // Callers add Cause(errno) only when errno is not 0. A directory or a pipe therefore gives false
  // with errno 0, and the message ends after the file's name.
  return err == 0;
}

// Lists the comment files of one game, in whatever order the directory yields them. Every path
// returned has a name that ParseCommentName accepts, and ReadSavedGame relies on this when it
// parses the names again.
std::vector<fs::path> CommentFilesIn(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  // fs::is_directory follows links, so the link test has to stand beside it: a linked directory
  // gives an empty list, just as a missing one does.
  if (host::IsLink(dir) || !fs::is_directory(dir, ec)) return found;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    // Only the files themselves: a link in there is none of the game's.
    if (entry.symlink_status(ec).type() == fs::file_type::regular &&
        ParseCommentName(entry.path().filename().string())) {
      found.push_back(entry.path());
    }
  }
  return found;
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
  // The base may still end in the dot of the typed name, so one dot is dropped. What is left must
  // not be empty, because it is the directory's name and, with .GAM and .HBD added, the names of
  // both files.
  std::string base = GameBase(name);
  if (!base.empty() && base.back() == '.') base.pop_back();
  if (base.empty()) {
    why = "\"" + shown + "\" is no game name: it has no base before the \".\"";
    return "";
  }
  return base;
}

// The result is a path even when nothing matched, so callers still have to test whether it exists.
// For a new file this is what is wanted: it gets the spelling asked for.
fs::path FindEntry(const fs::path& dir, std::string_view name) {
  const std::string found = host::MatchEntry(dir, name);
  return dir / (found.empty() ? std::string(name) : found);
}

// Works from the cheap checks to the costly ones: links, kind of file, length, start position,
// decoding, comments. rec and comments stay untouched until both game files have decoded. A
// comment file that fails after that gives false with rec already replaced, so the results count
// only when this returns true.
bool ReadSavedGame(const fs::path& dir, const std::string& base, RecordState& rec, CommentMap& comments,
                   std::string& why, std::string* notice) {
  std::string gam;
  std::string hbd;
  const fs::path gam_path = FindEntry(dir, base + ".GAM");
  const fs::path hbd_path = FindEntry(dir, base + ".HBD");
  std::error_code ec;
  // The comment directory is tested along with the two files. This comes before the fs::exists
  // test below, which follows links and would call a link to nothing a missing file.
  for (const fs::path& p : {gam_path, hbd_path, FindEntry(dir, base)}) {
    if (host::IsLink(p)) {
      why = LinkRefusal(p);
      return false;
    }
  }
  for (const fs::path& p : {gam_path, hbd_path}) {
    if (!fs::exists(p, ec)) {
      why = "there is no saved game " + base + ": " + p.filename().string() + " is missing";
      return false;
    }
    if (!host::IsPlainFile(p)) {
      why = p.filename().string() + " is no regular file, so it holds no saved game";
      return false;
    }
  }
  bool gam_longer = false;
  bool hbd_longer = false;
  // The tuples carry pointers to the buffers and flags, so one loop fills both sets. An overlong
  // file is not an error here; the flags are judged once both files have been read.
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
  // A TAGS.PGN that cannot be read counts here as one without a FEN tag, and tags_why is not
  // passed on. SavedGameAsPgn reads the file again and gives the warning.
  std::string start_fen = ReadGameTags(dir, base, tags, tags_why) ? StartFenOf(tags.Tags) : "";
  // Without them, where the caller can say so, the pair's own start.
  if (start_fen.empty() && notice != nullptr) {
    // Only a caller that passes notice gets this fallback. For the others start_fen stays empty,
    // and DecodeGame judges the pair without a start position.
    start_fen = StartFenOfPair(gam, hbd);
    if (!start_fen.empty())
      *notice = base +
                " has no FEN tag: its start is line 0's start board, with the castling rights read "
                "off the board and the clocks 0 and 1";
  }
  // Decoding goes into a scratch record, so damaged files leave the caller's rec as it was.
  auto scratch = std::make_unique<RecordState>();
  if (const std::string bad = DecodeGame(gam, hbd, *scratch, start_fen); !bad.empty()) {
    why = "the files of the game " + base + " are damaged: " + bad;
    return false;
  }
  rec = *scratch;
  comments.clear();
  for (const fs::path& file : CommentFilesIn(FindEntry(dir, base))) {
    // The optional can be dereferenced without a test because CommentFilesIn kept only names that
    // parse.
    const CommentPosition position = *ParseCommentName(file.filename().string());
    std::string rows;
    // Rows past those the editor keeps are no part of the comment.
    errno = 0;
    if (!ReadBytes(file, rows, kMostCommentBytes)) {
      why = "the comment file " + base + "/" + file.filename().string() + " cannot be read" +
            (errno != 0 ? ": " + Cause(errno) : std::string());
      return false;
    }
    std::string text = CommentRowsToText(rows);
    // A comment without text gets no entry. SavedGameAsPgn treats a missing key as an empty
    // comment, so the two cases come out the same.
    if (!text.empty()) comments[position] = std::move(text);
  }
  return true;
}

bool ReadGameTags(const fs::path& dir, const std::string& base, GameTags& tags, std::string& why) {
  // why must start out empty: false with an empty why means the game has no tags file, while false
  // with words in it means the file is there but unusable. SavedGameAsPgn warns only in the second
  // case.
  why.clear();
  const fs::path comment_dir = FindEntry(dir, base);
  std::error_code ec;
  // A linked comment directory holds none of this game's files.
  if (host::IsLink(comment_dir) || !fs::is_directory(comment_dir, ec)) return false;
  const fs::path file = FindEntry(comment_dir, kTagsFileName);
  // symlink_status looks at the entry itself, so a link that leads nowhere still counts as present
  // and is refused with a reason below, instead of passing for a game without tags.
  if (!fs::exists(fs::symlink_status(file, ec))) return false;
  if (host::IsLink(file)) {
    why = LinkRefusal(file);
    return false;
  }
  std::string text;
  const std::string shown = base + "/" + file.filename().string();
  bool longer = false;
  if (!host::IsPlainFile(file) || !ReadBytes(file, text, kMostTagsBytes, &longer)) {
    why = shown + " cannot be read";
    return false;
  }
  // A comment file is simply read up to its limit, but a tags file over its limit is refused
  // whole, so a text cut off in the middle never reaches ReadTagsFile.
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
  // An empty write selects host::WriteNew; RecoverCutShortImports passes none. Names given to the
  // methods are relative to dir and separate their parts with a backslash.
  HostGameFiles(fs::path dir, FileWriter write) : dir_(std::move(dir)), write_(std::move(write)) {}

  // What the first failure was, in words, with the file it met.
  const std::string& Failure() const { return failure_; }

  // The status is that of the entry itself, not of what it points to. A symbolic link, a pipe or a
  // device is therefore Other, and can be mistaken neither for a game's file nor for its
  // directory.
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
  // The record length is not used on the host. A given writer returns only true or false, so errno
  // is cleared before the call and read after it for the cause; host::WriteNew returns its error
  // number directly.
  bool WriteNew(const std::string& name, std::string_view bytes, int) override {
    const fs::path path = Path(name);
    errno = 0;
    if (write_) return write_(path, bytes) || Failed("cannot write " + Shown(name), errno);
    const int err = host::WriteNew(path, bytes);
    return err == 0 || Failed("cannot write " + Shown(name), err);
  }
  bool Copy(const std::string& from, const std::string& to, int record_length) override {
    // A second name for the old file is copy enough: it is never written.
    if (::link(Path(from).c_str(), Path(to).c_str()) == 0) return true;
    std::string bytes;
    bool longer = false;
    // Reached when no hard link could be made, for example on a file system without them. A file
    // over the limit fails the copy instead of being copied in part, and the message then has no
    // cause because errno is 0.
    if (!ReadBytes(Path(from), bytes, kMostCommentFolderFileBytes, &longer) || longer) {
      return Failed("cannot read " + Shown(from), errno);
    }
    return WriteNew(to, bytes, record_length);
  }
  bool MakeFolder(const std::string& name) override {
    const int err = host::MakeFolder(Path(name));
    return err == 0 || Failed("cannot make the directory " + Shown(name), err);
  }
  bool Rename(const std::string& from, const std::string& to, bool) override {
    const int err = host::RenameDurably(Path(from), Path(to));
    return err == 0 || Failed("cannot put " + Shown(to) + " in place", err);
  }
  // A failure here is returned but not kept in failure_, so it adds no words for the user. A name
  // that does not exist is no failure, as fs::remove_all then has nothing to do.
  bool RemoveAll(const std::string& name) override {
    std::error_code ec;
    fs::remove_all(Path(name), ec);
    return !ec;
  }
  std::vector<std::string> List(const std::string& folder) override {
    std::vector<std::string> names;
    std::error_code ec;
    // An empty folder name means dir_ itself. Stepping with increment(ec) makes a read error end
    // the loop instead of throwing, and the names found so far are returned.
    for (fs::directory_iterator it(folder.empty() ? dir_ : Path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
      names.push_back(it->path().filename().string());
    }
    return names;
  }

 private:
  // Resolves a name part by part, each ignoring case within the directory found before it. With a
  // directory game1 on the disk, "GAME1\TAGS.PGN" first gives dir/game1 and then the entry in
  // there that matches TAGS.PGN. A part without a match keeps its spelling, which is how paths for
  // new files come about.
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
  // Returns false so that callers can write "ok || Failed(...)". Only the first failure is kept,
  // since a later one may just follow from it and would hide the real cause.
  bool Failed(const std::string& what, int error) {
    if (failure_.empty()) failure_ = error != 0 ? what + ": " + Cause(error) : what;
    return false;
  }
  fs::path dir_;
  FileWriter write_;
  std::string failure_;
};

}  // namespace

// The host's one safe replacement, in the tool's words.
bool WriteFileSafely(fs::path target, const std::string& shown, const std::string& text, std::string& why) {
  const host::Replacement done = host::ReplaceFile(std::move(target), text);
  if (done.Error == 0) return true;
  why = "cannot write " + shown + ": " + Cause(done.Error) +
        (done.OldKept ? "; the old " + shown + " is kept" : "");
  return false;
}

std::vector<std::string> RecoverCutShortImports(const fs::path& dir) {
  HostGameFiles files(dir, {});
  std::vector<std::string> told;
  for (const std::string& base : GameReplacementsLeft(files.List(""))) {
    // The mark is looked up before the recovery runs, while the leftovers are still as they were
    // found. It decides which of the two sentences is told.
    const bool whole = files.KindOf(GameReplacementNames(base).Mark) == GameFileSystem::Kind::File;
    // A base whose recovery returns false gets no line in the result.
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
  // The folder is asked for when there is something to put in it, and also when the old game had
  // one, even if the new game brings neither comments nor tags.
  files.WithFolder = !game.Comments.empty() || HasAnything(tags) || had_dir;
  for (const auto& [key, text] : game.Comments) {
    files.FolderFiles.emplace_back(CommentLeafName(key.first, key.second), CommentTextToRows(text));
  }
  const std::string tags_text = HasAnything(tags) ? TagsFileText(tags) : "";
  if (!tags_text.empty()) files.FolderFiles.emplace_back(std::string(kTagsFileName), tags_text);
  auto check = std::make_unique<RecordState>();
  // The encoded bytes are decoded again, with the start taken from the tags text just built, as a
  // later load would do it. The decoded record is thrown away; only the verdict counts.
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
    if (host::IsLink(p)) {
      why = LinkRefusal(p);
      return false;
    }
  }
  for (const fs::path& p : {gam_path, hbd_path}) {
    if (fs::exists(p, ec) && !host::IsPlainFile(p)) {
      why = p.filename().string() + " exists and is no regular file, so it is not replaced";
      return false;
    }
  }
  if (fs::exists(comment_dir, ec) && !fs::is_directory(comment_dir, ec)) {
    why = comment_dir.filename().string() + " exists and is no directory, so the comments have no place";
    return false;
  }
  // Links and entries that are no directory were refused above, so whatever exists here is a real
  // directory.
  const bool had_dir = fs::exists(fs::symlink_status(comment_dir, ec));
  const std::vector<fs::path> old_comments = CommentFilesIn(comment_dir);
  const fs::path old_tags = had_dir ? FindEntry(comment_dir, kTagsFileName) : fs::path();
  const bool had_tags = had_dir && fs::exists(fs::symlink_status(old_tags, ec));
  // Without force, either game file, a single comment file or a TAGS.PGN is enough to stop the
  // import. Other files in the comment directory do not count.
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
  // Encoding and the trial decoding come before ReplaceGame, so a game that would not load is
  // turned down with the disk untouched.
  if (!ImportedGameFiles(base, game, had_dir, files, why)) return false;
  // What the old directory holds beside the old game's files stays, so a
  // name of the new game's files it takes blocks the import.
  if (had_dir) {
    for (const auto& entry : fs::directory_iterator(comment_dir, ec)) {
      const fs::path& p = entry.path();
      if (host::IsPlainFile(p)) continue;
      for (const auto& [leaf, bytes] : files.FolderFiles) {
        // Names are compared ignoring case because lookups work that way: a subdirectory called
        // tags.pgn would be found in place of the new TAGS.PGN.
        if (UpperCase(leaf) == UpperCase(p.filename().string())) {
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
  // Not every failure leaves words behind, RemoveAll's for one, so a general sentence stands in
  // when Failure() is empty.
  why = host.Failure().empty() ? "cannot write the game " + base : host.Failure();
  return false;
}

PgnGame SavedGameAsPgn(const std::filesystem::path& dir, const std::string& base, const RecordState& rec,
                       const CommentMap& comments, bool line_marks, std::ostream& err) {
  GameTags tags;
  std::string why;
  const bool has_tags = ReadGameTags(dir, base, tags, why);
  // Runs before the callbacks below are used, so the export sees the tags, symbols and evaluations
  // as they stand after the comparison with rec.
  if (has_tags) KeepWhatStillHolds(tags, rec);
  if (!has_tags && !why.empty()) {
    err << "gambitry-pgn: warning: " << why << "; the tags, result and annotation symbols are left out\n";
  }
  ExportChoices choices;
  choices.LineMarks = line_marks;
  // The callbacks hold references to the local tags and to comments, so they may be called only
  // while this function runs, as RecordToPgn does below.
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
    // This replaces the tags that RecordToPgn made, so PutStartTags has to come after it, or the
    // start tags would be lost. Without a tags file, RecordToPgn's own tags and result stand.
    game.Tags = ExportTags(tags.Tags, tags.Result);
    PutStartTags(game.Tags, rec);  // the record's start, whatever the file kept
  }
  return game;
}

}  // namespace gambitry::pgn
