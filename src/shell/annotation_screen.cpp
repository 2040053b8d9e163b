// SPDX-License-Identifier: GPL-3.0-or-later
// The engine goes through the line in short waits between looks at the
// window, as on the analysis screen, so F12 and closing the window work
// throughout and Esc stops it at once. What it found goes to the game in
// memory: the evaluations and marks into TAGS.PGN as the game holds it (a
// save writes them), the better lines into the record, played there out of
// sight on the board screen as the panel would play them.
#include "shell/annotation_screen.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pgn/game_tags.h"
#include "platform/platform.h"
#include "shell/annotation_game.h"
#include "shell/comment_editor.h"
#include "shell/message_box.h"
#include "text/text.h"

namespace gambitry {
namespace {

using annotation::AddLines;
using annotation::Annotated;
using annotation::BetterLine;
using annotation::GoToMove;
using annotation::GraphOf;
using annotation::GraphPly;
using annotation::Judge;
using annotation::kClipCp;
using annotation::kTagsLeaf;
using annotation::ReadTags;
using engine::EngineSession;
using engine::LinePositions;
using engine::PositionVerdict;

// Each round of the loop in Annotate gives the search this long before keys are read, so it bounds
// how late Esc is noticed.
constexpr int kSliceMs = 20;
constexpr int kBarWidth = 60;
constexpr int kGraphLeft = 16;
constexpr int kGraphRight = 623;
constexpr int kGraphTop = 14;
constexpr int kGraphBottom = 150;
// With top 14 and bottom 150 this is row 82, the row of an even evaluation.
constexpr int kGraphMiddle = (kGraphTop + kGraphBottom) / 2;
constexpr int kMoveRow = 21;
constexpr int kLossRow = 22;
constexpr int kNoteRow = 23;
constexpr int kKeysRow = 25;

// Padding to the full width wipes what a longer text left on the row; text beyond the width is
// cut.
void Row(Platform& p, int row, std::string text) {
  text.resize(kTextColumns, ' ');
  p.PrintAt(row, 1, text);
}

void Tell(State& s, const std::string& message) {
  ShowMessage(s, message);
}

// The whole value must be a number from 1 to 3600000: "750" gives 750, while "750ms", an empty
// value or "0" gives 0, which leaves the caller's default in force.
int EnvironmentMs() {
  const char* v = std::getenv(kAnnotateTimeVariable);
  if (v == nullptr) return 0;
  char* end = nullptr;
  const long ms = std::strtol(v, &end, 10);
  return end != v && *end == '\0' && ms > 0 && ms <= 3600000 ? static_cast<int>(ms) : 0;
}

// One visit to the screen for one line. Run holds the loop; Annotate fills the game's tags and
// record through Apply, and GraphScreen reads them back from the game, so a stored evaluation and
// a new one take the same path to the graph.
class AnnotationScreen {
 public:
  AnnotationScreen(State& s, const AnnotationOptions& options, std::string program)
      : s_(s), p_(s.P), options_(options), program_(std::move(program)) {}

  void Run() {
    Screen& screen = p_.screen();
    board_ = screen;
    line_ = s_.Rec.CurrentLine;
    start_line_ = s_.Rec.CurrentLine;
    start_node_ = s_.Rec.CurrentNode;
    MessageHooksOf(s_).StatusRow = [this](std::string_view message) { note_ = std::string(message); };
    // The hook holds a pointer to this object, so it must go on each way out of Run, the early
    // returns included.
    struct Unhook {
      State& s;
      ~Unhook() { MessageHooksOf(s).StatusRow = nullptr; }
    } unhook{s_};
    lp_ = engine::PositionsOfLine(s_.Rec, line_);
    pgn::GameTags tags;
    std::string why;
    if (!ReadTags(s_, tags, why)) {
      Tell(s_, why);
      return;
    }
    // A line whose positions all have evaluations goes straight to its graph; the engine then runs
    // only when A is pressed.
    bool go_on = Annotated(s_.Rec, tags, line_, lp_) || Annotate();
    while (go_on) {
      const int key = GraphScreen();
      if (key == 'A') {
        go_on = Annotate();
      } else {
        go_on = false;
        if (key == '\r') {
          screen.RestoreFrom(board_);
          // Ply 0 is the start and has no node, so ply i belongs to Nodes[i - 1]: cursor 3 goes to
          // Nodes[2].
          GoToMove(s_, line_, cursor_ == 0 ? -1 : lp_.Nodes[cursor_ - 1]);
          return;
        }
      }
    }
    screen.RestoreFrom(board_);
  }

