// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard buffer: keys wait here until the program polls them.
#pragma once

#include <deque>
#include <string>

namespace gambitry {

// A key as the program sees it: one character, or two for an extended key
// (code 0, then the scan code: Up 72, Down 80, Left 75, Right 77, Home 71,
// End 79, PgUp 73, PgDn 81, Ins 82, Del 83, F1..F10 59..68). Control keys:
// Enter 13, Backspace 8, Esc 27, Tab 9, Ctrl+A..Z 1..26.
inline std::string ExtendedKey(int scan) {
  return std::string{'\0', static_cast<char>(scan)};
}
inline const std::string kKeyUp = ExtendedKey(72);
inline const std::string kKeyDown = ExtendedKey(80);
inline const std::string kKeyLeft = ExtendedKey(75);
inline const std::string kKeyRight = ExtendedKey(77);
inline const std::string kKeyHome = ExtendedKey(71);
inline const std::string kKeyEnd = ExtendedKey(79);
inline const std::string kKeyPageUp = ExtendedKey(73);
inline const std::string kKeyPageDown = ExtendedKey(81);
// Ctrl-Shift-C, which the PC could not tell from Ctrl-C: the extended key
// of C's scan code (46) with its high bit set, a code no PC key gave.
inline const std::string kKeyCtrlShiftC = ExtendedKey(46 + 0x80);
// Shift with a digit key of the main block (0 to 9), told by the key and
// not by the character the layout gives it ("!" on one, "1" on another):
// the extended key of the digit's scan code (1 is 2 ... 9 is 10, 0 is 11)
// with its high bit set. Only while the program reads them so
// (Platform::ReadShiftedDigits); else Shift with a digit types its character.
inline std::string ShiftedDigitKey(int digit) {
  return ExtendedKey((digit == 0 ? 11 : digit + 1) + 0x80);
}

// Holds at most kCapacity keys, as the PC's buffer did: a key typed into a
// full buffer is dropped (the backend beeps), so keys typed while the
// program is busy cannot pile up and run long after.
class KeyBuffer {
 public:
  static constexpr size_t kCapacity = 15;
  // False when the buffer was full and the key is dropped.
  bool Push(std::string key) {
    if (keys_.size() >= kCapacity) return false;
    keys_.push_back(std::move(key));
    return true;
  }
  // The next waiting key, empty when none.
  std::string Pop() {
    if (keys_.empty()) return {};
    std::string k = std::move(keys_.front());
    keys_.pop_front();
    return k;
  }
  bool Pending() const { return !keys_.empty(); }
  void Clear() { keys_.clear(); }

 private:
  std::deque<std::string> keys_;
};

}  // namespace gambitry
