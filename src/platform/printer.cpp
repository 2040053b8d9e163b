// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/dos_files.h"

// Sends printed text to an append-mode file or to an lp child process, and offers a printer with
// the same interface that keeps its lines in memory. SystemPrinter picks a target on the first
// Print or TabTo and forwards later calls to it. The file and lp printers share a base that tracks
// the column and hands the bytes to Emit, which opens the file or starts lp when none is open.
// EndJob finishes a partial line and closes the target, so later output opens a new one.
extern char** environ;

namespace gambitry {

namespace {

// Writes all of text to fd; 0 or an error number.
int WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop resumes at the first unwritten byte; an
    // interrupted call is simply repeated.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) return kErrDeviceUnavailable;
      return ErrorFromErrno(errno);
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Keeps the column of the line in progress, for TabTo.
class ColumnPrinter : public Printer {
 public:
  int Print(std::string_view text, bool end_line) override {
    std::string out(text);
    if (end_line) out += '\n';
    const int err = Emit(out);
    if (err != 0) return err;
    // The column moves only after Emit succeeded, so a failed call leaves it as it was. From
    // column 1, "abc" without a line end gives column 4.
    column_ = end_line ? 1 : column_ + static_cast<int>(text.size());
    return 0;
  }
  int TabTo(int column) override {
    // At column 4, TabTo(10) prints 6 blanks; a target at or before the current column prints
    // nothing.
    if (column <= column_) return 0;
    return Print(std::string(static_cast<size_t>(column - column_), ' '), false);
  }

 protected:
  virtual int Emit(std::string_view text) = 0;
  int column_ = 1;
};

// Appends to the file named by GAMBITRY_PRINTER.
class FilePrinter : public ColumnPrinter {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int EndJob() override {
    // A column other than 1 means a line is still open. If ending it fails, the file stays open
    // and a later EndJob can try again.
    if (column_ != 1) {
      const int err = Print("", true);
      if (err != 0) return err;
    }
    if (fd_ >= 0) {
      const int rc = ::close(fd_);
      // Forgotten before the result is checked, so the destructor can't close the same descriptor
      // number a second time.
      fd_ = -1;
      if (rc != 0) return ErrorFromErrno(errno);
    }
    return 0;
  }

 protected:
  int Emit(std::string_view text) override {
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd_ < 0) return kErrDeviceUnavailable;
    }
    return WriteAll(fd_, text);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Feeds a job to the print service's lp command on its standard input.
class LpPrinter : public ColumnPrinter {
 public:
  explicit LpPrinter(std::string lp) : lp_(std::move(lp)) {}
  ~LpPrinter() override { Finish(); }
  int EndJob() override {
    if (column_ != 1) {
      const int err = Print("", true);
      if (err != 0) return err;
    }
    return Finish();
  }

 protected:
  int Emit(std::string_view text) override {
    if (pipe_ < 0) {
      const int err = Start();
      if (err != 0) return err;
    }
    // A dead lp must not kill the program with SIGPIPE.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old);
    const int err = WriteAll(pipe_, text);
    // The signal disposition belongs to the whole process, so the earlier one is put back after
    // each write. While SIGPIPE is ignored, a closed pipe shows up as EPIPE, which WriteAll turns
    // into an error number.
    sigaction(SIGPIPE, &old, nullptr);
    return err;
  }

 private:
  int Start() {
    int fds[2];
    // Close-on-exec keeps both original pipe ends out of lp; only the copy made on its standard
    // input survives. Were the write end inherited, lp would hold its own input open and not see
    // the end of the job.
    if (::pipe2(fds, O_CLOEXEC) != 0) return kErrDeviceUnavailable;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    char* argv[] = {lp_.data(), nullptr};
    const int rc = posix_spawn(&pid_, lp_.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
      ::close(fds[1]);
      // After a failed spawn the pid holds nothing usable; -1 keeps Finish from waiting on it.
      pid_ = -1;
      return kErrDeviceUnavailable;
    }
    pipe_ = fds[1];
    return 0;
  }
  // Closes the pipe before waiting: lp reads until end of input, so the other order could wait
  // forever. With no job running it just returns 0.
  int Finish() {
    int result = 0;
    if (pipe_ >= 0) {
      ::close(pipe_);
      pipe_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = kErrDeviceUnavailable;
      pid_ = -1;
    }
    column_ = 1;
    return result;
  }

  std::string lp_;
  pid_t pid_ = -1;
  int pipe_ = -1;
};

// No printer at all.
class NoPrinter : public Printer {
 public:
  int Print(std::string_view, bool) override { return kErrDeviceUnavailable; }
  int TabTo(int) override { return kErrDeviceUnavailable; }
  int EndJob() override { return 0; }
};

std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest(path);
  while (true) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty PATH entry stands for the current directory, so "/bin::/usr/bin" is searched as
    // "/bin", "." and "/usr/bin".
    if (dir.empty()) dir.push_back('.');  // (assigning "." trips a false -Wrestrict in GCC 12 -O2)
    const std::string candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

// Chooses the printer when the first line is printed, so a run that never
// prints never looks for one.
class SystemPrinter : public Printer {
 public:
  int Print(std::string_view text, bool end_line) override { return Get().Print(text, end_line); }
  int TabTo(int column) override { return Get().TabTo(column); }
  // Doesn't go through Get, so ending a job before anything was printed succeeds without choosing
  // a printer.
  int EndJob() override { return chosen_ ? chosen_->EndJob() : 0; }

 private:
  Printer& Get() {
    if (!chosen_) {
      const char* file = std::getenv("GAMBITRY_PRINTER");
      // An empty variable counts as unset. The choice is then kept for the life of this object.
      if (file != nullptr && *file != '\0') {
        chosen_ = std::make_unique<FilePrinter>(file);
      } else if (std::string lp = FindOnPath("lp"); !lp.empty()) {
        chosen_ = std::make_unique<LpPrinter>(lp);
      } else {
        chosen_ = std::make_unique<NoPrinter>();
      }
    }
    return *chosen_;
  }
  std::unique_ptr<Printer> chosen_;
};

}  // namespace

std::unique_ptr<Printer> MakeSystemPrinter() {
  return std::make_unique<SystemPrinter>();
}

int MemoryPrinter::Print(std::string_view text, bool end_line) {
  // With fail_with 27 and fail_count 2, two calls return 27 and add no text, and the third prints.
  // A negative count isn't decremented, so the failure lasts.
  if (fail_with != 0 && fail_count != 0) {
    if (fail_count > 0) --fail_count;
    return fail_with;
  }
  current += text;
  if (end_line) {
    lines.push_back(current);
    current.clear();
  }
  return 0;
}

int MemoryPrinter::TabTo(int column) {
  // The column comes from the length of the line in progress: "ab" and column 5 want 4 characters,
  // so 2 blanks are added.
  const size_t want = column > 1 ? static_cast<size_t>(column - 1) : 0;
  if (current.size() < want) return Print(std::string(want - current.size(), ' '), false);
  return 0;
}

int MemoryPrinter::EndJob() {
  if (!current.empty()) {
    lines.push_back(current);
    current.clear();
  }
  ++jobs;
  return 0;
}

}  // namespace gambitry
