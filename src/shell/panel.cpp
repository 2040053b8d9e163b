// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/panel.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/panel_area.h"
#include "display/pictures.h"
#include "display/show_move.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "listing/list_line.h"
#include "platform/platform.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "shell/analysis_screen.h"
#include "shell/annotation_screen.h"
#include "shell/clipboard.h"
#include "shell/comment_editor.h"
#include "shell/errors.h"
#include "shell/explorer_screen.h"
#include "shell/file_dialogs.h"
#include "shell/help_screen.h"
#include "shell/line_info.h"
#include "shell/message_box.h"
#include "shell/notation_screen.h"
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

void Label(State& s, int row, std::string_view text, int column = kPanelColumn) {
  s.P.Locate(row, column);
  s.P.Print(text);
}

// A number in the printed format at column (or straight after the cursor
// when that is further right), then the line end. A number that would run
// past column 80 loses its trailing blank and, if still too long, starts
// further left: a wrapped character would land on the board's picture. The
// rest of the row is blanked so no digit of a longer number stays behind.
void NumberField(State& s, int column, long value) {
  std::string text = NumberFormat(value);
  const int cursor = s.P.CursorColumn();
  int start = std::max(column, cursor);
  if (start + static_cast<int>(text.size()) - 1 > kPanelLastColumn) text = DecimalText(value);
  const int length = static_cast<int>(text.size());
  start = std::min(start, kPanelLastColumn + 1 - length);
  if (start >= cursor) {
    s.P.TabTo(start);
  } else {
    s.P.Locate(s.P.CursorRow(), start);
  }
  s.P.Print(text);
  s.P.Print(Blanks(kPanelLastColumn + 1 - start - length));
  s.P.PrintLine();
}

void TextField(State& s, int column, std::string_view text) {
  s.P.TabTo(column);
  s.P.Print(text);
  s.P.PrintLine();
}

void ClearPanelRow(State& s, int row, int blanks) {
  s.P.Locate(row, kPanelColumn);
  s.P.Print(Blanks(blanks));
}

// Which side is at the bottom, while it is Black's, on a row that no
// pointer band covers: it is no command (V turns the board back).
constexpr int kTurnedRow = 2;
// A note's rows lie between rows 3 and 21 (the line and node numbers and
// the Exit row stay); a short one where the program's messages always stood.
constexpr int kFirstNoteRow = 4;
constexpr int kLastNoteRow = 19;
constexpr int kUsualNoteRow = 16;
constexpr double kNoteSeconds = 5;

void DrawNoteRows(State& s) {
  const std::vector<std::string>& rows = s.Note.Rows;
  const int count = std::min(static_cast<int>(rows.size()), kLastNoteRow - kFirstNoteRow + 1);
  const int first = std::max(kFirstNoteRow, std::min(kUsualNoteRow, kLastNoteRow + 1 - count));
  for (int i = 0; i < count; ++i) {
    std::string row = rows[static_cast<size_t>(i)].substr(0, kPanelWidth);
    row.resize(kPanelWidth, ' ');
    Label(s, first + i, row);
  }
}

void EndPanelNote(State& s) {
  if (s.Note.Rows.empty()) return;
  s.Note.Rows.clear();
  ClearPanel(s, kFirstNoteRow, kLastNoteRow + 1, true);
}

void DrawNormalRows(State& s) {
  const RecordState& rec = s.Rec;
  Label(s, 1, "Curr Linenum:");
  NumberField(s, 77, rec.CurrentLine);
  Label(s, 3, "Curr NodeNum:");
  NumberField(s, 77, rec.NodeBuffer.NodeNum);
  Label(s, 5, "New Line num: ");
  TextField(s, 78, "N");
  Label(s, 7, "Help:");
  TextField(s, 78, "?");
  Label(s, 9, "Incrmnt Linenum:");
  TextField(s, 78, std::string(1, '\x18'));
  Label(s, 11, "Dcrmnt Linenum:");
  TextField(s, 78, std::string(1, '\x19'));
  Label(s, 13, "Save Game:");
  TextField(s, 78, "S");
  Label(s, 15, "Load game file:");
  TextField(s, 78, "G");
  Label(s, 17, "Move Tree:");
  TextField(s, 78, "D");
  Label(s, 19, "Line Info:");
  TextField(s, 78, "I");
}