 private:
  // The engine through the line; false when nothing could be shown (the
  // engine failed before any position).
  bool Annotate() {
    engine::EngineSettings settings = options_.Settings;
    // A number of variations that the settings name stands; otherwise the search is held to one.
    if (!settings.MultiPvNamed) settings.MultiPv = 1;
    EngineSession session(settings);
    p_.TextScreen();
    const size_t total = lp_.Positions.size();
    Row(p_, 1,
        "Annotating line " + std::to_string(line_) + ": " + std::to_string(lp_.Nodes.size()) + " moves");
    Row(p_, kKeysRow, "Esc: stop and keep what is done");
    // The board's picture goes back before the message, since the text screen has already replaced
    // it.
    if (!session.Start(program_)) {
      RestoreBoard();
      Tell(s_, session.Failure());
      return false;
    }
    engine::LineSearch search(session, lp_.Positions, "go movetime " + std::to_string(options_.MoveMs));
    bool stopped = false;
    // Done cannot reach total + 1, so the first round draws the progress rows even with no
    // position finished.
    for (size_t shown = total + 1; !stopped;) {
      const bool done = search.Step(kSliceMs);
      if (search.Done() != shown) {
        shown = search.Done();
        Progress(shown, total, session.EngineName());
      }
      // A wait for input, however short: a scripted user (the tests) acts
      // only then.
      p_.Pump(1);
      while (p_.keys().Pending()) {
        // Keys other than Esc are dropped here. Stopping leaves the loop but not the method, so
        // the verdicts reached so far are still applied.
        if (p_.keys().Pop() == "\x1b") stopped = true;
      }
      if (done) break;
    }
    const std::string failure = search.Failure();
    session.Stop();
    Apply(search.Verdicts());
    // This comes after Apply because Apply sets note_ itself and would overwrite the failure.
    if (!failure.empty()) note_ = failure;
    return true;
  }

  void RestoreBoard() { p_.screen().RestoreFrom(board_); }

  void Progress(size_t done, size_t total, const std::string& name) {
    const size_t moves = total - 1;
    const size_t move = std::min(done + 1, moves);
    // Whole cells only: 27 of 81 positions done fill 27 * 60 / 81 = 20 cells and leave 40.
    const size_t filled = total == 0 ? 0 : done * kBarWidth / total;
    std::string bar(filled, '\xDB');
    bar.append(kBarWidth - filled, '\xB0');
    // Counted from the time per position and rounded up to seconds when shown: 3 positions at 500
    // ms are 1500 ms, shown as 2 s.
    const long long left_ms = static_cast<long long>(total - done) * options_.MoveMs;
    Row(p_, 3, name.empty() ? program_ : name);
    Row(p_, 5,
        "move " + std::to_string(move) + " of " + std::to_string(moves) + "   about " +
            std::to_string((left_ms + 999) / 1000) + " s left");
    Row(p_, 7, bar);
  }

  // The judgement into the game in memory; the better lines into the
  // record on the board screen, out of sight.
  void Apply(const std::vector<PositionVerdict>& verdicts) {
    // Judge works on the tags the game already holds, so they are read afresh; when they cannot be
    // read nothing is written and the reason becomes the note.
    pgn::GameTags tags;
    std::string why;
    if (!ReadTags(s_, tags, why)) {
      note_ = why;
      return;
    }
    const std::vector<BetterLine> better = Judge(s_.Rec, line_, lp_, verdicts, options_.Thresholds, tags);
    s_.Folder.Own[kTagsLeaf] = pgn::TagsFileText(tags);
    s_.Folder.Changed = true;
    missed_ = 0;
    if (!better.empty()) {
      Screen& screen = p_.screen();
      // AddLines plays its moves on the board screen, so that picture must be in place before it
      // draws.
      screen.RestoreFrom(board_);
      missed_ = AddLines(s_, line_, better);
      GoToMove(s_, start_line_, start_node_ == NoNode ? -1 : start_node_);
      // The new lines and the return to the starting move may have changed the picture, so it is
      // saved again; leaving would otherwise bring back the old one. The line's positions are
      // likewise rebuilt from the changed record.
      board_ = screen;
      lp_ = engine::PositionsOfLine(s_.Rec, line_);
    }
    note_ = missed_ == 0 ? ""
                         : std::to_string(missed_) + " better line" + (missed_ == 1 ? "" : "s") +
                               " could not be added: no line number is free";
  }

