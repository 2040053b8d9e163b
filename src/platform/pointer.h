// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver: a queue of pointer states in the order they happened,
// so no button transition, and no position reached while a button is held,
// is lost however fast it came.
#pragma once

#include <cstdint>
#include <deque>

namespace gambitry {

// Button mask: bit 0 left, bit 1 right. x 0..639, y 0..199.
struct PointerState {
  int16_t buttons = 0;
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const PointerState&, const PointerState&) = default;
};

class PointerQueue {
 public:
  // Device side. A motion with the buttons unchanged coalesces with a
  // queued motion that follows the last transition; a button change is
  // always queued with its own position. Positions are clamped to the
  // screen.
  void Motion(int x, int y);
  void Buttons(int buttons, int x, int y);

  // Program side: the oldest queued state, else the live state.
  PointerState Read();
  // Position of the last left-button press that Read has handed out.
  PointerState LastPress() const { return last_press_; }
  PointerState Live() const { return live_; }
  bool Pending() const { return !queue_.empty(); }

  // Show/hide count as a mouse driver keeps it: visible when 0 or above.
  void Show() {
    if (count_ < 0) ++count_;
  }
  void Hide() { --count_; }
  bool Visible() const { return count_ >= 0; }
  // Driver reset: hidden (count -1). Queued input and position are kept,
  // so a move made during a rebuild of the move table is not lost.
  void Reset() { count_ = -1; }
  // Sets the live position, as a motion would (the desktop pointer stays).
  void MoveTo(int x, int y);
  // Ends a wait that read no pointer (a prompt, a message box, a timed
  // wait): the clicks and drags queued meanwhile are dropped, not played
  // later. The live position stays; a button pressed during the wait and
  // still held counts as up until it is released, so it starts nothing.
  void DropTransitions();

 private:
  std::deque<PointerState> queue_;
  bool tail_is_motion_ = false;
  PointerState live_{};      // buttons as the program sees them (held ones masked)
  int16_t raw_buttons_ = 0;  // as the device has them
  int16_t masked_ = 0;       // held through a wait's end, seen as up until released
  PointerState delivered_{};
  PointerState last_press_{};
  int count_ = -1;
};

}  // namespace gambitry
