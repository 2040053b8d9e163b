// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/machine.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "display/show_move.h"

namespace gambitry::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gambitry-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real directory name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Members are built in declaration order, so dir and backend exist before platform takes them, and
// the directory is removed last.
Machine::Machine() : platform(backend, dir.path()), state(platform) {
  UseScreenView(state);
}

Pixel CentreOf(int square) {
  const Pixel origin = SquareOrigin(square);
  // Half of a 60 x 25 square, the height rounded down.
  return Pixel{static_cast<int16_t>(origin.x + 30), static_cast<int16_t>(origin.y + 12)};
}

void ScriptDrag(HeadlessBackend& b, int from, int to) {
  const Pixel a = CentreOf(from);
  const Pixel z = CentreOf(to);
  // The board poll drags from where it saw the pointer last: a hand always
  // comes to rest on the piece before pressing.
  b.Move(a.x, a.y);
  b.Press(a.x, a.y, 1);
  b.Move(z.x, z.y);
  b.Release(z.x, z.y);
}

void ScriptPanelKey(HeadlessBackend& b, const std::string& key) {
  ScriptEvent over_panel;
  over_panel.kind = ScriptEvent::Kind::Buttons;
  over_panel.buttons = 0;
  over_panel.x = 560;
  over_panel.y = 190;
  ScriptEvent typed;
  typed.kind = ScriptEvent::Kind::Key;
  typed.key = key;
  // Two steps, so the pointer is already right of the board, which ends at x = 480, when the key
  // comes.
  b.AddStep({over_panel});
  b.AddStep({typed});
}

std::vector<std::string> PanelRows(const Platform& p, int first, int last) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 24; ++r) {
    std::string text = RowText(p, r, first, last);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Blank rows stay as empty strings, so screen row r is always element r - 1.
    rows.push_back(text);
  }
  return rows;
}

void ShowBoardScreen(Platform& p) {
  p.GraphicsScreen();
  p.SetView(0, 0, 480, 199);
}

std::string RowText(const Platform& p, int row, int first, int last) {
  const std::string text = p.screen().RowText(row);
  if (first < 1) first = 1;
  if (last > kTextColumns) last = kTextColumns;
  if (last < first) return {};
  // Columns count from 1: 62 to 80 gives substr(61, 19).
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

}  // namespace gambitry::testing
