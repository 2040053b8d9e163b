// SPDX-License-Identifier: GPL-3.0-or-later
// The comment editor: the panel columns 62 to 80 become a scrolling window
// over the rows of the position's comment file; every row typed into is
// written at once.
#include "shell/comment_editor.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "display/panel_area.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "files/game_replacement.h"
#include "platform/platform.h"
#include "shell/file_dialogs.h"
#include "shell/message_box.h"
#include "text/text.h"

namespace gambitry {
namespace {

constexpr int kRowWidth = kCommentRowWidth;
constexpr int kExtension = 100;  // rows that may be typed beyond the file

// KeepCursor: 0 stores the text cursor's row and column, any other value
// puts the cursor back there.
void KeepCursor(State& s, int16_t restore) {
  if (restore == 0) {
    s.Run.KeptRow = s.P.CursorRow();
    s.Run.KeptColumn = s.P.CursorColumn();
  } else {
    s.P.Locate(s.Run.KeptRow, s.Run.KeptColumn);
  }
}

void ScrollPanel(State& s, bool up, int rows) {
  s.P.ScrollText(1, kPanelColumn, 24, 80, rows, up, 7);
}

// Asks until a name is given that can name the comment directory.
void AskForGameName(State& s) {
  for (;;) {
    static constexpr const char* kLines[] = {"There is no      ", "current game name", "Please set one   ",
                                             "now. "};
    for (int row = 1; row <= 4; ++row) {
      s.P.Locate(row, kPanelColumn, 1);
      s.P.Print(kLines[row - 1]);
    }
    s.P.PrintAt(5, kPanelColumn, Blanks(17));
    s.P.Locate(4, 67, 1);
    const std::string typed = Trim(s.P.ReadTypedLine("", 80));
    if (CheckGameName(typed) && !typed.empty()) {
      s.GameName = typed;
      return;
    }
    s.P.PrintAt(5, kPanelColumn, "bad name");
    s.P.WaitSeconds(3);
    s.P.PrintAt(5, kPanelColumn, Blanks(kPanelWidth));
  }
}

class CommentEditor {
 public:
  // handle 0: the file cannot be written; the editor shows and takes text
  // as ever, keeping it on screen until Ctrl-Q. file_rows: the whole rows
  // the file holds.
  // memory: the rows go there instead, as the file would hold them, and
  // with each key into the game's folder as the leaf memory_leaf.
  CommentEditor(State& s, int handle, std::vector<std::string> items, int n, long file_rows,
                std::string* memory = nullptr, std::string memory_leaf = "")
      : s_(s),
        handle_(handle),
        items_(std::move(items)),
        n_(n),
        file_rows_(file_rows),
        writing_(handle != 0),
        memory_(memory),
        memory_leaf_(std::move(memory_leaf)) {}

  // Whether a row was typed into.
  bool Stored() const { return stored_; }

  void Run() {
    ScrollPanel(s_, true, 24);
    for (int row = 1; row <= 24; ++row) PrintItem(row, row);
    bottom_ = 24;
    s_.P.Locate(1, kPanelColumn, 1);
    for (;;) {
      const std::string key = s_.P.WaitKey();
      if (key == "\x11") return;  // Ctrl-Q
      Navigate(key);
      if (key.size() == 1) Type(key[0]);
    }
  }

 private:
  int Limit() const { return n_ + kExtension; }

  void PrintItem(int row, int item) { s_.P.PrintAt(row, kPanelColumn, items_[static_cast<size_t>(item)]); }

  void Navigate(const std::string& key) {
    const int row = s_.P.CursorRow();
    if (key == "\x04") {  // Ctrl-D: the window one row down the comment
      // It stops at the last row that can be kept.
      if (bottom_ >= Limit()) return;
      KeepCursor(s_, 0);
      ScrollPanel(s_, true, 1);
      ++bottom_;
      PrintItem(24, bottom_);
      KeepCursor(s_, 1);
    } else if (key == "\x15") {  // Ctrl-U: one row back up
      if (bottom_ <= 24) return;
      --bottom_;
      KeepCursor(s_, 0);
      ScrollPanel(s_, false, 1);
      PrintItem(1, bottom_ - 23);
      KeepCursor(s_, 1);
    } else if (key == kKeyUp) {
      if (row > 1) {
        s_.P.Locate(row - 1, kPanelColumn);
        KeepCursor(s_, 0);
      }
    } else if (key == kKeyDown) {
      if (row < 24) {
        s_.P.Locate(row + 1, kPanelColumn);
        KeepCursor(s_, 0);
      }
    }
  }

