// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/errors.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/message_box.h"

namespace gambitry {
namespace {

enum class Shown { Nothing, Box, TextScreen };
// What follows the message.
enum class Then {
  Continue,      // continue with the next step
  End,           // end the program
  KeyThenRetry,  // wait for a key, retry
  KeyXEndsElseRetry,
  WaitThenRetry,  // five seconds, retry
  KeyXEndsElseContinue,
  WaitThenContinue,
  KeyThenContinue,
};

struct HandlerRow {
  int error;
  const char* message;
  Shown shown;
  Then then;
  int16_t FileErrorFlags::*flag;  // set before continuing; null for none
};

// What the keys do, shown under the message of a box that waits for one.
const char* KeyHint(Then then) {
  switch (then) {
    case Then::KeyThenRetry: return "Press any key to try again";
    case Then::KeyXEndsElseRetry: return "Any other key tries again";
    case Then::KeyXEndsElseContinue: return "Any other key goes on without printing";
    case Then::KeyThenContinue: return "Press any key to go on";
    default: return nullptr;
  }
}

// The handler's table: every error the program knows, its own message and
// what comes after it. Anything not listed ends the program at once.
constexpr std::array<HandlerRow, 16> kRows = {{
    {5, nullptr, Shown::Nothing, Then::Continue, nullptr},
    {7, "You are out of memory - exiting program.", Shown::TextScreen, Then::End, nullptr},
    {14, "You are out of string space - exiting program.", Shown::TextScreen, Then::End, nullptr},
    {24, "Device Timeout - power up device, put it on line, etc.  Press 'X' to exit program", Shown::Box,
     Then::KeyXEndsElseRetry, nullptr},
    {25, "Device Fault...", Shown::Box, Then::KeyThenRetry, nullptr},
    {27, "Printer Out Of Paper.", Shown::Box, Then::KeyThenRetry, nullptr},
    {52, "Bad File Name", Shown::Box, Then::Continue, nullptr},
    {53, "File not found", Shown::Box, Then::Continue, &FileErrorFlags::FileNotFound},
    {57, "Device I/O error", Shown::Box, Then::WaitThenRetry, nullptr},
    // A full disk fails the write and no more: the save or comment that
    // needed it says so, and the game on the board stays to be saved again.
    {61, "DISK FULL...", Shown::Box, Then::Continue, &FileErrorFlags::DiskFull},
    {64, "Bad File Name", Shown::Box, Then::WaitThenContinue, &FileErrorFlags::BadFileName},
    {68, "Device Unavailable...Press 'X' to exit program", Shown::Box, Then::KeyXEndsElseContinue,
     &FileErrorFlags::DeviceUnavailable},
    {71, "Disk not ready...", Shown::Box, Then::KeyThenRetry, nullptr},
    {72, "DISK MEDIA ERROR - Exiting Program.", Shown::Box, Then::End, nullptr},
    {75, nullptr, Shown::Nothing, Then::Continue, &FileErrorFlags::FileAccessError},
    {76, "Path Not Found...", Shown::Box, Then::KeyThenContinue, &FileErrorFlags::PathNotFound},
}};

const HandlerRow* FindRow(int error) {
  for (const HandlerRow& row : kRows) {
    if (row.error == error) return &row;
  }
  return nullptr;
}

bool IsX(const std::string& key) {
  return key == "X" || key == "x";
}

// The message alone on the text screen, then the end of the program (an
// error end: status 1).
[[noreturn]] void ShowAndEnd(State& s, const char* message) {
  s.P.ClearScreen();
  s.P.TextScreen();
  s.P.Locate(12, 20);
  s.P.PrintLine(message);
  s.P.WaitSeconds(5);
  throw ProgramEnd(1);
}

}  // namespace

ErrorOutcome HandleError(State& s, int error) {
  const HandlerRow* row = FindRow(error);
  if (row == nullptr) throw ProgramEnd(1);
  if (row->shown == Shown::TextScreen) ShowAndEnd(s, row->message);
  // A box that waits for a key stays up, with what the keys do, until the
  // key comes: the board behind it would ask for nothing.
  const char* hint = KeyHint(row->then);
  std::string key;
  if (row->shown == Shown::Box) {
    if (hint != nullptr) {
      key = ShowMessageBoxUntilKey(s, row->message, hint);
    } else {
      ShowMessageBox(s, row->message);
    }
  } else if (hint != nullptr) {
    key = s.P.WaitKey();
  }

  switch (row->then) {
    case Then::End: throw ProgramEnd(1);
    case Then::KeyThenRetry: return ErrorOutcome::Retry;
    case Then::KeyXEndsElseRetry:
      if (IsX(key)) throw ProgramEnd(1);
      return ErrorOutcome::Retry;
    case Then::WaitThenRetry: s.P.WaitSeconds(5); return ErrorOutcome::Retry;
    case Then::KeyXEndsElseContinue:
      if (IsX(key)) throw ProgramEnd(1);
      break;
    case Then::WaitThenContinue: s.P.WaitSeconds(5); break;
    case Then::KeyThenContinue: break;
    case Then::Continue: break;
  }
  if (row->flag != nullptr) s.Errors.*(row->flag) = kTrue;
  return ErrorOutcome::Continue;
}

void TellUnusablePictures(State& s) {
  PictureState& pics = s.Pics;
  const size_t told_before = pics.Told.size();
  const auto untold = [&pics](const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
      if (std::find(pics.Told.begin(), pics.Told.end(), name) != pics.Told.end()) continue;
      pics.Told.push_back(name);
      list.append(list.empty() ? "" : ", ").append(name);
    }
    return list;
  };
  const std::string not_found = untold(pics.NotFound);
  const std::string unreadable = untold(pics.Unreadable);
  if (not_found.empty() && unreadable.empty()) return;
  std::vector<std::string> rows;
  if (!not_found.empty()) rows.push_back("Picture files not found: " + not_found);
  if (!unreadable.empty()) rows.push_back("Picture files that cannot be read: " + unreadable);
  std::string dirs;
  for (const auto& dir : s.P.files().SearchedDirectories())
    dirs.append(dirs.empty() ? "" : ", ").append(dir.string());
  rows.push_back("Looked for in: " + dirs);
  const bool one = pics.Told.size() - told_before == 1;
  rows.emplace_back(one ? "The board is shown without it." : "The board is shown without them.");
  ShowMessageRows(s, rows);
}

void InstallErrorHandler(State& s) {
  s.P.InstallErrorHandler([&s](int error) { return HandleError(s, error); });
}

}  // namespace gambitry
