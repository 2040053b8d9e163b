// SPDX-License-Identifier: GPL-3.0-or-later
// The facade the program calls: exactly the services of the old PC. Every
// failing operation yields an error number that goes to the one installed
// error handler through Checked().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/pointer.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "text/text.h"

namespace gambitry {

// Ends the program from anywhere: unwinds to main, which exits with status.
// Caught in main only.
class ProgramEnd {
 public:
  explicit ProgramEnd(int status = 0) : status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

// What the error handler decides for a failed operation.
enum class ErrorOutcome { Retry, Continue, End };

class Platform {
 public:
  // files: the directory the program's names live in (the current one).
  Platform(Backend& backend, std::filesystem::path files_root = std::filesystem::current_path());

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  PointerQueue& pointer() { return pointer_; }
  KeyBuffer& keys() { return keys_; }
  DosFiles& files() { return files_; }
  Backend& backend() { return backend_; }

  // --- errors --------------------------------------------------------------
  // Installs the central handler. Before one is installed a failure prints
  // "gambitry: error N" on standard error and ends the program with status 1.
  void InstallErrorHandler(std::function<ErrorOutcome(int error)> handler);
  // Runs op (which returns 0 or an error number) until it succeeds or the
  // handler says otherwise: true when it succeeded, false when the handler
  // chose to continue with the next step (op then had no effect). Throws
  // ProgramEnd when the handler ends the program.
  // An operation failing with error 57 this many times in a row is given up.
  static constexpr int kMostIoRetries = 3;
  bool Checked(const std::function<int()>& op);
  // Raises an error that has no operation to retry (Retry acts as Continue).
  void Raise(int error);

  // --- screens -------------------------------------------------------------
  void TextScreen();      // 80 x 25 text mode, cleared
  void GraphicsScreen();  // 640 x 200 two-colour mode, cleared
  void ClearScreen();     // only the board view when one is set
  void SetView(int x1, int y1, int x2, int y2);
  void SetTextColours(int foreground, int background, int border);
  void Locate(int row, int column, int visible = -1);
  void Print(std::string_view text);  // no line end
  // Locate and Print in one: text from (row, column); the cursor shows or
  // hides as it did.
  void PrintAt(int row, int column, std::string_view text);
  void PrintLine(std::string_view text = {});  // with line end
  // The same with the line end kept inside columns left..right: the next
  // row's column left; from the bottom row only that rectangle of rows
  // 1..24 scrolls, so text there never moves what lies beside it.
  void PrintLineWithin(int left, int right, std::string_view text = {});
  void PrintNumber(long value);  // " 5 " / "-3 "
  void TabTo(int column);
  int CursorRow() const;
  int CursorColumn() const;
  int CharAt(int row, int column) const;
  void ScrollText(int top, int left, int bottom, int right, int rows, bool up, uint8_t attribute);
  // Exclusive-or put, refused puts raise error 5 through Checked.
  void PutImage(int x, int y, std::span<const uint8_t> block);
  void CaptureScreen(std::span<uint8_t> out) const;
  void Beep();

  // --- clipboard -----------------------------------------------------------
  // The desktop's clipboard as UTF-8 text ("" when it holds no text), and
  // text put there.
  // The clipboard's text, read no further than kMostClipboardBytes + 1
  // bytes where the desktop hands it over in parts.
  static constexpr size_t kMostClipboardBytes = size_t{16} << 20;
  std::string ClipboardText();
  void SetClipboardText(std::string_view text);

  // --- keyboard ------------------------------------------------------------
  // While on, Shift with a digit key gives ShiftedDigitKey(digit) and types
  // no character (a screen whose keys are Shift and a digit turns it on).
  void ReadShiftedDigits(bool on);

  // --- pointer -------------------------------------------------------------
  void ShowPointer();
  void HidePointer();
  // Oldest queued state, else the live one; when nothing is queued and the
  // live state equals the one handed out last, waits briefly for input so
  // a polling loop sleeps.
  PointerState ReadPointer();
  PointerState ReadLastPress();
  // The driver's reset and move change only the program's idea of the
  // pointer (its visibility, its position): the desktop pointer is never
  // moved, and the next real motion is taken as it comes.
  void ResetPointer();
  void MovePointer(int x, int y);

  // --- keyboard ------------------------------------------------------------
  // The next waiting key, empty when none (waits briefly when none).
  std::string PollKey();
  // Polls until a key arrives; pointer button changes made meanwhile are
  // dropped (PointerQueue::DropTransitions).
  std::string WaitKey();
  // A typed line after a prompt: writes prompt, "? ", echoes printable keys
  // (Backspace removes the last one) until Enter, then ends the line. Other
  // control and extended keys are ignored; a line holds at most 255
  // characters. With last_column, the line holds only what fits on the row
  // up to that column (further keys are ignored), so it never wraps.
  std::string ReadTypedLine(std::string_view prompt, int last_column = 0);

  // --- printer -------------------------------------------------------------
  void PrinterPrint(std::string_view text, bool end_line);  // through Checked
  void PrinterTab(int column);
  void PrinterEndJob();

  // --- clock ---------------------------------------------------------------
  double Timer();  // seconds since midnight
  // Returns when the clock, read rounded to whole seconds (ties to even),
  // has advanced by n; n <= 0 returns at once. Sleeps meanwhile (pumping
  // the window) and measures on the monotonic clock, so midnight is safe.
  // Pointer button changes made meanwhile are dropped; keys stay waiting.
  void WaitSeconds(int32_t n);

  // Shows the screen and takes waiting input without blocking.
  void Pump(int wait_ms = 0);

 private:
  Backend& backend_;
  Screen screen_;
  PointerQueue pointer_;
  KeyBuffer keys_;
  DosFiles files_;
  std::function<ErrorOutcome(int)> handler_;
  PointerState last_read_{};
  // Which reader ran last, so a wait is cut short for input in the other
  // queue only when a loop reads both queues in turn.
  bool key_polled_since_pointer_ = false;
  bool pointer_read_since_key_ = false;
};

}  // namespace gambitry