  void Type(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code <= 126) {
      if (s_.P.CursorColumn() < 78) {
        s_.P.Print(std::string(1, c));
        StoreRow(s_.P.CursorRow());
        return;
      }
      // The row is full: on to the next one, scrolling on the last.
      int row = s_.P.CursorRow();
      if (row == 24) {
        if (bottom_ >= Limit()) {
          s_.P.Beep();  // no row left to keep it in
          return;
        }
        ++bottom_;
        ScrollPanel(s_, true, 1);
      } else {
        ++row;
      }
      s_.P.PrintAt(row, kPanelColumn, std::string(1, c));
      KeepCursor(s_, 0);
      // The row is written now, as any other typed into: the file holds
      // what the screen shows.
      StoreRow(row);
    } else if (code == 8) {
      const int row = s_.P.CursorRow();
      const int column = s_.P.CursorColumn();
      if (column > kPanelColumn) {
        s_.P.PrintAt(row, column - 1, " ");
        s_.P.Locate(row, column - 1);
        KeepCursor(s_, 0);
        StoreRow(row);
      }
    }
  }

  // The row as shown becomes item K and record K of the file.
  void StoreRow(int row) {
    const int k = row + bottom_ - 24;
    if (k < 1 || k > Limit()) return;
    std::string text(kRowWidth, ' ');
    for (int i = 0; i < kRowWidth; ++i)
      text[static_cast<size_t>(i)] = static_cast<char>(s_.P.CharAt(row, kPanelColumn + i));
    items_[static_cast<size_t>(k)] = text;
    stored_ = true;
    if (memory_ != nullptr) {
      // The same rows the file would take, up to this one.
      for (long j = file_rows_ + 1; j <= k; ++j) *memory_ += items_[static_cast<size_t>(j)];
      file_rows_ = std::max(file_rows_, static_cast<long>(k));
      memory_->replace(static_cast<size_t>(k - 1) * kRowWidth, kRowWidth, text);
      // The game's at once, as a row written to disk is: a keep while the
      // editor is still open (a signal, a lost display) takes it along.
      if (!memory_leaf_.empty()) {
        s_.Folder.Own[memory_leaf_] = *memory_;
        s_.Folder.Changed = true;
      }
      return;
    }
    if (!writing_) return;
    // Rows between the file's end and this one are written as they are
    // shown, so the file never holds rows of zero bytes.
    for (long j = file_rows_ + 1; j < k; ++j) {
      if (!WriteRecord(j)) return;
      file_rows_ = j;
    }
    if (WriteRecord(k)) file_rows_ = std::max(file_rows_, static_cast<long>(k));
  }

  bool WriteRecord(long k) {
    const std::string& text = items_[static_cast<size_t>(k)];
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (s_.P.Checked([&] { return s_.P.files().WriteRecord(handle_, k, bytes); })) return true;
    // Said once: what is typed from here on stays on screen only.
    writing_ = false;
    KeepCursor(s_, 0);
    ShowMessage(s_, kCommentNotWritten);
    KeepCursor(s_, 1);
    return false;
  }

  State& s_;
  int handle_;
  std::vector<std::string> items_;  // 1..n the file's rows, n+1..n+100 blank
  int n_;
  long file_rows_;  // the whole rows the file holds
  bool writing_;    // false once a write failed, or without a file
  std::string* memory_;
  std::string memory_leaf_;
  bool stored_ = false;
  int bottom_ = 24;  // the item on screen row 24
};

// Items 1..n from a comment file of length bytes, read row by row; read_row
// fills a row and tells whether it reached past the end. False when a read
// failed (that row then shows as filler).
std::vector<std::string> ReadItems(long length, int& n,
                                   const std::function<bool(int k, std::span<uint8_t>, bool&)>& read_row) {
  n = static_cast<int>(std::clamp(length / kRowWidth, 24L, static_cast<long>(kMostCommentRows)));
  std::vector<std::string> items(static_cast<size_t>(n + kExtension + 1));
  for (int k = 1; k <= n + kExtension; ++k) items[static_cast<size_t>(k)] = UnwrittenCommentRow(k, n);
  for (int k = 1; k <= n; ++k) {
    std::array<uint8_t, kRowWidth> row{};
    bool past_end = false;
    if (read_row(k, row, past_end) && !past_end) {
      items[static_cast<size_t>(k)] =
          ShownCommentRow(std::string_view(reinterpret_cast<const char*>(row.data()), row.size()));
    }
  }
  return items;
}

// Items 1..n from the bytes of a comment file.
std::vector<std::string> ItemsOfBytes(const std::string& bytes, int& n) {
  return ReadItems(static_cast<long>(bytes.size()), n, [&](int k, std::span<uint8_t> row, bool& past_end) {
    const size_t at = static_cast<size_t>(k - 1) * kRowWidth;
    const size_t got = at < bytes.size() ? std::min(bytes.size() - at, row.size()) : 0;
    if (got > 0) std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), got, row.begin());
    past_end = got < row.size();
    return true;
  });
}

