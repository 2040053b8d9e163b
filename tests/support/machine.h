// SPDX-License-Identifier: GPL-3.0-or-later
// A whole headless PC with a fresh State, for tests; and helpers that script
// a user on it (square-level drags, panel clicks, keys).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "display/board_geometry.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "state/state.h"

namespace gambitry::testing {

// A fresh temporary directory (removed at destruction) as the current
// directory of the machine's files; picture files and the help file are
// found through GAMBITRY_DATA_DIR (the build's data directory).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Machine {
  Machine();
  TempDir dir;
  HeadlessBackend backend;
  Platform platform;
  State state;
};

// The centre pixel of a square's cell on the board.
Pixel CentreOf(int square);
// Scripts a drag with the left button: rest on from, press, move to to, release.
void ScriptDrag(HeadlessBackend& b, int from, int to);
// Scripts the pointer over the panel (no button) and then one key.
void ScriptPanelKey(HeadlessBackend& b, const std::string& key);

// Text of a screen row (PC codes), columns first..last inclusive.
std::string RowText(const Platform& p, int row, int first = 1, int last = 80);
// Rows 1..24, columns first..last, trailing blanks removed: by default the
// panel as a dialog leaves it.
std::vector<std::string> PanelRows(const Platform& p, int first = 62, int last = 80);

// The program's board screen: graphics mode, the view on the board.
void ShowBoardScreen(Platform& p);

}  // namespace gambitry::testing
