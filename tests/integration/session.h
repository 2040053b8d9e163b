// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted user at the headless machine: drags on the board, clicks and
// keys on the panel, with the record's invariants checked after every step.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/show_move.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "rules/move_table.h"
#include "shell/board_input.h"
#include "shell/errors.h"
#include "shell/panel.h"
#include "shell/program.h"
#include "shell/promotion_prompt.h"
#include "support/machine.h"
#include "support/recording_backend.h"

namespace gambitry::testing {

// Board squares by name, for readable scripts: Sq("e2") is 25.
constexpr int Sq(const char (&name)[3]) {
  return SquareAt(name[1] - '0', name[0] - 'a' + 1);
}
// A move as from * 100 + to, for Session::Play: M("e2", "e4") is 2545.
constexpr int M(const char (&from)[3], const char (&to)[3]) {
  return Sq(from) * 100 + Sq(to);
}

// Columns 62..80 of a panel row: label at 62, value from column on.
inline std::string PanelRow(const std::string& label, int column, const std::string& value) {
  std::string line(19, ' ');
  line.replace(0, label.size(), label);
  line.replace(static_cast<size_t>(column - 62), value.size(), value);
  return line;
}

// A point over the panel clear of every pointer band.
inline constexpr Pixel kPanelRest{560, 4};

// The pixel rows of a square's cell.
inline std::vector<uint8_t> SquarePixels(const Screen& screen, int square) {
  const Pixel o = SquareOrigin(square);
  std::vector<uint8_t> bits;
  for (int y = o.y; y < o.y + 25; ++y) {
    for (int x = o.x; x < o.x + 60; ++x) bits.push_back(screen.Pixel(x, y) ? 1 : 0);
  }
  return bits;
}

// The board area of the framebuffer: pixel columns 0..479.
inline std::vector<uint8_t> BoardPixels(const Screen& screen) {
  std::vector<uint8_t> bits;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < 480; ++x) bits.push_back(screen.Pixel(x, y) ? 1 : 0);
  }
  return bits;
}

// Also keeps the framebuffer of every distinct screen shown during a wait
// (destination marks, message boxes).
class PixelRecordingBackend : public RecordingBackend {
 public:
  void Sleep(double seconds) override {
    if (platform != nullptr) {
      const Screen& screen = platform->screen();
      if (frames.empty() || screen.Generation() != frame_generation_) {
        frames.push_back(screen.Bits());
        frame_generation_ = screen.Generation();
      }
    }
    // The user acts while the program waits (scripted steps only arrive
    // when it polls).
    if (during_wait) std::exchange(during_wait, nullptr)();
    RecordingBackend::Sleep(seconds);
  }
  std::vector<std::array<uint8_t, kBytesPerRow * kScreenHeight>> frames;
  // Runs once, at the next sleep of a timed wait.
  std::function<void()> during_wait;

 private:
  uint64_t frame_generation_ = 0;
};

using Frame = std::array<uint8_t, kBytesPerRow * kScreenHeight>;

inline bool FramePixel(const Frame& f, int x, int y) {
  return (f[static_cast<size_t>(y * kBytesPerRow + x / 8)] & (0x80 >> (x % 8))) != 0;
}

// Whether a square's cell differs between two frames.
inline bool SquareDiffers(const Frame& a, const Frame& b, int square) {
  const Pixel o = SquareOrigin(square);
  for (int y = o.y; y < o.y + 25; ++y) {
    for (int x = o.x; x < o.x + 60; ++x) {
      if (FramePixel(a, x, y) != FramePixel(b, x, y)) return true;
    }
  }
  return false;
}

// The squares 11..88 whose cells differ between two frames.
inline std::vector<int> DifferingSquares(const Frame& a, const Frame& b) {
  std::vector<int> out;
  for (int r = 1; r <= 8; ++r) {
    for (int f = 1; f <= 8; ++f) {
      if (SquareDiffers(a, b, SquareAt(r, f))) out.push_back(SquareAt(r, f));
    }
  }
  return out;
}

// The same moves in the same records: free records (line -1) may keep old
// field values, so only records in use are compared field by field.
inline std::string MovesDiffer(const RecordState& a, const RecordState& b) {
  for (int i = 0; i < kNodeCount; ++i) {
    const NodeRecord& x = a.NodeTable[static_cast<size_t>(i)];
    const NodeRecord& y = b.NodeTable[static_cast<size_t>(i)];
    const bool free_x = x.LineNum == -1;
    const bool free_y = y.LineNum == -1;
    if (free_x != free_y || (!free_x && !(x == y))) return "record " + std::to_string(i);
  }
  return "";
}

