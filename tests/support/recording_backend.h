// SPDX-License-Identifier: GPL-3.0-or-later
// A headless backend that also notes what the screen showed whenever the
// program slept (title screen, message boxes, error screens), since nothing
// can look at the screen from outside during a wait.
#pragma once

#include <string>
#include <vector>

#include "display/show_move.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "state/state.h"
#include "support/machine.h"

namespace gambitry::testing {

struct SleepSnapshot {
  ScreenMode mode;
  std::vector<std::string> rows;  // rows 1..25, 80 PC codes each
  int foreground;
  int background;
  int border;
};

class RecordingBackend : public HeadlessBackend {
 public:
  // One note per distinct screen: WaitSeconds sleeps in slices.
  void Sleep(double seconds) override {
    if (platform != nullptr) {
      const Screen& screen = platform->screen();
      if (snapshots.empty() || screen.Generation() != noted_generation_) {
        SleepSnapshot snap{screen.Mode(), {}, screen.Foreground(), screen.Background(), screen.Border()};
        for (int r = 1; r <= kTextRows; ++r) snap.rows.push_back(screen.RowText(r));
        snapshots.push_back(std::move(snap));
        noted_generation_ = screen.Generation();
      }
    }
    HeadlessBackend::Sleep(seconds);
  }

  Platform* platform = nullptr;
  std::vector<SleepSnapshot> snapshots;

 private:
  uint64_t noted_generation_ = 0;
};

// A whole headless PC on a recording backend with a fresh State, over a
// temporary directory.
struct RecordingMachine {
  RecordingMachine() : platform(backend, dir.path()), state(platform) {
    backend.platform = &platform;
    UseScreenView(state);
  }
  TempDir dir;
  RecordingBackend backend;
  Platform platform;
  State state;
};

// Text at (row, column) of a snapshot, length characters.
inline std::string TextAt(const SleepSnapshot& snap, int row, int column, size_t length) {
  return snap.rows.at(static_cast<size_t>(row - 1)).substr(static_cast<size_t>(column - 1), length);
}

}  // namespace gambitry::testing
