// SPDX-License-Identifier: GPL-3.0-or-later
// The engine runs while the screen is open and not a moment longer. Its
// output is read in short waits between looks at the window, so the window
// (F12, closing it) works throughout; the screen is written row by row over
// what it showed, at most a few times a second, so nothing flickers.
#include "shell/analysis_screen.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/engine_position.h"
#include "engine/uci_text.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "shell/message_box.h"
#include "text/text.h"

namespace gambitry {
namespace {

using engine::EngineSession;
using Clock = std::chrono::steady_clock;
using Phase = EngineSession::Phase;

// The longest wait for the engine between two looks at the window.
constexpr int kSliceMs = 20;
constexpr int kFirstLineRow = 7;
constexpr int kRowsPerLine = 4;
constexpr int kMovesColumn = 16;
constexpr int kLastRow = 24;

void Row(Platform& p, int row, std::string text) {
  text.resize(kTextColumns, ' ');
  p.Locate(row, 1);
  p.Print(text);
}

std::string Justify(const std::string& left, const std::string& right) {
  std::string text = left;
  const size_t room = kTextColumns - std::min<size_t>(right.size(), kTextColumns - 1);
  text.resize(std::max(text.size(), room), ' ');
  text.resize(room, ' ');
  return text + right.substr(0, kTextColumns - room);
}

void Tell(State& s, const std::string& message) {
  if (s.Up.ShowMessageBox) {
    s.Up.ShowMessageBox(message);
  } else {
    ShowMessageBox(s, message);
  }
}

std::string MoveText(const RecordState& rec, const NodeRecord& node) {
  return MovePrefix(rec, node.NodeNum) + engine::ListingSquare(node.FromSquare) + "-" +
         engine::ListingSquare(node.ToSquare);
}

class AnalysisScreen {
 public:
  AnalysisScreen(State& s, const engine::EnginePosition& position, std::string program)
      : s_(s), p_(s.P), position_(position), program_(std::move(program)) {}

  void DrawFrame() {
    const RecordState& rec = s_.Rec;
    Row(p_, 1, Justify("Engine analysis", "Q or Esc: back to the board"));
    std::string where = "Line " + std::to_string(rec.CurrentLine) + ", ";
    if (position_.LastMove >= 0) {
      where += "after " + MoveText(rec, rec.NodeTable[static_cast<size_t>(position_.LastMove)]);
    } else {
      where += "the opening position";
    }
    where += position_.Fields.WhiteToMove ? ", White to move" : ", Black to move";
    Row(p_, 2, where);
    const std::string fen = position_.Fen.empty() ? "" : "FEN " + position_.Fen;
    Row(p_, 3, fen.substr(0, std::min<size_t>(fen.size(), kTextColumns)));
    Row(p_, 4, fen.size() > kTextColumns ? "    " + fen.substr(kTextColumns) : "");
    for (int r = 5; r <= kLastRow; ++r) Row(p_, r, "");
    Row(p_, 23, "Scores in pawns from White's side; lines in the listing's notation.");
  }

  void DrawImpossible() {
    Row(p_, kFirstLineRow, "This position cannot be analysed: " + position_.Impossible + ".");
    Row(p_, kFirstLineRow + 1, "Standard chess has no such position, so no engine is asked about it.");
  }

  void DrawAnalysis(const EngineSession& session) {
    const std::string name = session.EngineName().empty() ? program_ : session.EngineName();
    std::string status;
    switch (session.CurrentPhase()) {
      case Phase::Greeting:
      case Phase::Readying:
      case Phase::Ready: status = "Starting the engine"; break;
      default: {
        status = "Depth ";
        status += std::to_string(session.Depth());
        if (session.SelDepth() > 0) status.append(1, '/').append(std::to_string(session.SelDepth()));
        status.append("   Nodes ").append(std::to_string(session.Nodes()));
        const long long tenths = session.TimeMs() / 100;
        status.append("   Time ").append(std::to_string(tenths / 10)).append(1, '.');
        status.append(std::to_string(tenths % 10)).append(" s");
        if (session.CurrentPhase() == Phase::Finished) status += "   (search ended)";
      }
    }
    Row(p_, 5, Justify(status, name));
    const auto& lines = session.Lines();
    for (int k = 0; k < 3; ++k) {
      const int top = kFirstLineRow + k * (kRowsPerLine + 1);
      std::vector<std::string> rows(kRowsPerLine);
      if (k < static_cast<int>(lines.size()) && lines[static_cast<size_t>(k)].Reported) {
        rows = LineRows(k, lines[static_cast<size_t>(k)]);
      }
      for (int r = 0; r < kRowsPerLine; ++r) Row(p_, top + r, rows[static_cast<size_t>(r)]);
    }
  }

