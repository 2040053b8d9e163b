// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engine_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace gambitry::engine {
namespace {

// No UCI command or reply comes near this; a longer line means the program
// is not speaking UCI (or is writing binary).
constexpr size_t kLongestLine = 64 * 1024;
// The most one read takes, so an engine that writes without pause cannot
// keep the caller from its window.
constexpr size_t kMostPerRead = 256 * 1024;

// Writes all of text with SIGPIPE held back, so an engine that has ended
// makes the write fail with EPIPE instead of ending this program.
bool WriteAll(int fd, std::string_view text) {
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  bool ok = true;
  bool broke = false;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      broke = errno == EPIPE;
      ok = false;
      break;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  if (broke && !was_pending) {
    // Takes the SIGPIPE this write raised, so it never arrives later.
    const timespec none{0, 0};
    sigtimedwait(&pipe_set, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  return ok;
}

// The groups of the engines running, for EndEngineGroups: set at the
// start, cleared before the leader is reaped (its group id cannot be
// reused before). More engines at once than this go unlisted.
constexpr size_t kMostGroups = 8;
std::atomic<pid_t> g_groups[kMostGroups];
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

void ListGroup(pid_t group) {
  for (std::atomic<pid_t>& slot : g_groups) {
    pid_t none = 0;
    if (slot.compare_exchange_strong(none, group)) return;
  }
}

void UnlistGroup(pid_t group) {
  for (std::atomic<pid_t>& slot : g_groups) {
    pid_t listed = group;
    slot.compare_exchange_strong(listed, 0);
  }
}

}  // namespace

void EndEngineGroups() noexcept {
  for (const std::atomic<pid_t>& slot : g_groups) {
    const pid_t group = slot.load();
    if (group > 0) killpg(group, SIGKILL);
  }
}

EngineProcess::~EngineProcess() {
  Stop(0.2);
}

bool EngineProcess::Start(const std::string& program, std::string& why) {
  Stop(0);
  int in_pipe[2];   // we write, the engine reads
  int out_pipe[2];  // the engine writes, we read
  if (pipe2(in_pipe, O_CLOEXEC) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    why = std::strerror(errno);
    close(in_pipe[0]);
    close(in_pipe[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The engine starts with default signal handling and nothing blocked,
  // whatever this program holds back.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A group of its own: a wrapper script's children (the engine proper) end
  // with it, whatever way the program leaves the engine.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (err != 0) {
    why = std::strerror(err);
    close(in_pipe[1]);
    close(out_pipe[0]);
    return false;
  }
  pid_ = pid;
  ListGroup(pid);
  to_engine_ = in_pipe[1];
  from_engine_ = out_pipe[0];
  fcntl(from_engine_, F_SETFL, fcntl(from_engine_, F_GETFL) | O_NONBLOCK);
  partial_.clear();
  status_ = 0;
  reaped_ = false;
  return true;
}

bool EngineProcess::Send(std::string_view line) {
  if (to_engine_ < 0) return false;
  std::string text(line);
  text += '\n';
  return WriteAll(to_engine_, text);
}

ReadResult EngineProcess::Read(int timeout_ms, std::vector<std::string>& lines) {
  if (from_engine_ < 0) return ReadResult::Closed;
  pollfd p{from_engine_, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ReadResult::Nothing;
  const size_t before = lines.size();
  bool closed = false;
  char buffer[8192];
  for (size_t taken = 0; taken < kMostPerRead;) {
    const ssize_t n = read(from_engine_, buffer, sizeof buffer);
    if (n > 0) {
      taken += static_cast<size_t>(n);
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\n') {
          if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
          lines.push_back(std::move(partial_));
          partial_.clear();
        } else {
          partial_ += c;
        }
      }
      if (partial_.size() > kLongestLine) return ReadResult::TooLong;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) closed = true;
    break;  // EAGAIN: all there is for now
  }
  if (closed) {
    close(from_engine_);
    from_engine_ = -1;
    if (!partial_.empty()) lines.push_back(std::move(partial_));
    partial_.clear();
    return lines.size() > before ? ReadResult::Lines : ReadResult::Closed;
  }
  return lines.size() > before ? ReadResult::Lines : ReadResult::Nothing;
}

bool EngineProcess::Ended() {
  if (pid_ <= 0) return true;
  if (reaped_) return true;
  // Looked at without reaping: the group is ended before the leader's
  // process id is given up, so the kill can never reach a stranger.
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno == ECHILD) {
      UnlistGroup(pid_);
      reaped_ = true;
      status_ = 0;
      return true;
    }
    return false;
  }
  if (info.si_pid != pid_) return false;
  Reap();
  return true;
}

void EngineProcess::Reap() {
  // Whatever of the group outlives its leader goes with it.
  killpg(pid_, SIGKILL);
  UnlistGroup(pid_);
  int status = 0;
  pid_t r = 0;
  do {
    r = waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  status_ = r == pid_ ? status : 0;
  reaped_ = true;
}

std::string EngineProcess::EndText() {
  if (!reaped_) return {};
  if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
  if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0)
    return "exit status " + std::to_string(WEXITSTATUS(status_));
  return {};
}

void EngineProcess::Stop(double grace_seconds) {
  if (pid_ <= 0) {
    CloseFds();
    return;
  }
  if (!Ended()) {
    Send("quit");
    // Closing its input also tells an engine that missed "quit" to end.
    if (to_engine_ >= 0) close(to_engine_);
    to_engine_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(grace_seconds);
    while (!Ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!Ended()) Reap();
  }
  CloseFds();
  pid_ = -1;
}

void EngineProcess::CloseFds() {
  if (to_engine_ >= 0) close(to_engine_);
  if (from_engine_ >= 0) close(from_engine_);
  to_engine_ = -1;
  from_engine_ = -1;
}

}  // namespace gambitry::engine