  int GraphScreen() {
    pgn::GameTags tags;
    std::string why;
    ReadTags(s_, tags, why);
    plies_ = GraphOf(s_.Rec, tags, GameFolderFile(s_, kTagsLeaf), line_, lp_);
    // The cursor starts on the move the board shows, and stays at ply 0 when no ply has that node.
    cursor_ = 0;
    for (size_t i = 1; i < plies_.size(); ++i) {
      if (plies_[i].Node == s_.Rec.CurrentNode && s_.Rec.CurrentLine == line_) cursor_ = i;
    }
    if (cursor_ == 0 && s_.Rec.CurrentLine != line_ && plies_.size() > 1) cursor_ = 1;
    p_.GraphicsScreen();
    DrawGraph();
    DrawRows();
    for (;;) {
      p_.Pump(10);
      while (p_.keys().Pending()) {
        const std::string key = p_.keys().Pop();
        const std::string upper = UpperCase(key);
        if (key == "\x1b" || upper == "Q") return 'Q';
        if (key == "\r") return '\r';
        if (upper == "A") return 'A';
        if ((key == kKeyLeft && cursor_ > 0) || (key == kKeyRight && cursor_ + 1 < plies_.size())) {
          // The old column must be erased while cursor_ still names it; changing cursor_ first
          // would leave it standing and draw a stray one.
          DrawCursor();
          cursor_ = key == kKeyLeft ? cursor_ - 1 : cursor_ + 1;
          DrawCursor();
          DrawRows();
        }
      }
    }
  }

  // Spreads the plies over the graph's width. With 81 plies, ply 40 lies at 16 + 40 * 607 / 80 =
  // 319. The lower bound of 1 avoids dividing by zero when there is only the start.
  int X(size_t i) const {
    const size_t n = std::max<size_t>(1, plies_.size() - 1);
    return kGraphLeft + static_cast<int>(i * (kGraphRight - kGraphLeft) / n);
  }
  // Screen rows grow downwards, so White's advantage is subtracted: +250 gives 82 - 250 * 68 / 500
  // = 48. The clipping of WhiteCp to five pawns keeps the result between top and bottom.
  static int Y(int white_cp) { return kGraphMiddle - white_cp * (kGraphMiddle - kGraphTop) / kClipCp; }

  // One step per pixel of the longer axis leaves no gaps on steep lines: (10,80) to (14,82) takes
  // 4 steps and passes (12,81). Equal ends give zero steps and a single pixel.
  void Segment(int x0, int y0, int x1, int y1) {
    Screen& screen = p_.screen();
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int k = 0; k <= steps; ++k) {
      const int x = steps == 0 ? x0 : x0 + (x1 - x0) * k / steps;
      const int y = steps == 0 ? y0 : y0 + (y1 - y0) * k / steps;
      screen.SetPixel(x, y, true);
    }
  }

  void DrawGraph() {
    Screen& screen = p_.screen();
    p_.Locate(1, 1, 0);
    std::string title = "Evaluation of line " + std::to_string(line_) + ", from White's side (+-5 pawns)";
    // The hint printed after the title is 27 characters long, so the two together fill the row
    // exactly.
    title.resize(kTextColumns - 27, ' ');
    p_.Print(title + "Q or Esc: back to the board");
    for (int x = kGraphLeft; x <= kGraphRight; x += 2) screen.SetPixel(x, kGraphMiddle, true);
    for (int y = kGraphTop; y <= kGraphBottom; ++y) screen.SetPixel(kGraphLeft - 2, y, true);
    bool have = false;
    int px = 0;
    int py = 0;
    for (size_t i = 0; i < plies_.size(); ++i) {
      // A ply without an evaluation gets no point, and the curve runs straight from the known ply
      // before it to the next known one.
      if (!plies_[i].Known) continue;
      const int x = X(i);
      const int y = Y(plies_[i].WhiteCp);
      if (have) Segment(px, py, x, y);
      have = true;
      px = x;
      py = y;
      if (!plies_[i].Symbol.empty() && plies_[i].Symbol[0] == '?') {
        for (int d = -2; d <= 2; ++d) {
          screen.SetPixel(x + d, y + d, true);
          screen.SetPixel(x + d, y - d, true);
        }
      }
    }
    DrawCursor();
  }

