// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/message_box.h"

#include <vector>

#include "platform/platform.h"

namespace gambitry {

void ShowMessageBox(State& s, std::string_view message) {
  if (s.Up.StatusRow) {
    s.Up.StatusRow(message);
    return;
  }
  Screen& screen = s.P.screen();
  s.P.HidePointer();
  if (screen.Mode() == ScreenMode::Text) {
    // Raised while the text screen is up (the help screen opens its file
    // there): the message takes the text screen for its five seconds, and
    // the text screen comes back as it was, so play goes on.
    const Screen saved = screen;
    s.P.ClearScreen();
    s.P.SetTextColours(1, 7, 4);
    s.P.Locate(12, 20);
    s.P.PrintLine(message);
    s.P.WaitSeconds(5);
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
  s.P.Locate(12, 20);
  s.P.PrintLine(message);
  s.P.WaitSeconds(5);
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

}  // namespace gambitry
