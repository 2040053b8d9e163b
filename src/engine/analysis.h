// SPDX-License-Identifier: GPL-3.0-or-later
// One conversation with a UCI engine: the handshake (uci / uciok, options,
// isready / readyok), then searches of positions given as FEN, read as the
// engine reports them. Nothing here waits longer than the caller asks, so a
// window can keep working while the engine thinks.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/engine_process.h"
#include "engine/uci_text.h"

namespace gambitry::engine {

struct EngineSettings {
  int MultiPv = 3;             // best lines asked for, where the engine offers it
  double AnswerSeconds = 5.0;  // for uciok and readyok
  double GraceSeconds = 0.5;   // between "quit" and the kill
};

// One of the engine's best lines as last reported.
struct EngineLine {
  bool Reported = false;  // the engine has given this line
  int Depth = 0;
  Score Value;
  std::vector<std::string> Moves;  // UCI form
};

class EngineSession {
 public:
  enum class Phase {
    Idle,       // nothing started
    Greeting,   // "uci" sent, waiting for uciok
    Readying,   // "isready" sent, waiting for readyok
    Ready,      // waiting for a position
    Searching,  // "go" sent, lines coming
    Finished,   // the search ended by itself (bestmove)
    Failed,     // see Failure()
  };

  explicit EngineSession(EngineSettings settings = {}) : settings_(settings) {}
  ~EngineSession() { Stop(); }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Starts the program and greets it. False, with Failure(), when it does
  // not start.
  bool Start(const std::string& program);
  // Searches the position with a go command ("go infinite", "go depth 18");
  // sent as soon as the engine is ready. Lines of an earlier search go.
  void Search(const FenFields& position, const std::string& go);

  // Reads what the engine wrote, waiting up to timeout_ms for it; checks
  // the time-outs. True when anything shown (name, lines, phase) changed.
  bool Poll(int timeout_ms);

  // Ends the search and the engine: stop, quit, kill after the grace.
  void Stop();

  Phase CurrentPhase() const { return phase_; }
  const std::string& Failure() const { return failure_; }
  const std::string& EngineName() const { return name_; }
  // Indexed by multipv - 1; a line not yet reported has Depth 0.
  const std::vector<EngineLine>& Lines() const { return lines_; }
  int Depth() const { return depth_; }
  int SelDepth() const { return seldepth_; }
  long long Nodes() const { return nodes_; }
  long long TimeMs() const { return time_ms_; }
  int LinesAsked() const { return multipv_; }

 private:
  using Clock = std::chrono::steady_clock;
  void Fail(const std::string& why);
  void Handle(const std::string& line);
  void HandleInfo(const std::string& line);
  void SendSearch();
  bool Send(const std::string& line);

  EngineSettings settings_;
  EngineProcess process_;
  Phase phase_ = Phase::Idle;
  std::string failure_;
  std::string name_;
  bool offers_multipv_ = false;
  int multipv_max_ = 1;
  bool offers_analyse_mode_ = false;
  int multipv_ = 1;
  bool search_waiting_ = false;
  FenFields position_;
  std::string go_;
  std::vector<EngineLine> lines_;
  int depth_ = 0;
  int seldepth_ = 0;
  long long nodes_ = 0;
  long long time_ms_ = 0;
  int banner_lines_ = 0;
  Clock::time_point deadline_{};
  bool changed_ = false;
};

}  // namespace gambitry::engine
