// SPDX-License-Identifier: GPL-3.0-or-later
// One conversation with a UCI engine: the handshake (uci / uciok, options,
// isready / readyok), then searches of positions given as FEN, read as the
// engine reports them. Nothing here waits longer than the caller asks, so a
// window can keep working while the engine thinks.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_process.h"
#include "engine/uci_text.h"

namespace gambitry::engine {

// An engine option set by "setoption" after the greeting.
struct EngineOption {
  std::string Name;
  std::string Value;
  // Asked for by the user (GAMBITRY_ENGINE_OPTIONS): an engine without it
  // is reported. The program's own defaults are skipped quietly.
  bool Named = false;
};

// The variable of the engine's options: "Threads=4,Hash=512,MultiPV=3".
inline constexpr const char* kEngineOptionsVariable = "GAMBITRY_ENGINE_OPTIONS";

struct EngineSettings {
  int MultiPv = 3;             // best lines asked for, where the engine offers it
  bool MultiPvNamed = false;   // MultiPV came from the user
  double AnswerSeconds = 5.0;  // for uciok and readyok
  double StopSeconds = 5.0;    // for the bestmove that answers stop
  double GraceSeconds = 0.5;   // between "quit" and the kill
  std::vector<EngineOption> Options;
  // What of the variable could not be read, for the user ("" when all).
  std::string Problems;

  // The program's defaults (Threads half the cores, at least 1; Hash 256;
  // MultiPV 3), then GAMBITRY_ENGINE_OPTIONS from the environment.
  static EngineSettings FromEnvironment();
  // The defaults for a machine of cores cores, then text read over them.
  static EngineSettings FromText(std::string_view text, unsigned cores);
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
  // sent as soon as the engine is ready. Lines of an earlier search go: a
  // search still running is stopped first, and what the engine says of it
  // until its bestmove is passed over. An engine that ended after its last
  // bestmove (a one-shot engine, or one that ends once it has answered
  // stop) is started again for it, and so is one that does not answer stop
  // within StopSeconds (with a notice).
  void Search(const chess::Position& position, const std::string& go);
  // No search: a running one is stopped (a position with no move to play).
  void Halt();
  // The number of best lines asked for (clamped to what the engine offers);
  // a running search starts again with it.
  void SetLines(int count);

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
  long long Nps() const { return nps_; }  // nodes per second; 0 when not known
  int LinesAsked() const { return multipv_; }
  // Options of the settings the engine does not offer, and what of the
  // variable could not be read: said once, then cleared by TakeNotice.
  std::string TakeNotice();

 private:
  using Clock = std::chrono::steady_clock;
  void Fail(const std::string& why);
  void Handle(const std::string& line);
  void HandleInfo(const std::string& line);
  void SendSearch();
  void SendStop();
  // A new engine for the newest search, when one is wanted; what was to be
  // said is kept.
  void StartAgain();
  // Adds to what TakeNotice gives.
  void Notice(const std::string& text);
  bool Send(const std::string& line);
  void Greeted();
  void SendOptions();

  // An option the engine offers, as it spells it.
  struct Offered {
    std::string Name;
    bool Spin = false;
    long Min = 0;
    long Max = 0;
  };

  EngineSettings settings_;
  EngineProcess process_;
  Phase phase_ = Phase::Idle;
  std::string failure_;
  std::string name_;
  std::string program_;
  std::vector<Offered> offered_;
  std::string notice_;
  // Searches sent whose bestmove has not come: above 1, the engine still
  // speaks of a search stopped for a newer one.
  int open_searches_ = 0;
  bool ended_ = false;  // the engine ended on its own after a bestmove
  // Searches told to stop whose bestmove has not come, and when the oldest
  // of them is given up.
  int stopped_ = 0;
  Clock::time_point stop_deadline_{};
  bool last_was_bestmove_ = false;  // the engine's last line so far
  bool options_told_ = false;       // the options' notice is given once
  long long nps_ = 0;
  bool offers_multipv_ = false;
  int multipv_max_ = 1;
  bool offers_analyse_mode_ = false;
  int multipv_ = 1;
  bool search_waiting_ = false;
  chess::Position position_;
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
