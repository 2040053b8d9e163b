// SPDX-License-Identifier: GPL-3.0-or-later
// The text is built once per visit from the game as the PGN export makes
// it, so what the screen shows is what the export writes; moving the mark
// only draws the rows again.
#include "shell/notation_screen.h"

#include <algorithm>

#include "charset/pc_charset.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "shell/clipboard.h"

namespace gambitry {
namespace {

constexpr int kFirstTextRow = 3;
constexpr int kTextRowsShown = 19;  // rows 3 to 21
constexpr int kStatusRow = 23;
constexpr int kKeysRow = 24;
constexpr size_t kWidth = kTextColumns;

void Put(Platform& p, int row, std::string text) {
  text.resize(kWidth, ' ');
  p.PrintAt(row, 1, text);
}

bool IsCloseKey(const std::string& key) {
  return key == "q" || key == "Q" || key == "\x1b";
}

}  // namespace

NotationView::NotationView(State& s) : s_(s) {
  notation_ = pgn::GameNotation(GameAsPgnTree(s), PlyBase(s.Rec));
  Layout();
  // The move shown on the board: the current move, or at a line's start
  // the move it branches off at (the same position).
  const RecordState& rec = s.Rec;
  int16_t shown = rec.CurrentNode;
  if (shown == NoNode || !HoldsMove(rec, shown)) shown = BranchNodeOf(rec, rec.CurrentLine);
  if (shown >= 0 && shown < NoNode && HoldsMove(rec, shown)) {
    const NodeRecord& node = rec.NodeTable[static_cast<size_t>(shown)];
    const auto& moves = notation_.Moves;
    for (size_t i = 0; i < moves.size(); ++i) {
      if (moves[i].Line == node.LineNum && moves[i].NodeNum == node.NodeNum) mark_ = static_cast<int>(i);
    }
    // A move after one standard chess refuses is left out of the text.
    shown_left_out_ = mark_ < 0;
  }
  MarkTo(mark_);
}

// Words to rows at the screen's width; a word wider than a row (a long
// word of a comment) is cut.
void NotationView::Layout() {
  rows_.clear();
  places_.assign(notation_.Moves.size(), Place{});
  if (notation_.Moves.empty()) rows_.emplace_back("The game has no moves.");
  std::string row;
  for (const pgn::NotationWord& word : notation_.Words) {
    std::string text = Utf8ToPcText(word.Text);
    while (text.size() > kWidth) {
      if (!row.empty()) rows_.push_back(std::move(row));
      rows_.push_back(text.substr(0, kWidth));
      text.erase(0, kWidth);
      row.clear();
    }
    if (!row.empty() && row.size() + 1 + text.size() > kWidth) {
      rows_.push_back(std::move(row));
      row.clear();
    }
    if (!row.empty()) row += ' ';
    if (word.Move >= 0) {
      places_[static_cast<size_t>(word.Move)] =
          Place{static_cast<int>(rows_.size()), static_cast<int>(row.size() + word.MarkFrom) + 1,
                static_cast<int>(word.MarkLength)};
    }
    row += text;
  }
  if (!row.empty()) rows_.push_back(std::move(row));
}

// The mark on move mark (-1: the start), its row brought into view.
void NotationView::MarkTo(int mark) {
  if (mark != mark_) shown_left_out_ = false;
  mark_ = std::clamp(mark, -1, static_cast<int>(notation_.Moves.size()) - 1);
  const int row = mark_ < 0 ? 0 : places_[static_cast<size_t>(mark_)].Row;
  if (row < top_) top_ = row;
  if (row >= top_ + kTextRowsShown) top_ = row - kTextRowsShown + 1;
}

std::string NotationView::Status() const {
  if (shown_left_out_) return "The move on the board is left out: standard chess refuses a move before it";
  if (mark_ < 0) return "Line 0, the start of the game";
  const pgn::NotationMove& move = notation_.Moves[static_cast<size_t>(mark_)];
  const Place& place = places_[static_cast<size_t>(mark_)];
  const std::string san = rows_[static_cast<size_t>(place.Row)].substr(static_cast<size_t>(place.Column - 1),
                                                                       static_cast<size_t>(place.Length));
  return "Line " + std::to_string(move.Line) + ", move " + MovePrefix(s_.Rec, move.NodeNum) + san;
}

void NotationView::Draw() {
  Platform& p = s_.P;
  std::string head = "Notation";
  if (!s_.GameName.empty()) head += " of " + s_.GameName;
  head.resize(53, ' ');
  Put(p, 1, head + "Q or Esc: back to the board");
  Put(p, 2, "");
  for (int i = 0; i < kTextRowsShown; ++i) {
    const size_t at = static_cast<size_t>(top_ + i);
    Put(p, kFirstTextRow + i, at < rows_.size() ? rows_[at] : std::string());
  }
  if (mark_ >= 0) {
    const Place& place = places_[static_cast<size_t>(mark_)];
    if (place.Row >= top_ && place.Row < top_ + kTextRowsShown) {
      // The marked move in inverse: the screen's colours swapped.
      const Screen& screen = p.screen();
      const int fg = screen.Foreground();
      const int bg = screen.Background();
      const int border = screen.Border();
      p.Locate(kFirstTextRow + place.Row - top_, place.Column);
      p.SetTextColours(bg, fg & 15, border);
      p.Print(rows_[static_cast<size_t>(place.Row)].substr(static_cast<size_t>(place.Column - 1),
                                                           static_cast<size_t>(place.Length)));
      p.SetTextColours(fg, bg, border);
    }
  }
  Put(p, 22, "");
  Put(p, kStatusRow, Status());
  Put(p, kKeysRow, "Left Right: moves  Up Down: lines  PgUp PgDn Home End: scroll  Enter: go there");
}

bool NotationView::Key(std::string_view key) {
  const int count = static_cast<int>(notation_.Moves.size());
  const int rows = static_cast<int>(rows_.size());
  const auto line_start = [this](int i) { return notation_.Moves[static_cast<size_t>(i)].FirstOfLine; };
  if (key == kKeyRight) {
    MarkTo(mark_ + 1);
  } else if (key == kKeyLeft) {
    MarkTo(mark_ - 1);
  } else if (key == kKeyDown) {
    int i = mark_ + 1;
    while (i < count && !line_start(i)) ++i;
    if (i < count) MarkTo(i);
  } else if (key == kKeyUp) {
    int i = mark_ - 1;
    while (i >= 0 && !line_start(i)) --i;
    if (i >= 0) MarkTo(i);
  } else if (key == kKeyPageUp) {
    top_ = std::max(0, top_ - kTextRowsShown);
  } else if (key == kKeyPageDown) {
    top_ = std::max(0, std::min(top_ + kTextRowsShown, rows - kTextRowsShown));
  } else if (key == kKeyHome) {
    top_ = 0;
  } else if (key == kKeyEnd) {
    top_ = std::max(0, rows - kTextRowsShown);
  } else {
    return false;
  }
  return true;
}

void NotationView::GoToMark() {
  ChessState& s = s_;
  if (mark_ < 0) {
    static_cast<void>(GoToLine(s, 0));
    return;
  }
  const pgn::NotationMove target = notation_.Moves[static_cast<size_t>(mark_)];
  const auto line = static_cast<int16_t>(target.Line);
  const auto on_line = [&s, line] {
    const int16_t current = s.Rec.CurrentNode;
    return current >= 0 && current < NoNode && HoldsMove(s.Rec, current) &&
           s.Rec.NodeTable[static_cast<size_t>(current)].LineNum == line;
  };
  // Along the line the board is on, F and B step there; another line (or
  // a line left over its first move) is entered at its start, as N or the
  // arrows enter it, and F steps on.
  if (s.Rec.CurrentLine != line || !on_line()) {
    if (!GoToLine(s, line)) return;
  }
  for (int steps = 0; steps < kNodeCount; ++steps) {
    const int16_t before = s.Rec.CurrentNode;
    if (on_line()) {
      const int at = s.Rec.NodeTable[static_cast<size_t>(before)].NodeNum;
      if (at == target.NodeNum) return;
      if (at > target.NodeNum) {
        StepBack(s);
      } else {
        StepForward(s);
      }
    } else {
      StepForward(s);
    }
    if (s.Rec.CurrentNode == before) return;
  }
}

void ShowNotationScreen(State& s) {
  Platform& p = s.P;
  // Everything the board screen holds comes back at the end as it was:
  // pixels, text grid, cursor, colours, view.
  Screen& screen = p.screen();
  const Screen saved = screen;
  NotationView view(s);
  p.TextScreen();
  p.Locate(1, 1, 0);
  view.Draw();
  for (;;) {
    const std::string key = p.WaitKey();
    if (IsCloseKey(key)) break;
    if (key == "\r") {
      screen.RestoreFrom(saved);
      view.GoToMark();
      return;
    }
    if (view.Key(key)) view.Draw();
  }
  screen.RestoreFrom(saved);
}

}  // namespace gambitry
