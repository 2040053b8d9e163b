// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/panel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/panel_area.h"
#include "display/pictures.h"
#include "display/show_move.h"
#include "platform/platform.h"
#include "text/text.h"

namespace gambitry {
namespace {

void Label(State& s, int row, std::string_view text, int column = kPanelColumn) {
  s.P.PrintAt(row, column, text);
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

}  // namespace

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

// The board seen from the other side: every piece is drawn again at its
// turned place (the board picture's pattern is the same turned).
void TurnBoard(State& s) {
  s.Pos.BoardTurned = static_cast<int16_t>(~s.Pos.BoardTurned);
  RedrawPieces(s);
  if (s.Pos.BoardTurned == 0) s.P.PrintAt(kTurnedRow, kPanelColumn, Blanks(kPanelFullWidth));
  DrawPanel(s);
}

void ShowLineAndNodeRows(State& s) {
  Label(s, 1, "Curr Linenum:");
  NumberField(s, 77, s.Rec.CurrentLine);
  Label(s, 3, "Curr NodeNum:");
  NumberField(s, 77, s.Rec.NodeBuffer.NodeNum);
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
  return Wrap(text, kPanelWidth);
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

void EndPanelNote(State& s) {
  if (s.Note.Rows.empty()) return;
  s.Note.Rows.clear();
  ClearPanel(s, kFirstNoteRow, kLastNoteRow + 1, true);
}

}  // namespace gambitry
