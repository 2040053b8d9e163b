// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory PC for tests: no window, a virtual clock, scripted pointer
// and keys, paper in memory.
//
// Input is scripted as steps. A step is delivered (its events pushed into
// the pointer queue and the key buffer) when the program pumps with a wait,
// that is when it has taken everything before it and is polling idle, so a
// script plays like a user who acts whenever the program is ready. When the
// script is used up and the program waits for input again, Pump throws
// ScriptExhausted instead of hanging.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/printer.h"

namespace gambitry {

class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the test script has no more input") {}
};

struct ScriptEvent {
  enum class Kind { Motion, Buttons, Key, Call } kind = Kind::Motion;
  int buttons = 0;
  int x = 0;
  int y = 0;
  std::string key;
  std::function<void()> call;  // Kind::Call: runs when delivered (checks mid-script)
};

class HeadlessBackend : public Backend {
 public:
  // Virtual clock starts at 10:00:00.
  HeadlessBackend() = default;

  // --- script ----------------------------------------------------------------
  // Appends a step holding the given events.
  void AddStep(std::vector<ScriptEvent> events);
  // Convenience steps.
  void Move(int x, int y);                    // motion, buttons as they are
  void Press(int x, int y, int buttons = 1);  // buttons down at (x, y)
  void Release(int x, int y);                 // all buttons up at (x, y)
  void Key(std::string key);                  // one key
  void Type(std::string_view text);           // one step per character
  void Call(std::function<void()> fn);
  // A call that waits for something outside the program (another process)
  // without holding the program up: the program keeps pumping meanwhile.
  void CallWhen(std::function<bool()> ready, std::function<void()> fn, double real_seconds = 20);
  size_t StepsLeft() const { return steps_.size(); }
  // How many waiting pumps may pass with an empty script before
  // ScriptExhausted (a polling loop pumps many times).
  int idle_limit = 2000;
  // The scripted user acts at every pump, not only when the program waits,
  // as a window's events come in whenever they are pumped.
  bool acts_at_every_pump = false;

  // --- observations ----------------------------------------------------------
  int beeps = 0;
  bool pointer_visible = false;
  MemoryPrinter printer;
  double now = 36000.0;       // seconds since midnight, virtual
  double monotonic = 1000.0;  // virtual monotonic clock
  double slept = 0.0;         // total virtual sleep

  // --- Backend -----------------------------------------------------------------
  void Pump(Screen& screen, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) override;
  double SecondsSinceMidnight() override { return now; }
  double MonotonicSeconds() override { return monotonic; }
  void Sleep(double seconds) override;
  void Beep() override { ++beeps; }
  void SetPointerVisible(bool visible) override { pointer_visible = visible; }
  Printer& LinePrinter() override { return printer; }

 private:
  struct Step {
    std::vector<ScriptEvent> events;
    // A step made by CallWhen waits, pump after pump, until ready holds or
    // the real time until has passed.
    std::function<bool()> ready;
    std::chrono::steady_clock::time_point until{};
  };
  std::deque<Step> steps_;
  int idle_pumps_ = 0;
  int buttons_ = 0;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace gambitry