// The same lines in use, each with the same branch.
inline std::string LinesDiffer(const RecordState& a, const RecordState& b) {
  for (int i = 0; i < kLineCount; ++i) {
    const LineRecord& x = a.LineTable[static_cast<size_t>(i)];
    const LineRecord& y = b.LineTable[static_cast<size_t>(i)];
    if ((x.InUse != 0) != (y.InUse != 0) || (x.InUse != 0 && !(x == y))) return "line " + std::to_string(i);
  }
  return "";
}

struct Session {
  Session() : platform(backend, dir.path()), state(platform) {
    backend.platform = &platform;
    UseScreenView(state);
    UsePanelPromotionPrompt(state);
  }

  // --- the user's actions, each followed by the invariant check ---------------
  // The pointer comes to rest on from, presses there, jumps to to and
  // releases: the quickest drag a hand can make.
  // check: false when the drop waits for more input (the promotion prompt),
  // where the record is still being written.
  void Drag(int from, int to, bool check = true) {
    const Pixel a = CentreOf(from);
    const Pixel z = CentreOf(to);
    backend.Move(a.x, a.y);
    backend.Press(a.x, a.y);
    backend.Move(z.x, z.y);
    backend.Release(z.x, z.y);
    if (check) Check();
  }
  // Several drags, each given as from * 100 + to (2545 is e2-e4).
  void Play(const std::vector<int>& moves) {
    for (int m : moves) Drag(m / 100, m % 100);
  }
  // Press on from, pass through every square of path with the button held,
  // release on the last one (on from when path is empty).
  void SlowDrag(int from, const std::vector<int>& path) {
    const Pixel a = CentreOf(from);
    backend.Move(a.x, a.y);
    backend.Press(a.x, a.y);
    Pixel last = a;
    for (int sq : path) {
      last = CentreOf(sq);
      backend.Move(last.x, last.y);
    }
    backend.Release(last.x, last.y);
    Check();
  }
  void Key(const std::string& key) {
    ScriptPanelKey(backend, key);
    Check();
  }
  // A left click on the panel at (x, y): press, then release there.
  void Click(int x, int y) {
    backend.Move(x, y);
    backend.Press(x, y);
    backend.Release(x, y);
    Check();
  }
  // A key for a prompt that is waiting for one (no check: the command is
  // still running).
  void Answer(const std::string& key) { backend.Key(key); }
  void Then(std::function<void()> fn) { backend.Call(std::move(fn)); }
  // Notes the screen as it is at this point of the script.
  void NoteFrame(Frame& out) {
    Then([this, &out] { out = platform.screen().Bits(); });
  }
  // The screen shows exactly Board: redrawing every piece from Board
  // leaves the board's pixels as they were.
  void ExpectScreenShowsBoard() {
    Then([this] {
      const Frame before = platform.screen().Bits();
      EXPECT_TRUE(state.Pos.DisplayBoard == state.Pos.Board) << "DisplayBoard differs from Board";
      RedrawPieces(state);
      EXPECT_EQ(DifferingSquares(before, platform.screen().Bits()), std::vector<int>{})
          << "squares drawn otherwise than Board holds";
    });
  }
  void Check() {
    backend.Call([this] { EXPECT_EQ(CheckRecordInvariants(state.Rec), "") << "after step " << ++steps; });
  }

  // Ends the game with "X", "N" and runs the whole program.
  int Run(const std::string& command_line = "") {
    ScriptPanelKey(backend, "X");
    backend.Key("N");
    const int status = RunProgram(state, command_line);
    EXPECT_EQ(backend.StepsLeft(), 0u);
    return status;
  }

  std::string Row(int row, int first = 62, int last = 80) const {
    return RowText(platform, row, first, last);
  }
  // Snapshots taken while the program waited whose text shows needle at
  // (row, column).
  int WaitsShowing(int row, int column, const std::string& needle) const {
    int n = 0;
    for (const auto& snap : backend.snapshots) {
      if (TextAt(snap, row, column, needle.size()) == needle) ++n;
    }
    return n;
  }

  TempDir dir;
  PixelRecordingBackend backend;
  Platform platform;
  State state;
  int steps = 0;
};

// A code board from a picture of the eight ranks, rank 8 first, one
// character per square: upper case White, lower case Black, '.' empty.
inline BoardCells BoardFrom(const std::vector<std::string>& ranks) {
  BoardCells cells;
  cells.fill(kBorder);
  for (int r = 8; r >= 1; --r) {
    const std::string& row = ranks.at(static_cast<size_t>(8 - r));
    for (int f = 1; f <= 8; ++f) {
      const char c = row.at(static_cast<size_t>(f - 1));
      Code code = kEmpty;
      if (c != '.') {
        const bool white = c >= 'A' && c <= 'Z';
        code = Code(white ? 'W' : 'B', static_cast<char>(white ? c : c - 'a' + 'A'));
      }
      cells[static_cast<size_t>(SquareAt(r, f))] = code;
    }
  }
  return cells;
}

}  // namespace gambitry::testing
