// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/stop_signals.h"
#include "text/text.h"

namespace gambitry {

namespace fs = std::filesystem;

namespace {

// How long a poll that finds nothing new sleeps waiting for input. Input
// ends the sleep at once, so this only sets how often an idle program wakes:
// every wake-up costs about 0.1 ms of CPU, and at 20 a second an idle window
// already used over 0.1 % of a core.
constexpr int kIdleWaitMs = 500;
// The longest slice of a WaitSeconds sleep between two pumps.
constexpr double kWaitSlice = 0.05;
// The longest typed line.
constexpr size_t kMaxTypedLine = 255;

// Rounds a clock reading to whole seconds, a half to the even neighbour.
int64_t RoundClock(double seconds) {
  const double whole = std::floor(seconds);
  const double fraction = seconds - whole;
  auto w = static_cast<int64_t>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && (w % 2) != 0)) ++w;
  return w;
}

// After the current directory: the variable's directory; the data of an
// install beside the running program, wherever its prefix or DESTDIR put
// it; the build tree's; and last the directory chosen at configure time.
std::vector<fs::path> DefaultDataDirectories() {
  std::vector<fs::path> dirs;
  const auto add = [&dirs](fs::path dir) {
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  };
  if (const char* env = std::getenv("GAMBITRY_DATA_DIR"); env != nullptr && *env != '\0') add(env);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) {
    const fs::path up = exe.parent_path() / "..";
    add((up / "share" / "gambitry").lexically_normal());  // <prefix>/bin/gambitry
    add((up / "data").lexically_normal());                // build/<preset>/src/gambitry
  }
#ifdef GAMBITRY_INSTALL_DATA_DIR
  add(fs::path(GAMBITRY_INSTALL_DATA_DIR).lexically_normal());
#endif
  return dirs;
}

}  // namespace

Platform::Platform(Backend& backend, fs::path files_root) : backend_(backend), files_(std::move(files_root)) {
  files_.DataDirectories = DefaultDataDirectories();
}

// --- errors ------------------------------------------------------------------

void Platform::InstallErrorHandler(std::function<ErrorOutcome(int error)> handler) {
  handler_ = std::move(handler);
}

bool Platform::Checked(const std::function<int()>& op) {
  // A device that keeps failing with an I/O error would be retried
  // forever: after the third failure in a row the operation is given up,
  // as for the errors that continue.
  int io_failures = 0;
  while (true) {
    const int err = op();
    if (err == 0) return true;
    if (!handler_) {
      std::fprintf(stderr, "gambitry: error %d\n", err);
      throw ProgramEnd(1);
    }
    io_failures = err == kErrDeviceIo ? io_failures + 1 : 0;
    switch (handler_(err)) {
      case ErrorOutcome::Retry:
        if (io_failures >= kMostIoRetries) return false;
        continue;
      case ErrorOutcome::Continue: return false;
      case ErrorOutcome::End: throw ProgramEnd(1);
    }
  }
}

void Platform::Raise(int error) {
  bool raised = false;
  Checked([&] {
    if (raised) return 0;
    raised = true;
    return error;
  });
}

// --- screens -------------------------------------------------------------------

void Platform::TextScreen() {
  screen_.SetMode(ScreenMode::Text);
}
void Platform::GraphicsScreen() {
  screen_.SetMode(ScreenMode::Graphics);
}
void Platform::ClearScreen() {
  screen_.Clear();
}
void Platform::SetView(int x1, int y1, int x2, int y2) {
  screen_.SetView(x1, y1, x2, y2);
}
void Platform::SetTextColours(int foreground, int background, int border) {
  screen_.SetColours(foreground, background, border);
}
void Platform::Locate(int row, int column, int visible) {
  screen_.Locate(row, column, visible);
}
void Platform::Print(std::string_view text) {
  screen_.Print(text);
}
void Platform::PrintAt(int row, int column, std::string_view text) {
  Locate(row, column);
  Print(text);
}
void Platform::PrintLine(std::string_view text) {
  screen_.Print(text);
  screen_.NewLine();
}
void Platform::PrintLineWithin(int left, int right, std::string_view text) {
  screen_.Print(text);
  screen_.NewLineWithin(left, right);
}
void Platform::PrintNumber(long value) {
  screen_.Print(NumberFormat(value));
}
void Platform::TabTo(int column) {
  screen_.TabTo(column);
}
int Platform::CursorRow() const {
  return screen_.CursorRow();
}
int Platform::CursorColumn() const {
  return screen_.CursorColumn();
}
int Platform::CharAt(int row, int column) const {
  return screen_.CharAt(row, column);
}
void Platform::ScrollText(int top, int left, int bottom, int right, int rows, bool up, uint8_t attribute) {
  screen_.ScrollText(top, left, bottom, right, rows, up, attribute);
}
void Platform::PutImage(int x, int y, std::span<const uint8_t> block) {
  Checked([&] { return screen_.PutXor(x, y, block); });
}
void Platform::CaptureScreen(std::span<uint8_t> out) const {
  screen_.Capture(out);
}
void Platform::Beep() {
  backend_.Beep();
}

std::string Platform::ClipboardText() {
  return backend_.ClipboardText();
}

void Platform::ReadShiftedDigits(bool on) {
  backend_.ReadShiftedDigits(on);
}

void Platform::SetClipboardText(std::string_view text) {
  backend_.SetClipboardText(text);
}

