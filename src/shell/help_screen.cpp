// SPDX-License-Identifier: GPL-3.0-or-later
// The help screen: the help file paged on the text screen, one item per row,
// then the board screen put back exactly as it was.
#include "shell/help_screen.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace gambitry {
namespace {

constexpr int kHelpItems = 1000;  // items 1..1000
constexpr int kShownRows = 23;
constexpr std::string_view kHelpFile = "GAMB.HLP";
constexpr int kTabStop = 8;

// An item as the screen can show it: a tab advances to the next multiple
// of eight columns, as a printed tab does, rather than showing the PC's
// glyph for code 9.
std::string Showable(std::string_view item) {
  std::string out;
  for (const char c : item) {
    if (c == '\t') {
      out.append(static_cast<size_t>(kTabStop) - out.size() % kTabStop, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

// The help file, read item by item only as far as it has been shown.
class HelpText {
 public:
  explicit HelpText(Platform& p) : p_(p), items_(kHelpItems + 1) {}
  HelpText(const HelpText&) = delete;
  HelpText& operator=(const HelpText&) = delete;
  ~HelpText() { Close(); }

  // Opens the help file; false, with why in Problem(), when there is no
  // text to show. Only a file found nowhere goes to the error handler
  // ("File not found"); a directory or a pipe of that name is no help text
  // and is said so on the help screen itself.
  bool Open() {
    int handle = 0;
    const int err = p_.files().OpenDataInput(kHelpFile, handle);
    if (err == 0) {
      handle_ = handle;
      return true;
    }
    switch (p_.files().DataKind(kHelpFile)) {
      case DosFiles::EntryKind::None:
        p_.Raise(err);
        problem_ = "No help text: GAMB.HLP was not found.";
        missing_ = true;
        break;
      case DosFiles::EntryKind::Directory: problem_ = "No help text: GAMB.HLP is a directory."; break;
      case DosFiles::EntryKind::Other: problem_ = "No help text: GAMB.HLP is not a plain file."; break;
      case DosFiles::EntryKind::Regular: problem_ = "No help text: GAMB.HLP cannot be read."; break;
    }
    return false;
  }
  const std::string& Problem() const { return problem_; }
  bool Missing() const { return missing_; }
  // Closing a file that was only read has nothing to report (and this also
  // runs while the program is ending through an error).
  void Close() {
    if (handle_ == 0) return;
    p_.files().Close(handle_);
    handle_ = 0;
  }
  // Nothing is read beyond item 1000: the table holds no more, and paging
  // on past it shows blank rows.
  bool AtEnd() const { return handle_ == 0 || p_.files().AtEnd(handle_); }
  bool Opened() const { return handle_ != 0; }
  void ReadInto(int index) {
    if (index < 1 || index > kHelpItems || AtEnd()) return;
    std::string item;
    if (p_.Checked([&] { return p_.files().ReadItem(handle_, item); })) items_[index] = Showable(item);
  }
  // An entry never read (or beyond the table) is an empty row. Each item is
  // one row: a longer one is cut at the screen's width rather than wrapping
  // onto the next row and pushing the screen up.
  std::string Entry(int index) const {
    if (index < 1 || index > kHelpItems) return {};
    return items_[index].substr(0, kTextColumns);
  }

 private:
  Platform& p_;
  std::vector<std::string> items_;
  int handle_ = 0;
  std::string problem_;
  bool missing_ = false;
};

// When there is no text: why, where it was looked for when it is missing,
// and how to leave; from row 12, column 20, where the messages stand.
void ShowProblem(Platform& p, const HelpText& help) {
  constexpr int kRow = 12;
  constexpr int kColumn = 20;
  int row = kRow;
  p.PrintAt(row++, kColumn, help.Problem());
  if (help.Missing()) {
    // The directories one to a row: paths are long.
    p.PrintAt(row++, kColumn, "Looked for in:");
    for (const auto& dir : p.files().SearchedDirectories()) {
      if (row > kTextRows - 3) break;
      p.PrintAt(row++, kColumn + 2, dir.string().substr(0, static_cast<size_t>(kTextColumns - kColumn - 2)));
    }
  }
  p.PrintAt(row + 1, kColumn, "Press Q to return to the board.");
}

}  // namespace

void ShowHelpScreen(State& s) {
  Platform& p = s.P;
  std::vector<uint8_t> copy(kScreenCopyBytes);
  p.CaptureScreen(copy);
  // The text grid over the graphics (the panel's characters) and the cursor
  // are put back with the pixels, so what the program reads back from the
  // screen is as before too.
  const Screen saved = p.screen();
  p.ClearScreen();
  p.TextScreen();

  {
    HelpText help(p);
    const FileErrorFlags flags_before = s.Errors;
    if (help.Open()) {
      for (int i = 1; i <= kShownRows; ++i) {
        if (help.AtEnd()) break;
        help.ReadInto(i);
        p.Locate(i, 1);
        p.PrintLine(help.Entry(i));
      }
    } else {
      // The handler may have told the user; the flag it set is about the
      // help file only and must not send the next file dialog round again.
      s.Errors = flags_before;
      ShowProblem(p, help);
    }
    const bool has_text = help.Opened();
    int bottom = kShownRows;
    int last_read = kShownRows;

    for (;;) {
      const std::string key = UpperCase(p.WaitKey());
      if (!has_text) {
        // Nothing to page through: the arrows would only move the message.
        if (key == "Q") break;
      } else if (key == kKeyDown) {
        p.ScrollText(1, 1, 24, 80, 1, true, 7);
        ++bottom;
        if (bottom > last_read && !help.AtEnd()) {
          help.ReadInto(bottom);
          last_read = bottom;
        }
        p.PrintAt(kShownRows, 1, help.Entry(bottom));
      } else if (key == kKeyUp) {
        if (bottom > kShownRows) {
          p.ScrollText(1, 1, 24, 80, 1, false, 7);
          --bottom;
          p.PrintAt(1, 1, help.Entry(bottom - (kShownRows - 1)));
        }
      } else if (key == "Q") {
        break;
      }
    }
  }  // the file is closed and the table released

  p.ClearScreen();
  p.GraphicsScreen();
  p.PutImage(0, 0, copy);
  p.SetView(0, 0, 480, 199);
  p.screen().RestoreTextFrom(saved);
}

}  // namespace gambitry
