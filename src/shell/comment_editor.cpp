// SPDX-License-Identifier: GPL-3.0-or-later
// The comment editor: the panel columns 62 to 80 become a scrolling window
// over the rows of the position's comment file; every row typed into is
// written at once.
#include "shell/comment_editor.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "display/panel_area.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "platform/platform.h"
#include "shell/file_dialogs.h"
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
    s.P.Locate(5, kPanelColumn);
    s.P.Print(Blanks(17));
    s.P.Locate(4, 67, 1);
    const std::string typed = Trim(s.P.ReadTypedLine("", 80));
    if (CheckGameName(typed) && !typed.empty()) {
      s.GameName = typed;
      return;
    }
    s.P.Locate(5, kPanelColumn);
    s.P.Print("bad name");
    s.P.WaitSeconds(3);
    s.P.Locate(5, kPanelColumn);
    s.P.Print(Blanks(kPanelWidth));
  }
}

class CommentEditor {
 public:
  // handle 0: the file cannot be written; the editor shows and takes text
  // as ever, keeping it on screen until Ctrl-Q. file_rows: the whole rows
  // the file holds.
  CommentEditor(State& s, int handle, std::vector<std::string> items, int n, long file_rows)
      : s_(s),
        handle_(handle),
        items_(std::move(items)),
        n_(n),
        file_rows_(file_rows),
        writing_(handle != 0) {}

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

  void PrintItem(int row, int item) {
    s_.P.Locate(row, kPanelColumn);
    s_.P.Print(items_[static_cast<size_t>(item)]);
  }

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
      s_.P.Locate(row, kPanelColumn);
      s_.P.Print(std::string(1, c));
      KeepCursor(s_, 0);
      // The row is written now, as any other typed into: the file holds
      // what the screen shows.
      StoreRow(row);
    } else if (code == 8) {
      const int row = s_.P.CursorRow();
      const int column = s_.P.CursorColumn();
      if (column > kPanelColumn) {
        s_.P.Locate(row, column - 1);
        s_.P.Print(" ");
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
    s_.CommentTyped = true;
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
    ShowFileMessage(s_, kCommentNotWritten);
    KeepCursor(s_, 1);
    return false;
  }

  State& s_;
  int handle_;
  std::vector<std::string> items_;  // 1..n the file's rows, n+1..n+100 blank
  int n_;
  long file_rows_;   // the whole rows the file holds
  bool writing_;     // false once a write failed, or without a file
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

}  // namespace

void EditComment(State& s) {
  s.P.HidePointer();
  // The directory and file names are only ever built from a name that
  // passes the name rule, so they stay in the current directory.
  if (!CheckGameName(s.GameName)) s.GameName.clear();
  while (Trim(s.GameName).empty()) AskForGameName(s);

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
    ShowFileMessage(s, kCommentNotWritten);
    RestorePanel(s);
    return;
  }

  // A line's start position (no current move) is node number 0.
  const int16_t current = s.Rec.CurrentNode;
  const int node_num = current >= 0 && current < NoNode ? s.Rec.NodeTable[current].NodeNum : 0;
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
    CommentEditor(s, handle, std::move(items), n, length / kRowWidth).Run();
  } else {
    // The file cannot be opened for writing (a read-only directory): said
    // so, unless the handler has just said why (a bad name); a comment
    // already there is still shown.
    if (s.Errors.BadFileName == kFalse) ShowFileMessage(s, kCommentNotWritten);
    s.Errors.FileAccessError = kFalse;
    s.Errors.BadFileName = kFalse;
    std::string bytes;
    // Only the comment file itself (no link, never the installed data),
    // and no more of it than the editor shows.
    constexpr size_t kMostBytes = static_cast<size_t>(kMostCommentRows) * kRowWidth;
    if (files.Exists(name) && s.P.Checked([&] { return files.ReadLocal(name, bytes, kMostBytes); })) {
      int n = 0;
      std::vector<std::string> items =
          ReadItems(static_cast<long>(bytes.size()), n, [&](int k, std::span<uint8_t> row, bool& past_end) {
            const size_t at = static_cast<size_t>(k - 1) * kRowWidth;
            const size_t got = at < bytes.size() ? std::min(bytes.size() - at, row.size()) : 0;
            if (got > 0) std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), got, row.begin());
            past_end = got < row.size();
            return true;
          });
      CommentEditor(s, 0, std::move(items), n, 0).Run();
    }
  }
  RestorePanel(s);
}

void ForgetComments(State& s, const std::vector<CommentPosition>& gone) {
  if (gone.empty() || !CheckGameName(s.GameName) || Trim(s.GameName).empty()) return;
  DosFiles& files = s.P.files();
  const std::string directory = CommentDirectory(s.GameName);
  if (!files.Exists(directory)) return;
  for (const auto& [line, node_num] : gone) {
    const std::string name = CommentFileName(s.GameName, line, node_num);
    if (files.Exists(name)) s.P.Checked([&] { return files.Remove(name); });
  }

  const std::string tags = directory + "\\" + std::string(kTagsFileName);
  std::string text;
  bool longer = false;
  if (!files.Exists(tags) || files.ReadLocal(tags, text, kMostTagsBytes, &longer) != 0 || longer) return;
  const std::string kept = WithoutCommandsOf(text, gone);
  if (kept == text) return;
  if (kept.empty()) {
    s.P.Checked([&] { return files.Remove(tags); });
    return;
  }
  // Written aside and renamed over the old file, so a failure leaves the
  // old one whole.
  const std::string aside = directory + "\\TAGS.NEW";
  if (files.Exists(aside) && !s.P.Checked([&] { return files.Remove(aside); })) return;
  int handle = 0;
  if (!s.P.Checked([&] { return files.OpenRandom(aside, static_cast<int>(kept.size()), handle); })) return;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(kept.data()), kept.size());
  const bool written = s.P.Checked([&] { return files.WriteRecord(handle, 1, bytes); });
  files.Close(handle);
  if (written) {
    s.P.Checked([&] { return files.Rename(aside, tags); });
  } else {
    files.Remove(aside);
  }
}

}  // namespace gambitry