// The folder on disk that holds the game's files beside memory; "" for none.
std::string FolderOnDisk(const State& s) {
  if (!CheckGameName(s.GameName)) return "";
  const std::string folder = CommentDirectory(s.GameName);
  return UpperCase(folder) == s.Folder.ForeignFolder ? "" : folder;
}

// Whether a saved pair has the name: its folder's files are that game's.
bool PairExists(State& s, const std::string& game_name) {
  const std::string base = GameBase(game_name);
  return s.P.files().Exists(base + "GAM") || s.P.files().Exists(base + "HBD");
}

// The comment kept in memory only, as the game holds it: written with the
// game's next save (or keep).
void EditInMemory(State& s, const std::string& leaf) {
  const auto own = s.Folder.Own.find(leaf);
  std::string bytes = own != s.Folder.Own.end() && own->second ? *own->second : std::string();
  int n = 0;
  std::vector<std::string> items = ItemsOfBytes(bytes, n);
  const long rows = static_cast<long>(bytes.size()) / kRowWidth;
  bytes.resize(static_cast<size_t>(rows) * kRowWidth);  // a final part row is no row
  CommentEditor editor(s, 0, std::move(items), n, rows, &bytes, leaf);
  editor.Run();
  if (!editor.Stored()) return;
  s.Folder.Own[leaf] = std::move(bytes);
  s.Folder.Changed = true;
}

}  // namespace

void EditComment(State& s) {
  s.P.HidePointer();
  // The directory and file names are only ever built from a name that
  // passes the name rule, so they stay in the current directory.
  if (!CheckGameName(s.GameName)) s.GameName.clear();
  if (Trim(s.GameName).empty()) {
    while (Trim(s.GameName).empty()) AskForGameName(s);
    // A saved game's folder holds that game's comments, not this one's.
    s.Folder.ForeignFolder = PairExists(s, s.GameName) ? UpperCase(CommentDirectory(s.GameName)) : "";
  }

  // A line's start position (no current move) is node number 0.
  const int16_t current = s.Rec.CurrentNode;
  const int node_num = current >= 0 && current < NoNode ? s.Rec.NodeTable[current].NodeNum : 0;
  // What the game holds apart from the disk, and all of a game the disk
  // does not hold, stays in memory: the disk's file there is a saved game's.
  const std::string leaf = CommentLeafName(s.Rec.CurrentLine, node_num);
  if (FolderOnDisk(s).empty() || s.Folder.Own.count(leaf) != 0) {
    EditInMemory(s, leaf);
    RestorePanel(s);
    return;
  }

  DosFiles& files = s.P.files();
  const std::string directory = CommentDirectory(s.GameName);
  s.P.Checked([&] { return files.MakeDirectory(directory); });
  // An existing directory is what the editor needs: its refusal to make it
  // again is no error worth keeping for the next file dialog. A directory
  // that could not be made (a read-only working directory) is told here.
  s.Errors.FileAccessError = kFalse;
  // A link in the directory's place is refused by the comment file's open
  // below, as a bad file name, in one message.
  std::filesystem::path resolved;
  const bool linked = files.Resolve(directory, resolved) == kErrBadFileName;
  if (!linked && !files.Exists(directory)) {
    ShowMessage(s, kCommentNotWritten);
    RestorePanel(s);
    return;
  }

  const std::string name = CommentFileName(s.GameName, s.Rec.CurrentLine, node_num);
  int handle = 0;
  if (s.P.Checked([&] { return files.OpenRandom(name, kRowWidth, handle); })) {
    long length = 0;
    s.P.Checked([&] { return files.Length(handle, length); });
    int n = 0;
    std::vector<std::string> items = ReadItems(length, n, [&](int k, std::span<uint8_t> row, bool& past_end) {
      return s.P.Checked([&] { return files.ReadRecord(handle, k, row, &past_end); });
    });
    struct Closer {
      DosFiles& f;
      int h;
      ~Closer() { f.Close(h); }
    } closer{files, handle};
    CommentEditor editor(s, handle, std::move(items), n, length / kRowWidth);
    editor.Run();
    // Written at once, but into the folder of no saved game: the game is
    // unsaved work.
    if (editor.Stored() && !PairExists(s, s.GameName)) s.Folder.Changed = true;
  } else {
    // The file cannot be opened for writing (a read-only directory): said
    // so, unless the handler has just said why (a bad name); a comment
    // already there is still shown.
    if (s.Errors.BadFileName == kFalse) ShowMessage(s, kCommentNotWritten);
    s.Errors.FileAccessError = kFalse;
    s.Errors.BadFileName = kFalse;
    std::string bytes;
    // Only the comment file itself (no link, never the installed data),
    // and no more of it than the editor shows.
    constexpr size_t kMostBytes = static_cast<size_t>(kMostCommentRows) * kRowWidth;
    if (files.Exists(name) && s.P.Checked([&] { return files.ReadLocal(name, bytes, kMostBytes); })) {
      int n = 0;
      std::vector<std::string> items = ItemsOfBytes(bytes, n);
      CommentEditor(s, 0, std::move(items), n, 0).Run();
    }
  }
  RestorePanel(s);
}

