// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screen.h"

namespace gambitry {

// Puts a saved screen back, either whole or only its text, attributes and cursor state.
void Screen::RestoreFrom(const Screen& saved) {
  // Held across the assignment, which would otherwise replace it with saved's number.
  const uint64_t generation = generation_;
  *this = saved;
  generation_ = generation;
  Touch();
}

void Screen::RestoreTextFrom(const Screen& saved) {
  chars_ = saved.chars_;
  attrs_ = saved.attrs_;
  row_ = saved.row_;
  col_ = saved.col_;
  pending_wrap_ = saved.pending_wrap_;
  cursor_visible_ = saved.cursor_visible_;
  Touch();
}

}  // namespace gambitry
