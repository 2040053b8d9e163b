// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/headless_backend.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/keyboard.h"
#include "platform/pointer.h"

namespace gambitry {

void HeadlessBackend::AddStep(std::vector<ScriptEvent> events) {
  steps_.push_back(Step{std::move(events), {}, {}});
}

void HeadlessBackend::Move(int x, int y) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Motion;
  e.x = x;
  e.y = y;
  AddStep({e});
}

void HeadlessBackend::Press(int x, int y, int buttons) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Buttons;
  e.buttons = buttons;
  e.x = x;
  e.y = y;
  AddStep({e});
}

void HeadlessBackend::Release(int x, int y) {
  Press(x, y, 0);
}

void HeadlessBackend::Key(std::string key) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Key;
  e.key = std::move(key);
  AddStep({e});
}

void HeadlessBackend::Type(std::string_view text) {
  for (char c : text) Key(std::string(1, c));
}

void HeadlessBackend::Call(std::function<void()> fn) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Call;
  e.call = std::move(fn);
  AddStep({e});
}

void HeadlessBackend::CallWhen(std::function<bool()> ready, std::function<void()> fn, double real_seconds) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Call;
  e.call = std::move(fn);
  const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(real_seconds));
  steps_.push_back(Step{{e}, std::move(ready), std::chrono::steady_clock::now() + wait});
}

void HeadlessBackend::Pump(Screen&, PointerQueue& pointer, KeyBuffer& keys, int wait_ms) {
  // The scripted user acts whenever the program waits. A program only waits
  // for the kind of input it has used up, so what is left in the other
  // queue (a key typed over the board, pointer moves during a prompt) stays
  // for later, as on the old PC, and never holds the script back: a wait can
  // then always end, in the next step or in ScriptExhausted.
  if (wait_ms <= 0 && !acts_at_every_pump) return;
  if (steps_.empty()) {
    if (++idle_pumps_ > idle_limit) throw ScriptExhausted();
    return;
  }
  idle_pumps_ = 0;
  if (const Step& head = steps_.front();
      head.ready && !head.ready() && std::chrono::steady_clock::now() < head.until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  const std::vector<ScriptEvent> step = std::move(steps_.front().events);
  steps_.pop_front();
  for (const ScriptEvent& e : step) {
    switch (e.kind) {
      case ScriptEvent::Kind::Motion:
        x_ = e.x;
        y_ = e.y;
        pointer.Motion(x_, y_);
        break;
      case ScriptEvent::Kind::Buttons:
        buttons_ = e.buttons;
        x_ = e.x;
        y_ = e.y;
        pointer.Buttons(buttons_, x_, y_);
        break;
      case ScriptEvent::Kind::Key:
        if (!keys.Push(e.key)) Beep();
        break;
      case ScriptEvent::Kind::Call:
        if (e.call) e.call();
        break;
    }
  }
}

void HeadlessBackend::Sleep(double seconds) {
  if (!(seconds > 0)) return;
  now = std::fmod(now + seconds, 86400.0);
  monotonic += seconds;
  slept += seconds;
}

}  // namespace gambitry
