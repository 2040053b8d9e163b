// SPDX-License-Identifier: GPL-3.0-or-later
// The engine runs while the screen is open and not a moment longer. Its
// output is read in short waits between looks at the window, so the window
// (F12, closing it) works throughout; the screen is written row by row over
// what it showed, at most a few times a second, so nothing flickers.
//
// The parts: the engine session that follows the board (analysis_engine),
// the keys that move in the game on the board screen under this one
// (analysis_keys), the drawing (analysis_view); here the loop that ties
// them together.
#include "shell/analysis_screen.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "shell/analysis_engine.h"
#include "shell/analysis_keys.h"
#include "shell/analysis_view.h"
#include "shell/message_box.h"

namespace gambitry {
namespace {

using Clock = std::chrono::steady_clock;

// The longest wait for the engine between two looks at the window.
constexpr int kSliceMs = 20;

void Tell(State& s, const std::string& message) {
  ShowMessage(s, message);
}

class AnalysisScreen {
 public:
  AnalysisScreen(State& s, const AnalysisOptions& options, std::string program)
      : s_(s),
        p_(s.P),
        engine_(options.Settings, std::move(program), options.Settings.MultiPv),
        board_(s.P),
        view_(s, engine_, prompt_),
        keys_(s, board_, engine_, prompt_),
        interval_(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::max(0.0, options.RedrawSeconds)))) {}

  // Runs until Q or Esc, or the engine fails; the failure's message or "".
  std::string Run() {
    p_.TextScreen();
    // Whatever the game's operations have to say goes on the status row.
    MessageHooksOf(s_).StatusRow = [this](std::string_view message) {
      prompt_.Message = std::string(message);
    };
    // Shift with a digit is a key of this screen: read as the key.
    p_.ReadShiftedDigits(true);
    struct Unhook {
      State& s;
      ~Unhook() {
        MessageHooksOf(s).StatusRow = nullptr;
        s.P.ReadShiftedDigits(false);
      }
    } unhook{s_};
    engine_.NewPosition(s_);
    view_.DrawAll();
    last_draw_ = Clock::now();
    while (Step()) {
    }
    engine_.Stop();
    const std::string failure = engine_.Failed() ? engine_.Session().Failure() : "";
    board_.GiveBack();
    return failure;
  }

 private:
  // One look at the engine and one at the window; false when the screen
  // closes (Q or Esc, or the engine failed).
  bool Step() {
    int wait = kSliceMs;
    if (pending_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(last_draw_ + interval_ - Clock::now())
              .count();
      wait = static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
    }
    const bool changed = engine_.Poll(wait);
    if (!engine_.Asked()) p_.Pump(wait);
    if (engine_.Failed()) return false;
    if (const std::string notice = engine_.TakeNotice(); !notice.empty()) {
      prompt_.Message = notice;
      view_.DrawMessage();
    }
    pending_ = pending_ || changed;
    // The first line the engine finds is shown at once.
    const bool first_line = !line_shown_ && engine_.HasLine();
    if (pending_ && (first_line || Clock::now() - last_draw_ >= interval_)) {
      view_.DrawAnalysis();
      last_draw_ = Clock::now();
      pending_ = false;
      line_shown_ = line_shown_ || first_line;
    }
    // The window's events. A wait for input only once the engine searches
    // and the screen shows all it has said: a scripted user (the tests)
    // then acts on what is shown, never in the middle of the greeting.
    p_.Pump(engine_.Searching() && !pending_ && !changed ? 1 : 0);
    while (p_.keys().Pending()) {
      const std::string key = p_.keys().Pop();
      if (keys_.Closes(key)) return false;  // what follows Q stays for the panel
      if (Answer(key)) {
        line_shown_ = false;
        pending_ = false;
        last_draw_ = Clock::now();
      }
    }
    return true;
  }

  // A key on the screen, drawn; true when the position or the lines changed.
  bool Answer(const std::string& key) {
    switch (keys_.Act(key, view_.ShownLines())) {
      case KeyEffect::None: return false;
      case KeyEffect::Message: view_.DrawMessage(); return false;
      case KeyEffect::All: view_.DrawAll(); return true;
    }
    return false;
  }

  State& s_;
  Platform& p_;
  AnalysisEngine engine_;
  AnalysisPrompt prompt_;
  BoardUnder board_;  // the board screen under this one, as the game left it
  AnalysisView view_;
  AnalysisKeys keys_;
  Clock::duration interval_;  // the shortest time between two redraws
  Clock::time_point last_draw_;
  bool pending_ = false;     // the engine said more than is drawn
  bool line_shown_ = false;  // the first line of this position is drawn
};

}  // namespace

void ShowAnalysisScreen(State& s) {
  AnalysisOptions options;
  options.Settings = engine::EngineSettings::FromEnvironment();
  ShowAnalysisScreen(s, options);
}

void ShowAnalysisScreen(State& s, const AnalysisOptions& options) {
  const engine::EnginePosition position = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  const engine::FoundEngine found = engine::FindEngine(options.Search);
  if (position.Impossible.empty() && found.Program.empty()) {
    Tell(s, found.Message);
    return;
  }
  // Everything the board screen holds comes back at the end as it was:
  // pixels, text grid, cursor, colours, view; after moves made here, as
  // those moves left it.
  AnalysisScreen screen(s, options, found.Program);
  const std::string failure = screen.Run();
  if (!failure.empty()) Tell(s, failure);
}

}  // namespace gambitry
