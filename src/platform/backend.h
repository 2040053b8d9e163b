// SPDX-License-Identifier: GPL-3.0-or-later
// The device side of the emulated PC: a real window (sdl/) or an in-memory
// machine for tests (headless/). The platform facade owns the pure parts
// (screen, pointer queue, key buffer) and asks the backend for the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gambitry {

class Screen;
class PointerQueue;
class KeyBuffer;
class Printer;

class Backend {
 public:
  virtual ~Backend() = default;

  // Moves waiting device input into the queues and shows the screen when it
  // changed. When nothing is pending it may block up to wait_ms for input
  // (0: never block), so a polling program does not burn a core. Throws
  // ProgramEnd when the user closes the window.
  virtual void Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) = 0;

  // Seconds since local midnight (restarts at 0 at midnight).
  virtual double SecondsSinceMidnight() = 0;
  // A clock that never goes back, in seconds; waits are measured on it.
  virtual double MonotonicSeconds() = 0;
  // Sleeps (headless: advances the virtual clock at once).
  virtual void Sleep(double seconds) = 0;

  virtual void Beep() = 0;
  // Shows or hides the pointer. The desktop pointer is the user's and is
  // never moved by the program.
  virtual void SetPointerVisible(bool visible) = 0;

  virtual Printer& LinePrinter() = 0;
  // The desktop's clipboard as UTF-8 text ("" when it holds none), and
  // text put on it. A backend without a desktop keeps a clipboard of its own.
  virtual std::string ClipboardText() { return clipboard_; }
  virtual void SetClipboardText(std::string_view text) { clipboard_ = std::string(text); }
  // Shift with a digit key as ShiftedDigitKey instead of its character, while
  // on. A backend whose keys come as the program's own codes (the tests') has
  // nothing to change.
  virtual void ReadShiftedDigits(bool on) { (void)on; }

 private:
  std::string clipboard_;

 public:
  // What to do when the display goes away beneath the program (the window
  // server ends, the window is killed): the device library cannot return
  // from there, so the backend runs last_words and ends the process with
  // status 1. last_words must touch no device. A backend without a display
  // never calls it.
  virtual void OnDisplayLost(std::function<void()> last_words) { (void)last_words; }
};

}  // namespace gambitry