 private:
  std::vector<std::string> LineRows(int k, const engine::EngineLine& line) const {
    std::vector<std::string> rows(kRowsPerLine);
    std::string head = std::to_string(k + 1);
    head.append("  ").append(engine::ScoreText(line.Value, position_.Fields.WhiteToMove));
    if (line.Moves.empty()) {
      // No move to play: the side to move is mated, or stalemated.
      if (!line.Value.Mate) head.append("  (no legal move: stalemate)");
      rows[0] = head;
      return rows;
    }
    head.resize(kMovesColumn - 1, ' ');
    std::vector<std::string> words;
    std::string why;
    engine::LineInListing(position_.Fields, line.Moves, words, why);
    size_t r = 0;
    std::string text = head;
    const std::string indent(kMovesColumn - 1, ' ');
    for (const std::string& w : words) {
      const bool fresh = text.size() == kMovesColumn - 1;
      if (text.size() + (fresh ? 0 : 1) + w.size() > kTextColumns) {
        rows[r] = text;
        if (++r == rows.size()) return rows;  // the rest of a long line is left out
        text = indent;
      }
      if (text.size() != kMovesColumn - 1) text += ' ';
      text += w;
    }
    rows[r] = text;
    return rows;
  }

  State& s_;
  Platform& p_;
  const engine::EnginePosition& position_;
  std::string program_;
};

bool HasLine(const EngineSession& session) {
  return std::any_of(session.Lines().begin(), session.Lines().end(),
                     [](const engine::EngineLine& line) { return line.Reported; });
}

bool IsCloseKey(const std::string& key) {
  return key == "q" || key == "Q" || key == "\x1b";
}

}  // namespace

void ShowAnalysisScreen(State& s) {
  ShowAnalysisScreen(s, AnalysisOptions{});
}

void ShowAnalysisScreen(State& s, const AnalysisOptions& options) {
  Platform& p = s.P;
  const engine::EnginePosition position = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  const engine::FoundEngine found = engine::FindEngine(options.Search);
  if (position.Impossible.empty() && found.Program.empty()) {
    Tell(s, found.Message);
    return;
  }
  // Everything the board screen holds comes back at the end as it was:
  // pixels, text grid, cursor, colours, view.
  Screen& screen = p.screen();
  const Screen saved = screen;
  p.TextScreen();
  AnalysisScreen view(s, position, found.Program);
  view.DrawFrame();
  std::string failure;
  if (!position.Impossible.empty()) {
    view.DrawImpossible();
    while (!IsCloseKey(p.WaitKey())) {
    }
  } else {
    EngineSession session(options.Settings);
    if (session.Start(found.Program)) {
      session.Search(position.Fields, "go infinite");
      view.DrawAnalysis(session);
      auto last_draw = Clock::now();
      bool pending = false;
      bool line_shown = false;
      const auto interval = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(std::max(0.0, options.RedrawSeconds)));
      for (bool done = false; !done;) {
        int wait = kSliceMs;
        if (pending) {
          const auto left =
              std::chrono::duration_cast<std::chrono::milliseconds>(last_draw + interval - Clock::now())
                  .count();
          wait = static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
        }
        const bool changed = session.Poll(wait);
        if (session.CurrentPhase() == Phase::Failed) break;
        pending = pending || changed;
        // The first line the engine finds is shown at once.
        const bool first_line = !line_shown && HasLine(session);
        if (pending && (first_line || Clock::now() - last_draw >= interval)) {
          view.DrawAnalysis(session);
          last_draw = Clock::now();
          pending = false;
          line_shown = line_shown || first_line;
        }
        // The window's events. A wait for input only once the engine
        // searches and the screen shows all it has said: a scripted user
        // (the tests) then acts on what is shown, never in the middle of
        // the greeting.
        const bool searching =
            session.CurrentPhase() == Phase::Searching || session.CurrentPhase() == Phase::Finished;
        p.Pump(searching && !pending && !changed ? 1 : 0);
        // Other keys mean nothing here; what follows Q stays for the panel.
        while (!done && p.keys().Pending()) done = IsCloseKey(p.keys().Pop());
      }
    }
    session.Stop();
    failure = session.CurrentPhase() == Phase::Failed ? session.Failure() : "";
  }
  screen.RestoreFrom(saved);
  if (!failure.empty()) Tell(s, failure);
}

}  // namespace gambitry