void DrawInspectionRows(State& s) {
  const RecordState& rec = s.Rec;
  const NodeRecord& node = rec.NodeTable[static_cast<size_t>(std::clamp<int>(rec.CurrentNode, 0, NoNode))];
  Label(s, 1, "Curr Linenum:");
  NumberField(s, 77, node.LineNum);
  Label(s, 3, "Curr NodeNum:");
  NumberField(s, 77, node.NodeNum);
  Label(s, 5, "From Square: ");
  NumberField(s, 0, node.FromSquare);
  Label(s, 7, "Help:");
  TextField(s, 78, "?");
  Label(s, 9, "To Square:");
  NumberField(s, 0, node.ToSquare);
  Label(s, 11, "material:");
  TextField(s, 78, node.Material.Str());
  Label(s, 13, "Special:");
  TextField(s, 78, node.Special.Str());
  Label(s, 15, "Next Index: ");
  NumberField(s, 0, node.NextIndex);
  Label(s, 17, "Prev Index:");
  NumberField(s, 78, node.PrevIndex);
  Label(s, 19, "curindex%:");
  NumberField(s, 78, rec.CurrentNode);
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

// From the highest line the arrow opens a new line; the tables end at line
// 99, so another one is refused there with a message and nothing changes.
void OpenOrNextLine(State& s) {
  if (!NextLine(s)) ShowMessageBox(s, kNoMoreLines);
}

// T: what the take-back deletes takes its comments and symbols along. The
// game's first move stays, whether it was just played or reached by
// stepping: only a refused drop withdraws it (the board input).
void TakeBackCommand(State& s) {
  if (s.Rec.CurrentNode == 0) return;
  const auto before = std::make_unique<RecordState>(s.Rec);
  TakeBack(s);
  ForgetComments(s, PositionsGone(*before, s.Rec));
}

void PreviousLineCommand(State& s) {
  static_cast<void>(PreviousLine(s));
}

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

// The board seen from the other side: every piece is drawn again at its
// turned place (the board picture's pattern is the same turned).
void TurnBoard(State& s) {
  s.Pos.BoardTurned = static_cast<int16_t>(~s.Pos.BoardTurned);
  RedrawPieces(s);
  if (s.Pos.BoardTurned == 0) ClearPanelRow(s, kTurnedRow, kPanelFullWidth);
  DrawPanel(s);
}

void NestedPoll(State& s) {
  PollPanel(s);
}

// The record's commands take the core's part of the state, hence the
// small forwarding lambdas.
struct Command {
  std::string_view key;
  void (*action)(State&);
};

// In the order of comparison.
constexpr std::array<Command, 26> kCommands = {{
    {kUpArrow, OpenOrNextLine},
    {kDownArrow, PreviousLineCommand},
    {"S", SaveGame},
    {"G", LoadGame},
    {"D", ListLine},
    {"X", ExitPrompt},
    {"N", LineNumberPrompt},
    {"?", ShowHelpScreen},
    {"I", ShowLineInfo},
    {"R", RedrawPieces},
    {"B", [](State& s) { StepBack(s); }},
    {"F", [](State& s) { StepForward(s); }},
    {"T", TakeBackCommand},
    {"M", NestedPoll},
    {"L", [](State& s) { GoToLineEnd(s); }},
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

std::vector<std::string_view> PanelCommandKeys() {
  std::vector<std::string_view> keys;
  for (const Command& command : kCommands) keys.push_back(command.key);
  return keys;
}

LineChoice ChooseLine(State& s, std::string_view key) {
  if (key.empty() || key[0] < '0' || key[0] > '9') return {};
  const auto n = static_cast<int16_t>(key[0] - '0');
  if (n > s.Rec.HighLine) return {LineChoice::AboveHigh, n};
  if (!GoToLine(s, n)) return {LineChoice::NoMoves, n};
  return {LineChoice::Gone, n};
}

std::string LineChoice::Message(int16_t high_line) const {
  if (Result == AboveHigh) return "High line is " + std::to_string(high_line);
  if (Result == NoMoves) return "Line " + std::to_string(Line) + " has no moves";
  return {};
}

bool RunPanelCommand(State& s, std::string_view key) {
  const BoardCells board_before = s.Pos.Board;
  const int16_t side_before = s.Pos.WhiteToMove;
  const int16_t node_before = s.Rec.CurrentNode;
  bool found = false;
  for (const Command& command : kCommands) {
    if (!key.empty() && key == command.key) {
      command.action(s);
      found = true;
      break;
    }
  }
  // The move table is rebuilt when the side to move changes; a command
  // that walks an even number of moves ("L") shows another position with
  // the same side to move, so the table is rebuilt for it as after a move
  // (the pointer stays where it is, unlike a forced rebuild).
  if (s.Pos.WhiteToMove == side_before && s.Moves.MoveTableStale == kFalse &&
      (!(s.Pos.Board == board_before) || s.Rec.CurrentNode != node_before)) {
    s.Moves.MoveTableSide = static_cast<int16_t>(~s.Pos.WhiteToMove);
  }
  return found;
}

std::string_view PanelBandCommand(int x, int y) {
  if (x <= kBandLeft) return {};
  for (const Band& band : kBands) {
    if (y > band.above && y < band.below) return band.key;
  }
  return {};
}

void DrawPanel(State& s) {
  if (!s.Note.Rows.empty()) {
    ShowLineAndNodeRows(s);
    DrawNoteRows(s);
  } else if (s.Run.InspectMode != 0) {
    DrawInspectionRows(s);
  } else {
    DrawNormalRows(s);
  }
  // The usual view keeps the panel as it always was (turning back clears
  // the row).
  if (s.Pos.BoardTurned != 0) Label(s, kTurnedRow, "Black at bottom");
  Label(s, 21, "Exit Program:");
  TextField(s, 78, "X");
  Label(s, 22, "KEYBRD FLOW CTRL");
  Label(s, 23, "F", 65);
  s.P.TabTo(70);
  s.P.Print("B");
  s.P.TabTo(75);
  s.P.Print("T");
  Label(s, 24, "L", 67);
  s.P.TabTo(72);
  s.P.Print("R");
}

void ShowLineAndNodeRows(State& s) {
  Label(s, 1, "Curr Linenum:");
  NumberField(s, 77, s.Rec.CurrentLine);
  Label(s, 3, "Curr NodeNum:");
  NumberField(s, 77, s.Rec.NodeBuffer.NodeNum);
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

void RedrawPieces(State& s) {
  s.P.ClearScreen();
  // Switching to the graphics mode clears the whole screen, panel included:
  // only done when another mode is showing.
  if (s.P.screen().Mode() != ScreenMode::Graphics) s.P.GraphicsScreen();
  s.P.SetView(0, 0, 480, 199);
  PutBoardPicture(s);
  for (int i = 11; i <= 88; ++i) {
    ShowMove(s, std::nullopt, static_cast<Square>(i), s.Pos.Board[i], kFalse);
    s.Pos.DisplayBoard[i] = s.Pos.Board[i];
  }
}

std::vector<std::string> PanelRows(std::string_view text) {
  const auto width = static_cast<size_t>(kPanelWidth);
  std::vector<std::string> rows;
  std::string row;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(row);
      row.clear();
    }
    if (!row.empty()) row += ' ';
    // A word wider than a row fills rows of its own.
    while (row.size() + word.size() > width) {
      const size_t room = width - row.size();
      rows.push_back(row + std::string(word.substr(0, room)));
      row.clear();
      word.remove_prefix(room);
    }
    row += word;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

void ShowPanelNote(State& s, std::vector<std::string> rows) {
  ClearPanel(s, 1, kLastNoteRow + 1, true);
  s.Note.Rows = std::move(rows);
  s.Note.Shown = s.P.Timer();
  DrawPanel(s);
}

void EndPanelNoteWhenDue(State& s) {
  if (s.Note.Rows.empty()) return;
  double elapsed = s.P.Timer() - s.Note.Shown;
  if (elapsed < 0) elapsed += 24 * 60 * 60;  // past midnight
  if (elapsed < kNoteSeconds) return;
  EndPanelNote(s);
  DrawPanel(s);
}

void WirePanel(State& s) {
  s.Up.DrawPanel = [&s] { DrawPanel(s); };
}

}  // namespace gambitry