// --- pointer -------------------------------------------------------------------

void Platform::ShowPointer() {
  pointer_.Show();
  backend_.SetPointerVisible(pointer_.Visible());
}

void Platform::HidePointer() {
  pointer_.Hide();
  backend_.SetPointerVisible(pointer_.Visible());
}

PointerState Platform::ReadPointer() {
  const bool keys_read_between = key_polled_since_pointer_;
  key_polled_since_pointer_ = false;
  pointer_read_since_key_ = true;
  // Nothing new since the last read: one short wait for input, so a
  // polling loop sleeps instead of spinning. Waiting keys cut the wait
  // short only for a loop that also polls the keyboard; keys left for
  // later (typed over the board) must not keep a pointer loop awake.
  if (!pointer_.Pending() && pointer_.Live() == last_read_) {
    Pump(keys_.Pending() && keys_read_between ? 0 : kIdleWaitMs);
  }
  last_read_ = pointer_.Read();
  return last_read_;
}

PointerState Platform::ReadLastPress() {
  return pointer_.LastPress();
}

void Platform::ResetPointer() {
  pointer_.Reset();
  backend_.SetPointerVisible(pointer_.Visible());
}

void Platform::MovePointer(int x, int y) {
  pointer_.MoveTo(x, y);
}

// --- keyboard ------------------------------------------------------------------

std::string Platform::PollKey() {
  const bool pointer_read_between = pointer_read_since_key_;
  pointer_read_since_key_ = false;
  key_polled_since_pointer_ = true;
  // As in ReadPointer: pointer moves made during a key prompt wait for
  // later and must not keep the prompt from sleeping.
  if (!keys_.Pending()) Pump(pointer_.Pending() && pointer_read_between ? 0 : kIdleWaitMs);
  return keys_.Pop();
}

std::string Platform::WaitKey() {
  while (true) {
    std::string key = PollKey();
    if (!key.empty()) {
      // Clicks made while a prompt waited are not commands for later.
      pointer_.DropTransitions();
      return key;
    }
  }
}

std::string Platform::ReadTypedLine(std::string_view prompt, int last_column) {
  screen_.Print(prompt);
  screen_.Print("? ");
  size_t room = kMaxTypedLine;
  if (last_column > 0) {
    const int first = screen_.WrapPending() ? kTextColumns + 1 : screen_.CursorColumn();
    room = std::min(room, static_cast<size_t>(std::max(0, std::min(last_column, kTextColumns) - first + 1)));
  }
  std::string text;
  // Where each echoed character went, so Backspace can blank it.
  std::vector<std::pair<int, int>> cells;
  while (true) {
    const std::string key = WaitKey();
    if (key == "\r") break;
    if (key == "\b") {
      if (text.empty()) continue;
      text.pop_back();
      const auto [row, column] = cells.back();
      cells.pop_back();
      screen_.Locate(row, column);
      screen_.Print(" ");
      screen_.Locate(row, column);
      continue;
    }
    if (key.size() != 1) continue;  // extended keys
    const auto code = static_cast<unsigned char>(key[0]);
    if (code < 32 || code == 127 || text.size() >= room) continue;
    text += key;
    screen_.Print(key);
    const int row = screen_.CursorRow();
    const int column = screen_.WrapPending() ? kTextColumns : screen_.CursorColumn() - 1;
    cells.emplace_back(row, column);
  }
  screen_.NewLine();
  return text;
}

// --- printer -------------------------------------------------------------------

void Platform::PrinterPrint(std::string_view text, bool end_line) {
  Checked([&] { return backend_.LinePrinter().Print(text, end_line); });
}

void Platform::PrinterTab(int column) {
  Checked([&] { return backend_.LinePrinter().TabTo(column); });
}

void Platform::PrinterEndJob() {
  Checked([&] { return backend_.LinePrinter().EndJob(); });
}

// --- clock ---------------------------------------------------------------------

double Platform::Timer() {
  return backend_.SecondsSinceMidnight();
}

void Platform::WaitSeconds(int32_t n) {
  if (n <= 0) return;
  // The clock as it reads at the start, carried forward on the monotonic
  // clock: readings rounded as the old clock's were, but never going back at
  // midnight.
  const double clock_start = backend_.SecondsSinceMidnight();
  const double mono_start = backend_.MonotonicSeconds();
  const int64_t start = RoundClock(clock_start);
  while (true) {
    const double clock_now = clock_start + (backend_.MonotonicSeconds() - mono_start);
    if (RoundClock(clock_now) - start >= n) {
      // Clicks and drags made during the wait are dropped; keys stay.
      pointer_.DropTransitions();
      return;
    }
    // The reading reaches start + n once the clock passes start + n - 1/2.
    const double remaining = static_cast<double>(start + n) - 0.5 - clock_now;
    backend_.Sleep(std::clamp(remaining, 0.001, kWaitSlice));
    // Keeps the window alive; keys typed meanwhile stay in the buffer.
    Pump(0);
  }
}

void Platform::Pump(int wait_ms) {
  // A stop signal ends the program here, out of the signal handler, where
  // the program can unwind and keep its game: the clean end the system
  // asked for, as closing the window is (status 0).
  if (StopSignal() != 0) throw ProgramEnd(0);
  backend_.Pump(screen_, pointer_, keys_, wait_ms);
  if (StopSignal() != 0) throw ProgramEnd(0);
}

}  // namespace gambitry