namespace {

// A file of the folder on disk, at most limit bytes; none when there is
// no such file or it is longer.
std::optional<std::string> DiskFile(State& s, const std::string& name, size_t limit) {
  DosFiles& files = s.P.files();
  std::string bytes;
  bool longer = false;
  if (files.Kind(name) != DosFiles::EntryKind::Regular) return std::nullopt;
  if (files.ReadLocal(name, bytes, limit, &longer) != 0 || longer) return std::nullopt;
  return bytes;
}

}  // namespace

std::string GameFolderFile(State& s, const std::string& leaf) {
  const std::string upper = UpperCase(leaf);
  if (const auto own = s.Folder.Own.find(upper); own != s.Folder.Own.end()) return own->second.value_or("");
  const std::string folder = FolderOnDisk(s);
  if (folder.empty()) return "";
  return DiskFile(s, folder + "\\" + upper, kMostTagsBytes).value_or("");
}

bool GameFolderFiles(State& s, std::vector<std::pair<std::string, std::string>>& out) {
  std::map<std::string, std::string> files;
  DosFiles& dos = s.P.files();
  const std::string folder = FolderOnDisk(s);
  std::vector<std::string> leaves;
  if (!folder.empty() && dos.Kind(folder) == DosFiles::EntryKind::Directory && dos.List(folder, leaves) != 0)
    return false;
  for (const std::string& leaf : leaves) {
    const std::string upper = UpperCase(leaf);
    const std::string name = folder + "\\" + leaf;
    if (!IsGameFolderFile(leaf) || s.Folder.Own.count(upper) != 0 ||
        dos.Kind(name) != DosFiles::EntryKind::Regular)
      continue;
    std::optional<std::string> bytes = DiskFile(s, name, kMostCommentFolderFileBytes);
    if (!bytes) return false;
    files[upper] = std::move(*bytes);
  }
  for (const auto& [leaf, bytes] : s.Folder.Own) {
    if (bytes) files[leaf] = *bytes;
  }
  out.clear();
  for (auto& [leaf, bytes] : files) {
    const auto position = ParseCommentName(leaf);
    // A comment of a position the game does not hold belongs to nothing.
    if (position && !PositionKey(s.Rec, position->first, position->second)) continue;
    out.emplace_back(leaf, std::move(bytes));
  }
  return true;
}

void StartGameFolder(State& s, std::map<std::string, std::string> files) {
  s.Folder = GameFolderState{};
  for (auto& [leaf, bytes] : files) s.Folder.Own[UpperCase(leaf)] = std::move(bytes);
}

void AdoptGameFolder(State& s, const RecordState& rec) {
  s.Folder = GameFolderState{};
  const std::string folder = FolderOnDisk(s);
  std::vector<std::string> leaves;
  if (folder.empty() || s.P.files().List(folder, leaves) != 0) return;
  for (const std::string& leaf : leaves) {
    const auto position = ParseCommentName(leaf);
    if (position && !PositionKey(rec, position->first, position->second))
      s.Folder.Own[UpperCase(leaf)] = std::nullopt;
  }
}

void FolderSaved(State& s) {
  s.Folder = GameFolderState{};
}

void ForgetComments(State& s, const std::vector<CommentPosition>& gone) {
  if (gone.empty()) return;
  const std::string folder = FolderOnDisk(s);
  for (const auto& [line, node_num] : gone) {
    const std::string leaf = CommentLeafName(line, node_num);
    const auto own = s.Folder.Own.find(leaf);
    const bool held = own != s.Folder.Own.end() ? own->second.has_value()
                                                : !folder.empty() && s.P.files().Exists(folder + "\\" + leaf);
    if (held) s.Folder.Changed = true;
    s.Folder.Own[leaf] = std::nullopt;
  }
  const std::string tags_leaf(kTagsFileName);
  const std::string text = GameFolderFile(s, tags_leaf);
  const std::string kept = WithoutCommandsOf(text, gone);
  if (kept == text) return;
  s.Folder.Changed = true;
  if (kept.empty()) {
    s.Folder.Own[tags_leaf] = std::nullopt;
  } else {
    s.Folder.Own[tags_leaf] = kept;
  }
}

}  // namespace gambitry
