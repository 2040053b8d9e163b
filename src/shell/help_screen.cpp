// SPDX-License-Identifier: GPL-3.0-or-later
// The help screen: the help file paged on the text screen, one item per row,
// then the board screen put back exactly as it was.
#include "shell/help_screen.h"

#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace gambitry {
namespace {

constexpr int kHelpItems = 1000;  // items 1..1000
constexpr int kShownRows = 23;

// The help file, read item by item only as far as it has been shown.
class HelpText {
 public:
  explicit HelpText(Platform& p) : p_(p), items_(kHelpItems + 1) {}
  HelpText(const HelpText&) = delete;
  HelpText& operator=(const HelpText&) = delete;
  ~HelpText() { Close(); }

  // A missing file has already been reported by the error handler when this
  // returns false; the screen then simply stays empty.
  bool Open() {
    int handle = 0;
    if (!p_.Checked([&] { return p_.files().OpenDataInput("GAMB.HLP", handle); })) return false;
    handle_ = handle;
    return true;
  }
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
  void ReadInto(int index) {
    if (index < 1 || index > kHelpItems || AtEnd()) return;
    std::string item;
    if (p_.Checked([&] { return p_.files().ReadItem(handle_, item); })) items_[index] = item;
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
};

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
      // The handler has told the user; the flag it set is about the help
      // file only and must not send the next file dialog round again.
      s.Errors = flags_before;
    }
    int bottom = kShownRows;
    int last_read = kShownRows;

    for (;;) {
      const std::string key = UpperCase(p.WaitKey());
      if (key == kKeyDown) {
        p.ScrollText(1, 1, 24, 80, 1, true, 7);
        ++bottom;
        if (bottom > last_read && !help.AtEnd()) {
          help.ReadInto(bottom);
          last_read = bottom;
        }
        p.Locate(kShownRows, 1);
        p.Print(help.Entry(bottom));
      } else if (key == kKeyUp) {
        if (bottom > kShownRows) {
          p.ScrollText(1, 1, 24, 80, 1, false, 7);
          --bottom;
          p.Locate(1, 1);
          p.Print(help.Entry(bottom - (kShownRows - 1)));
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
