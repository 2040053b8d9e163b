// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine session tests share: the opening position as the engine
// is told it, and polling a session until something has happened.
#pragma once

#include <chrono>
#include <functional>

#include "engine/analysis.h"
#include "rules/position.h"

namespace gambitry::testing {

inline chess::Position Opening() {
  return chess::Position::Start();
}

// Polls until done() or seconds pass; true when done.
inline bool PollUntil(engine::EngineSession& session, const std::function<bool()>& done,
                      double seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    session.Poll(20);
  }
  return true;
}

}  // namespace gambitry::testing
