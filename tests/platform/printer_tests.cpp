// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/printer.h"
#include "support/machine.h"

namespace gambitry {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The pointer getenv returns may become invalid once the environment changes, so the old value
    // is copied into a string before the setenv or unsetenv below. If the variable was not set,
    // old_ stays empty.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable did not exist, which is not the same as existing with
    // an empty value, so that case is undone with unsetenv.
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteScript(const fs::path& p, const std::string& text) {
  {
    // The inner scope closes the stream, so the text is flushed and no write handle is left open
    // when the script is run.
    std::ofstream out(p);
    out << text;
  }
  // This includes the execute bit, without which the script could not be started as a command.
  fs::permissions(p, fs::perms::owner_all);
}

TEST(SystemPrinter, AppendsToTheFileNamedByTheVariable) {
  TempDir dir;
  const fs::path paper = dir.path() / "paper.txt";
  ScopedEnv env("GAMBITRY_PRINTER", paper.c_str());
  auto printer = MakeSystemPrinter();
  EXPECT_EQ(printer->Print("line 1", true), 0);
  EXPECT_EQ(printer->Print("ab", false), 0);
  // After "ab" the next column is 3, so three blanks are written and "cd" starts in column 6.
  EXPECT_EQ(printer->TabTo(6), 0);
  EXPECT_EQ(printer->Print("cd", false), 0);
  EXPECT_EQ(printer->TabTo(3), 0);  // already past: nothing
  EXPECT_EQ(printer->EndJob(), 0);  // finishes the open line
  EXPECT_EQ(ReadFile(paper), "line 1\nab   cd\n");
  EXPECT_EQ(printer->Print("second job", true), 0);
  // The line was already finished by Print, so ending this job adds no second newline.
  EXPECT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(ReadFile(paper), "line 1\nab   cd\nsecond job\n");
}

TEST(SystemPrinter, AFileThatCannotBeOpenedIsAnUnavailableDevice) {
  TempDir dir;
  // The temporary path lives until the end of this statement, which is long enough because setenv
  // copies the value. Opening fails because the parent directories do not exist.
  ScopedEnv env("GAMBITRY_PRINTER", (dir.path() / "no" / "such" / "file").c_str());
  auto printer = MakeSystemPrinter();
  EXPECT_EQ(printer->Print("x", true), kErrDeviceUnavailable);
}

TEST(SystemPrinter, WithoutLpOrVariableEveryPrintFails) {
  // With PATH naming only an empty directory, there is no lp to find.
  TempDir empty_path;
  ScopedEnv env("GAMBITRY_PRINTER", nullptr);
  ScopedEnv path("PATH", empty_path.path().c_str());
  auto printer = MakeSystemPrinter();
  EXPECT_EQ(printer->Print("x", false), kErrDeviceUnavailable);
  EXPECT_EQ(printer->Print("x", true), kErrDeviceUnavailable);
  EXPECT_EQ(printer->TabTo(10), kErrDeviceUnavailable);
}

TEST(SystemPrinter, FeedsLpOnItsStandardInput) {
  TempDir bin;
  const fs::path out = bin.path() / "job.txt";
  // The redirection truncates the file at each start, so after the second job it holds only
  // "again", which shows that a new process ran.
  WriteScript(bin.path() / "lp", "#!/bin/sh\ncat > \"$GAMBITRY_TEST_LP_OUT\"\n");
  ScopedEnv env("GAMBITRY_PRINTER", nullptr);
  // The script's directory comes first so that it is found ahead of any installed lp; the other
  // directories let it find cat.
  ScopedEnv path("PATH", (bin.path().string() + ":/usr/bin:/bin").c_str());
  ScopedEnv target("GAMBITRY_TEST_LP_OUT", out.c_str());
  auto printer = MakeSystemPrinter();
  EXPECT_EQ(printer->Print("line number  3", true), 0);
  EXPECT_EQ(printer->Print("1. 25-45", false), 0);
  EXPECT_EQ(printer->EndJob(), 0);  // waits for lp
  EXPECT_EQ(ReadFile(out), "line number  3\n1. 25-45\n");
  // A later job starts a new lp.
  EXPECT_EQ(printer->Print("again", true), 0);
  EXPECT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(ReadFile(out), "again\n");
}

TEST(SystemPrinter, AFailingLpIsAnUnavailableDevice) {
  TempDir bin;
  // The script reads all its input before it fails, so Print still succeeds and the exit status
  // only comes out at EndJob.
  WriteScript(bin.path() / "lp", "#!/bin/sh\ncat > /dev/null\nexit 1\n");
  ScopedEnv env("GAMBITRY_PRINTER", nullptr);
  ScopedEnv path("PATH", (bin.path().string() + ":/usr/bin:/bin").c_str());
  auto printer = MakeSystemPrinter();
  EXPECT_EQ(printer->Print("x", true), 0);
  EXPECT_EQ(printer->EndJob(), kErrDeviceUnavailable);
}

TEST(MemoryPrinter, KeepsLinesAndFailsWhenTold) {
  MemoryPrinter p;
  EXPECT_EQ(p.Print("a", false), 0);
  EXPECT_EQ(p.TabTo(4), 0);
  EXPECT_EQ(p.Print("b", true), 0);
  EXPECT_EQ(p.Print("c", false), 0);
  EXPECT_EQ(p.EndJob(), 0);
  // From column 2, TabTo(4) adds two blanks, giving "a  b". EndJob turns the open "c" into a line
  // of its own.
  EXPECT_EQ(p.lines, (std::vector<std::string>{"a  b", "c"}));
  EXPECT_EQ(p.jobs, 1);

  // A positive fail_count is used up by failing prints: two return 27 and the third succeeds. Only
  // that one adds a line, taking the total from 2 to 3.
  p.fail_with = 27;
  p.fail_count = 2;
  EXPECT_EQ(p.Print("x", true), 27);
  EXPECT_EQ(p.Print("x", true), 27);
  EXPECT_EQ(p.Print("x", true), 0);
  EXPECT_EQ(p.lines.size(), 3u);
  // A negative count does not run out, so all five prints fail.
  p.fail_count = -1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.Print("y", true), 27);
  EXPECT_EQ(p.lines.size(), 3u);
}

}  // namespace
}  // namespace gambitry
