// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/message_box.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace gambitry {
namespace {

constexpr int kMessageRow = 12;
constexpr int kMessageColumn = 20;
constexpr int kRowsBelowHint = 2;  // the hint stands one blank row below

// Shows the box, runs shown (which prints on the cleared text screen and
// waits), and puts the screen back.
void WithBox(State& s, const std::function<void()>& shown) {
  Screen& screen = s.P.screen();
  s.P.HidePointer();
  if (screen.Mode() == ScreenMode::Text) {
    // Raised while the text screen is up (the help screen opens its file
    // there): the message takes the text screen for its five seconds, and
    // the text screen comes back as it was, so play goes on.
    const Screen saved = screen;
    s.P.ClearScreen();
    s.P.SetTextColours(1, 7, 4);
    shown();
    screen.RestoreFrom(saved);
    s.P.ShowPointer();
    return;
  }
  // The graphics screen is copied, shown again by an exclusive-or put on the
  // freshly cleared screen, which reproduces it exactly. The text grid kept
  // over the graphics is restored with it, so the characters on the panel
  // can still be read back afterwards.
  std::vector<uint8_t> copy(kScreenCopyBytes);
  s.P.CaptureScreen(copy);
  const Screen saved = screen;
  s.P.ClearScreen();
  s.P.TextScreen();
  s.P.SetTextColours(1, 7, 4);
  shown();
  s.P.ClearScreen();
  s.P.GraphicsScreen();
  s.P.PutImage(0, 0, copy);
  s.P.SetView(0, 0, 480, 199);
  screen.RestoreTextFrom(saved);
  // The box's colours are its own: the next text screen (help, title)
  // clears to the colours it had before.
  s.P.SetTextColours(saved.Foreground(), saved.Background(), saved.Border());
  s.P.ShowPointer();
}

}  // namespace

MessageHooks& MessageHooksOf(State& s) {
  if (!s.Messages) s.Messages = std::make_shared<MessageHooks>();
  return *s.Messages;
}

void ShowMessageBox(State& s, std::string_view message) {
  if (const MessageHooks& hooks = MessageHooksOf(s); hooks.StatusRow) {
    hooks.StatusRow(message);
    return;
  }
  WithBox(s, [&] {
    s.P.Locate(kMessageRow, kMessageColumn);
    s.P.PrintLine(message);
    s.P.WaitSeconds(5);
  });
}

std::string ShowMessageBoxUntilKey(State& s, std::string_view message, std::string_view hint) {
  std::string key;
  WithBox(s, [&] {
    s.P.Locate(kMessageRow, kMessageColumn);
    s.P.PrintLine(message);
    // A message long enough to run on into the next row pushes the hint down.
    const int row = std::max(s.P.CursorRow(), kMessageRow + 1) + 1;
    s.P.PrintAt(std::min(row, kTextRows - kRowsBelowHint), kMessageColumn, hint);
    s.P.WaitSeconds(5);
    key = s.P.WaitKey();
  });
  return key;
}

void ShowMessage(State& s, std::string_view message) {
  if (const MessageHooks& hooks = MessageHooksOf(s); hooks.Listener) {
    hooks.Listener(message);
  } else {
    ShowMessageBox(s, message);
  }
}

void ShowMessageRows(State& s, const std::vector<std::string>& rows) {
  if (const MessageHooks& hooks = MessageHooksOf(s); hooks.StatusRow) {
    std::string joined;
    for (const std::string& row : rows) joined += (joined.empty() ? "" : " ") + row;
    hooks.StatusRow(joined);
    return;
  }
  const size_t width = static_cast<size_t>(kTextColumns - kMessageColumn + 1);
  std::vector<std::string> lines;
  for (const std::string& row : rows) {
    for (std::string& piece : Wrap(row, width, LongWord::Split, BlankRun::Kept))
      lines.push_back(std::move(piece));
  }
  // As many rows as the screen holds without scrolling, from row 12 when
  // they fit below it, else higher up.
  const int most = kTextRows - 1;
  if (static_cast<int>(lines.size()) > most) lines.resize(static_cast<size_t>(most));
  const int first = std::min(kMessageRow, kTextRows - static_cast<int>(lines.size()));
  WithBox(s, [&] {
    for (size_t i = 0; i < lines.size(); ++i) {
      s.P.PrintAt(first + static_cast<int>(i), kMessageColumn, lines[i]);
    }
    s.P.WaitSeconds(5);
  });
}

}  // namespace gambitry
