// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/commands.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "display/board_geometry.h"
#include "display/panel_area.h"
#include "listing/list_line.h"
#include "platform/platform.h"
#include "shell/analysis_screen.h"
#include "shell/annotation_screen.h"
#include "shell/board_input.h"
#include "shell/clipboard.h"
#include "shell/comment_editor.h"
#include "shell/explorer_screen.h"
#include "shell/file_dialogs.h"
#include "shell/help_screen.h"
#include "shell/line_commands.h"
#include "shell/line_info.h"
#include "shell/notation_screen.h"
#include "shell/panel.h"
#include "shell/setup_mode.h"
#include "shell/symbol_prompt.h"
#include "shell/typed_move.h"
#include "text/text.h"

namespace gambitry {
namespace {

// Extended keys as PollKey hands them over: code 0, then the scan code.
constexpr std::string_view kUpArrow{"\0H", 2};        // scan code 72
constexpr std::string_view kCtrlShiftC{"\0\xAE", 2};  // kKeyCtrlShiftC
constexpr std::string_view kDownArrow{"\0P", 2};      // scan code 80

void Label(State& s, int row, std::string_view text) {
  s.P.PrintAt(row, kPanelColumn, text);
}

void ClearPanelRow(State& s, int row, int blanks) {
  s.P.PrintAt(row, kPanelColumn, Blanks(blanks));
}

// --- pointer bands ---------------------------------------------------------

struct Band {
  int above;  // y greater than
  int below;  // y less than
  std::string_view key;
};

// The key letters at columns 77 to 80; the same in both forms of the panel.
constexpr int kBandLeft = 610;
constexpr std::array<Band, 9> kBands = {{
    {25, 43, "N"},
    {43, 59, "?"},
    {60, 74, kUpArrow},
    {74, 90, kDownArrow},
    {92, 105, "S"},
    {107, 124, "G"},
    {124, 139, "D"},
    {139, 150, "I"},
    {150, 169, "X"},
}};

// --- commands ----------------------------------------------------------------

void ExitPrompt(State& s) {
  s.Run.ExitRequested = kTrue;
  ClearPanelRow(s, 22, 17);
  Label(s, 22, "another (Y/N) ");
  s.P.Locate(22, 75, 1);
  const std::string key = UpperCase(s.P.WaitKey());
  s.P.Locate(22, 75, 0);  // the cursor shows only while a prompt waits
  if (key == "Y") {
    s.Run.RestartRequested = kTrue;
  } else if (key == "N") {
    s.Run.RestartRequested = kFalse;
  } else {
    s.Run.ExitRequested = kFalse;
    ClearPanelRow(s, 22, 17);
  }
}

// One key, so a single digit: lines from 10 on are reached with the arrows.
void LineNumberPrompt(State& s) {
  Label(s, 6, "Line Number:");
  s.P.Locate(6, 74, 1);
  const std::string key = s.P.WaitKey();
  s.P.Locate(6, 74, 0);
  const LineChoice choice = ChooseLine(s, key);
  if (choice.Result == LineChoice::AboveHigh) {
    ClearPanelRow(s, 6, 18);
    Label(s, 6, "High line is ");  // over the blanks, from column 62
    s.P.PrintNumber(s.Rec.HighLine);
    s.P.WaitSeconds(5);
    ClearPanelRow(s, 6, 17);
    return;
  }
  if (choice.Result == LineChoice::NoMoves) {
    // A number below HighLine whose line was freed by taking moves back:
    // said in the same place and for as long as the high line. The text
    // runs to column 80, so the row is cleared that far.
    ClearPanelRow(s, 6, 18);
    Label(s, 6, "Line");
    s.P.PrintNumber(choice.Line);
    s.P.Print("has no moves");
    s.P.WaitSeconds(5);
    ClearPanelRow(s, 6, kPanelFullWidth);
    return;
  }
  ClearPanelRow(s, 6, 17);
}

void NestedPoll(State& s) {
  PollPanel(s);
}

struct Command {
  std::string_view key;
  void (*action)(State&);
};

// In the order of comparison, after the record's walks (RunLineCommand).
constexpr std::array<Command, 20> kCommands = {{
    {"S", SaveGame},
    {"G", LoadGame},
    {"D", ListLine},
    {"X", ExitPrompt},
    {"N", LineNumberPrompt},
    {"?", ShowHelpScreen},
    {"I", ShowLineInfo},
    {"R", RedrawPieces},
    {"M", NestedPoll},
    {"E", ShowAnalysisScreen},
    {"A", ShowAnnotationScreen},
    {"O", ShowExplorerScreen},
    {"V", TurnBoard},
    {"U", SetUpMode},
    {"W", ShowNotationScreen},
    {"\r", TypedMovePrompt},  // Enter
    {"!", SymbolPrompt},
    {"\x16", PasteFromClipboard},       // Ctrl-V
    {"\x03", CopyPositionToClipboard},  // Ctrl-C
    {kCtrlShiftC, CopyGameToClipboard},
}};

}  // namespace

void PollInput(State& s) {
  const PointerState ps = s.P.ReadPointer();
  const bool right = (ps.buttons & 2) != 0;
  // While a piece is held only its release counts: the comment editor, the
  // panel's bands and its keys wait until the piece is let go.
  const bool held = s.Run.DragFrom != 0;
  if (right && !held) {
    EditComment(s);
    return;
  }
  if (ps.x > kBoardRightEdge && !held) {
    PollPanel(s, ps);
    return;
  }
  PollBoard(s, ps);
}

std::vector<std::string_view> PanelCommandKeys() {
  std::vector<std::string_view> keys = LineCommandKeys();
  for (const Command& command : kCommands) keys.push_back(command.key);
  return keys;
}

bool RunPanelCommand(State& s, std::string_view key) {
  if (RunLineCommand(s, key)) return true;
  return FollowingMoveTable(s, [&] {
    for (const Command& command : kCommands) {
      if (!key.empty() && key == command.key) {
        command.action(s);
        return true;
      }
    }
    return false;
  });
}

std::string_view PanelBandCommand(int x, int y) {
  if (x <= kBandLeft) return {};
  for (const Band& band : kBands) {
    if (y > band.above && y < band.below) return band.key;
  }
  return {};
}

void PollPanel(State& s) {
  PollPanel(s, s.P.ReadPointer());
}

void PollPanel(State& s, PointerState pointer) {
  const bool left = (pointer.buttons & 1) != 0;
  const bool right = (pointer.buttons & 2) != 0;
  if (right) {
    EditComment(s);
    return;
  }
  DrawPanel(s);
  std::string key;
  if (!left) {
    key = s.P.PollKey();
    if (key.empty()) return;
  } else {
    key = std::string(PanelBandCommand(pointer.x, pointer.y));
  }
  s.P.HidePointer();
  EndPanelNote(s);  // the next command brings the command rows back
  RunPanelCommand(s, UpperCase(key));
  DrawPanel(s);
  s.P.ShowPointer();
}

}  // namespace gambitry
