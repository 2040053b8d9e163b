// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pointer.h"

#include <algorithm>

#include "platform/screen.h"

namespace gambitry {

namespace {

int16_t ClampX(int x) {
  return static_cast<int16_t>(std::clamp(x, 0, kScreenWidth - 1));
}
int16_t ClampY(int y) {
  return static_cast<int16_t>(std::clamp(y, 0, kScreenHeight - 1));
}

}  // namespace

void PointerQueue::Motion(int x, int y) {
  const int16_t cx = ClampX(x), cy = ClampY(y);
  if (cx == live_.x && cy == live_.y) return;
  live_.x = cx;
  live_.y = cy;
  // Every position is queued (coalesced with a motion at the tail), so the
  // last position before a release is seen even when the release follows
  // at once.
  if (tail_is_motion_ && !queue_.empty()) {
    queue_.back() = live_;
  } else {
    queue_.push_back(live_);
    tail_is_motion_ = true;
  }
}

void PointerQueue::Buttons(int buttons, int x, int y) {
  raw_buttons_ = static_cast<int16_t>(buttons & 3);
  masked_ = static_cast<int16_t>(masked_ & raw_buttons_);  // a release ends its mask
  const int16_t b = static_cast<int16_t>(raw_buttons_ & ~masked_);
  if (b == live_.buttons) {
    Motion(x, y);
    return;
  }
  live_ = PointerState{b, ClampX(x), ClampY(y)};
  queue_.push_back(live_);
  tail_is_motion_ = false;
}

PointerState PointerQueue::Read() {
  PointerState state = live_;
  if (!queue_.empty()) {
    state = queue_.front();
    queue_.pop_front();
    if (queue_.empty()) tail_is_motion_ = false;
  }
  if ((state.buttons & 1) != 0 && (delivered_.buttons & 1) == 0) last_press_ = state;
  delivered_ = state;
  return state;
}

void PointerQueue::MoveTo(int x, int y) {
  Motion(x, y);
}

void PointerQueue::DropTransitions() {
  queue_.clear();
  tail_is_motion_ = false;
  // A button the program last saw held and that is still down stays held
  // (a drag paused by the destination marks goes on); one pressed during
  // the wait is masked.
  const auto held = static_cast<int16_t>(raw_buttons_ & delivered_.buttons);
  masked_ = static_cast<int16_t>(raw_buttons_ & ~held);
  live_.buttons = held;
}

}  // namespace gambitry
