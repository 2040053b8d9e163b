// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted UCI engine of fake_uci/ as the engine of a test: the script
// and the log of what it received live in a temporary directory, and the
// environment points GAMBITRY_ENGINE at it.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/machine.h"

namespace gambitry::testing {

// A greeting that offers MultiPV, and readyok.
inline constexpr const char* kFakeGreeting =
    "on uci\n"
    "say id name Fake Engine 1.0\n"
    "say option name Hash type spin default 16 min 1 max 1024\n"
    "say option name MultiPV type spin default 1 min 1 max 500\n"
    "say uciok\n"
    "on isready\n"
    "say readyok\n";

class FakeEngine {
 public:
  // script: the lines after the greeting (kFakeGreeting is put first unless
  // greet is false).
  explicit FakeEngine(const std::string& script, bool greet = true) {
    script_ = dir_.path() / "script";
    log_ = dir_.path() / "log";
    std::ofstream(script_) << (greet ? kFakeGreeting : "") << script;
    setenv("GAMBITRY_ENGINE", GAMBITRY_FAKE_UCI, 1);
    setenv("FAKE_UCI_SCRIPT", script_.c_str(), 1);
    setenv("FAKE_UCI_LOG", log_.c_str(), 1);
  }
  ~FakeEngine() {
    unsetenv("GAMBITRY_ENGINE");
    unsetenv("FAKE_UCI_SCRIPT");
    unsetenv("FAKE_UCI_LOG");
  }

  // Everything received so far, one line each, with the "done" marks.
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Saw(const std::string& text) const { return Log().find(text) != std::string::npos; }
  // Waits (really: the engine is a process of its own) until the log holds
  // text; false after seconds.
  bool WaitFor(const std::string& text, double seconds = 20) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The position line the engine was sent last, "" when none.
  std::string PositionSent() const {
    std::istringstream in(Log());
    std::string line, last;
    while (std::getline(in, line)) {
      if (line.rfind("position ", 0) == 0) last = line;
    }
    return last;
  }

 private:
  TempDir dir_;
  std::filesystem::path script_;
  std::filesystem::path log_;
};

}  // namespace gambitry::testing
