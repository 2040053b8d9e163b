// SPDX-License-Identifier: GPL-3.0-or-later
// A headless machine for the file dialogs: the error handler's flag rules
// stood in by a small table (the real handler lives in the shell), and
// every message box noted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/pictures.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "shell/message_box.h"
#include "support/machine.h"

namespace gambitry::testing {

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    p.InstallErrorHandler([this](int error) {
      errors.push_back(error);
      switch (error) {
        case 53: s.Errors.FileNotFound = kTrue; break;
        case 64: s.Errors.BadFileName = kTrue; break;
        case 68: s.Errors.DeviceUnavailable = kTrue; break;
        case 75: s.Errors.FileAccessError = kTrue; break;
        case 76: s.Errors.PathNotFound = kTrue; break;
        case 61: s.Errors.DiskFull = kTrue; break;
        case 72: throw ProgramEnd(1);  // a disk-media error ends the program
        default: break;
      }
      return ErrorOutcome::Continue;
    });
    MessageHooksOf(s).Listener = [this](std::string_view message) { messages.emplace_back(message); };
    testing::ShowBoardScreen(p);
    RunSetUpSequence(s, false);
    ResetGameRecord(s.Rec, s.Pos.Board);
  }

  std::filesystem::path Path(const std::string& name) const { return m.dir.path() / name; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // The names in the machine's directory (one level).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m.dir.path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // One typed line: its keys, then Enter.
  void TypeLine(const std::string& text) {
    m.backend.Type(text);
    m.backend.Key("\r");
  }
  std::string Row(int row, int first = 62, int last = 80) const { return RowText(p, row, first, last); }
  // The panel's command rows are on the screen (nothing else here draws
  // them: a dialog gave the panel back).
  bool PanelDrawn() const {
    return Row(13, 62, 78) == "Save Game:" + std::string(6, ' ') + "S" &&
           Row(21, 62, 78) == "Exit Program:" + std::string(3, ' ') + "X";
  }

  Machine m;
  Platform& p = m.platform;
  State& s = m.state;
  std::vector<int> errors;
  std::vector<std::string> messages;
};

}  // namespace gambitry::testing
