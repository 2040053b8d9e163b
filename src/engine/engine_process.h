// SPDX-License-Identifier: GPL-3.0-or-later
// A chess engine in a process of its own, talked to over two pipes: its
// standard input and output. Started without a shell, in a process group of
// its own; stopped with "quit", then killed after a short grace, and always
// reaped. Whenever it ends, the rest of its group is killed with it, so
// nothing a wrapper script started outlives it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace gambitry::engine {

// Kills the process group of every engine still running, with no other
// step: async-signal-safe, for the ways out of the program that run no
// destructor (a fatal signal, the display lost). Each group's leader is
// reaped by its EngineProcess as ever, if there is still time.
void EndEngineGroups() noexcept;

// What the read of the engine's output found.
enum class ReadResult {
  Lines,    // one or more whole lines (maybe none yet: a partial line came)
  Nothing,  // nothing within the timeout
  Closed,   // the engine closed its output: it has ended or crashed
  TooLong,  // a line longer than any UCI line: not an engine speaking UCI
};

class EngineProcess {
 public:
  EngineProcess() = default;
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Starts program (a path) with no arguments. False with why when it
  // cannot be started.
  bool Start(const std::string& program, std::string& why);
  bool Running() const { return pid_ > 0; }

  // Writes one line (the line end is added). False when the engine no
  // longer reads (it has ended); never raises SIGPIPE.
  bool Send(std::string_view line);

  // Waits up to timeout_ms (0: no wait) for output and appends the whole
  // lines read to lines, without their line ends.
  ReadResult Read(int timeout_ms, std::vector<std::string>& lines);

  // Sends "quit", waits up to grace_seconds for the engine to end, then
  // kills it; reaps it in any case. Nothing happens when none runs.
  void Stop(double grace_seconds);

  // After the engine ended: how, e.g. "killed by signal 11" or "exit
  // status 3"; empty while it runs or when it ended with status 0.
  std::string EndText();
  // Reaps the engine when it has ended; true when it has.
  bool Ended();

 private:
  void CloseFds();
  // Kills the whole group and reaps the leader (waiting for it).
  void Reap();

  pid_t pid_ = -1;
  int to_engine_ = -1;
  int from_engine_ = -1;
  std::string partial_;
  int status_ = 0;
  bool reaped_ = false;
};

}  // namespace gambitry::engine