  // The cursor's dotted column, drawn by exclusive-or so a second draw
  // takes it away.
  void DrawCursor() {
    Screen& screen = p_.screen();
    const int x = X(cursor_);
    // Inverting each pixel, rather than setting it, also brings back the curve and axis where the
    // column crosses them.
    for (int y = kGraphTop - 4; y <= kGraphBottom + 4; y += 2) screen.SetPixel(x, y, !screen.Pixel(x, y));
  }

  void DrawRows() {
    const GraphPly& g = plies_[cursor_];
    std::string text = cursor_ == 0 ? "The line's start" : g.Move + (g.Symbol.empty() ? "" : g.Symbol);
    text += "   eval " + (g.Known ? g.Eval : std::string("not known"));
    if (!g.Better.empty()) text += "   better " + g.Better;
    Row(p_, kMoveRow, text);
    Row(p_, kLossRow,
        "Mean loss: White " + std::to_string(MeanLoss(true)) + " cp, Black " +
            std::to_string(MeanLoss(false)) + " cp");
    Row(p_, kNoteRow, note_);
    Row(p_, kKeysRow, "Left Right: move  Enter: that move on the board  A: annotate again  Q Esc: back");
  }

  // The average drop in centipawns over one side's moves, seen from that side: White going from 80
  // to 20 loses 60, Black going from 20 to 90 loses 70. A gain counts as 0 but still as a move; a
  // move lacking the evaluation before or after it is left out altogether.
  int MeanLoss(bool white) const {
    long total = 0;
    long moves = 0;
    for (size_t i = 1; i < plies_.size(); ++i) {
      const GraphPly& g = plies_[i];
      if (g.WhiteMoved != white || !g.Known || !plies_[i - 1].Known) continue;
      const int sign = white ? 1 : -1;
      total += std::max(0, sign * (plies_[i - 1].LossBasis - g.LossBasis));
      ++moves;
    }
    return moves == 0 ? 0 : static_cast<int>(total / moves);
  }

  State& s_;
  Platform& p_;
  // Held by reference, so the caller's options must outlive this object.
  const AnnotationOptions& options_;
  std::string program_;
  // The board screen's picture to give back on leaving; Apply renews it after adding lines.
  Screen board_;
  int line_ = 0;
  int16_t start_line_ = 0;
  int16_t start_node_ = NoNode;
  // Positions has one entry more than Nodes, as it includes the line's start.
  LinePositions lp_;
  std::vector<GraphPly> plies_;
  size_t cursor_ = 0;
  std::string note_;
  int missed_ = 0;
};

}  // namespace

void ShowAnnotationScreen(State& s) {
  AnnotationOptions options;
  options.Settings = engine::EngineSettings::FromEnvironment();
  if (const int ms = EnvironmentMs(); ms > 0) options.MoveMs = ms;
  ShowAnnotationScreen(s, options);
}

void ShowAnnotationScreen(State& s, const AnnotationOptions& options) {
  const LinePositions lp = engine::PositionsOfLine(s.Rec, s.Rec.CurrentLine);
  // Checked before the engine is looked for, since a line without moves has nothing to judge or
  // draw.
  if (lp.Nodes.empty()) {
    Tell(s, "Line " + std::to_string(s.Rec.CurrentLine) + " has no moves");
    return;
  }
  const engine::FoundEngine found = engine::FindEngine(options.Search);
  AnnotationScreen screen(s, options, found.Program);
  if (found.Program.empty()) {
    // A line annotated already shows its graph without the engine.
    pgn::GameTags tags;
    std::string why;
    if (!ReadTags(s, tags, why) || !Annotated(s.Rec, tags, s.Rec.CurrentLine, lp)) {
      // An empty why means the tags were readable but the line lacks evaluations, so the message
      // about the engine search is the one to show.
      Tell(s, why.empty() ? found.Message : why);
      return;
    }
  }
  screen.Run();
}

}  // namespace gambitry
