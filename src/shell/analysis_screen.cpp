// SPDX-License-Identifier: GPL-3.0-or-later
// The engine runs while the screen is open and not a moment longer. Its
// output is read in short waits between looks at the window, so the window
// (F12, closing it) works throughout; the screen is written row by row over
// what it showed, at most a few times a second, so nothing flickers.
//
// The screen follows the game: the board screen it covers is kept, and a
// key that moves in the game runs the panel's own command (or the drop of a
// drag) on that board screen, out of sight, before the analysis is drawn
// again over it. One engine serves every position: it is told to stop and
// given the new position, never started afresh.
#include "shell/analysis_screen.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "display/build_move_table.h"
#include "engine/engine_position.h"
#include "engine/uci_text.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "shell/board_input.h"
#include "shell/line_commands.h"
#include "shell/message_box.h"
#include "shell/opening_name.h"
#include "shell/panel.h"
#include "text/text.h"

namespace gambitry {
namespace {

using engine::EngineSession;
using Clock = std::chrono::steady_clock;
using Phase = EngineSession::Phase;

// The longest wait for the engine between two looks at the window.
constexpr int kSliceMs = 20;
constexpr int kStatusRow = 5;
constexpr int kFirstLineRow = 7;
constexpr int kLineRows = 15;     // rows 7 to 21 hold the lines
constexpr int kLinesColumn = 21;  // right of the diagram
constexpr size_t kLinesWidth = kTextColumns - kLinesColumn + 1;
constexpr int kFooterRow = 22;
constexpr int kMessageRow = 24;  // a message of two rows begins a row higher
constexpr int kMessageRows = 2;
constexpr int kLastRow = 24;
constexpr int kMostLines = 5;
constexpr int kMostDigit = 9;       // digits past the lines shown are told so
constexpr size_t kMostPlayed = 10;  // plies Shift with a digit plays
constexpr size_t kRecentPlies = 8;

// "F B L T Up Down N: the game  1-3: play a move  Shift+1-3: a line  + -: lines",
// with the digits of the lines shown.
std::string KeysHelp(int lines) {
  const std::string digits = lines == 1 ? "1" : "1-" + std::to_string(lines);
  return "F B L T Up Down N: the game  " + digits + ": play a move  Shift+" + digits + ": a line  + -: lines";
}

void Row(Platform& p, int row, std::string text, int column = 1) {
  text.resize(static_cast<size_t>(kTextColumns - column + 1), ' ');
  p.Locate(row, column);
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
  ShowMessage(s, message);
}

// "1. E7-E8N": a promotion with its piece, as the lines write it.
std::string MoveText(const RecordState& rec, const NodeRecord& node) {
  std::string text = MovePrefix(rec, node.NodeNum) + engine::ListingSquare(node.FromSquare) + "-" +
                     engine::ListingSquare(node.ToSquare);
  if (node.Special.Colour() == 'P') text += node.Special.c[1];
  return text;
}

bool IsCloseKey(const std::string& key) {
  return key == "q" || key == "Q" || key == "\x1b";
}

// The line a digit plays the first move of (1 to 9), or Shift with the
// digit key the line of (the key, whatever character the layout gives it);
// 0 for another key.
int DigitLine(const std::string& key, bool& whole) {
  whole = false;
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '0' + kMostDigit) return key[0] - '0';
  for (int k = 1; k <= kMostDigit; ++k) {
    if (key == ShiftedDigitKey(k)) {
      whole = true;
      return k;
    }
  }
  return 0;
}

// A UCI move's squares on the board and its promotion piece.
struct BoardMove {
  int16_t From = 0;
  int16_t To = 0;
  char Promotion = 'Q';
};

bool ReadUci(const std::string& move, BoardMove& out) {
  if (!engine::IsUciMove(move)) return false;
  out.From = ParseSquareName(move[0], move[1]);
  out.To = ParseSquareName(move[2], move[3]);
  out.Promotion = move.size() == 5 ? UpperCase(move.substr(4))[0] : 'Q';
  return true;
}

class AnalysisScreen {
 public:
  AnalysisScreen(State& s, const AnalysisOptions& options, std::string program)
      : s_(s), p_(s.P), options_(options), session_(options.Settings), program_(std::move(program)) {
    lines_ = std::clamp(options.Settings.MultiPv, 1, kMostLines);
  }

  // Runs until Q or Esc, or the engine fails; the failure's message or "".
  std::string Run() {
    Screen& screen = p_.screen();
    board_ = screen;
    p_.TextScreen();
    // Whatever the game's operations have to say goes on the status row.
    MessageHooksOf(s_).StatusRow = [this](std::string_view message) { message_ = std::string(message); };
    // Shift with a digit is a key of this screen: read as the key.
    p_.ReadShiftedDigits(true);
    struct Unhook {
      State& s;
      ~Unhook() {
        MessageHooksOf(s).StatusRow = nullptr;
        s.P.ReadShiftedDigits(false);
      }
    } unhook{s_};
    NewPosition();
    DrawAll();
    auto last_draw = Clock::now();
    bool pending = false;
    bool line_shown = false;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(0.0, options_.RedrawSeconds)));
    for (bool done = false; !done;) {
      int wait = kSliceMs;
      if (pending) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(last_draw + interval - Clock::now())
                .count();
        wait = static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
      }
      const bool changed = asking_engine_ && session_.Poll(wait);
      if (!asking_engine_) p_.Pump(wait);
      if (session_.CurrentPhase() == Phase::Failed) break;
      if (const std::string notice = session_.TakeNotice(); !notice.empty()) {
        message_ = notice;
        DrawMessage();
      }
      pending = pending || changed;
      // The first line the engine finds is shown at once.
      const bool first_line = !line_shown && HasLine();
      if (pending && (first_line || Clock::now() - last_draw >= interval)) {
        DrawAnalysis();
        last_draw = Clock::now();
        pending = false;
        line_shown = line_shown || first_line;
      }
      // The window's events. A wait for input only once the engine
      // searches and the screen shows all it has said: a scripted user
      // (the tests) then acts on what is shown, never in the middle of
      // the greeting.
      const bool searching =
          session_.CurrentPhase() == Phase::Searching || session_.CurrentPhase() == Phase::Finished;
      p_.Pump(searching && !pending && !changed ? 1 : 0);
      while (!done && p_.keys().Pending()) {
        const std::string key = p_.keys().Pop();
        if (IsCloseKey(key) && !asking_line_) {
          done = true;  // what follows Q stays for the panel
        } else if (Act(key)) {
          line_shown = false;
          pending = false;
          last_draw = Clock::now();
        }
      }
    }
    session_.Stop();
    const std::string failure = session_.CurrentPhase() == Phase::Failed ? session_.Failure() : "";
    screen.RestoreFrom(board_);
    return failure;
  }

 private:
  // A key on the screen; true when the position or the lines changed.
  bool Act(const std::string& key) {
    if (asking_line_) {
      // N's digit: as on the panel, any other key only ends the prompt.
      asking_line_ = false;
      LineChoice choice;
      OnBoard([&] { choice = ChooseLine(s_, key); });
      message_ = choice.Message(s_.Rec.HighLine);
      AfterMove();
      return true;
    }
    const std::string upper = UpperCase(key);
    if (upper == "F" || upper == "B" || upper == "L" || upper == "T" || key == kKeyUp || key == kKeyDown) {
      message_.clear();
      OnBoard([&] { RunLineCommand(s_, upper); });
      AfterMove();
      return true;
    }
    if (upper == "N") {
      asking_line_ = true;
      message_ = "Line Number: ";
      DrawMessage();
      p_.Locate(kMessageRow, 14, 1);
      return false;
    }
    if (key == "+" || key == "-") {
      const int lines = std::clamp(lines_ + (key == "+" ? 1 : -1), 1, kMostLines);
      if (lines == lines_) return false;
      lines_ = lines;
      session_.SetLines(lines_);
      DrawAll();
      return true;
    }
    bool whole = false;
    const int k = DigitLine(key, whole);
    if (k == 0) return false;
    if (k > lines_) {
      message_ = k > kMostLines ? "No line " + std::to_string(k) + ": at most " + std::to_string(kMostLines) +
                                      " lines are shown"
                                : "Line " + std::to_string(k) + " is not shown: + shows more lines";
      DrawMessage();
      return false;
    }
    // The line as the screen shows it: the engine may have a newer one
    // that the next redraw has not shown yet.
    const auto& lines = shown_lines_;
    if (!asking_engine_ || k > static_cast<int>(lines.size()) ||
        !lines[static_cast<size_t>(k - 1)].Reported || lines[static_cast<size_t>(k - 1)].Moves.empty()) {
      message_ = "No line " + std::to_string(k) + " to play yet";
      DrawMessage();
      return false;
    }
    std::vector<std::string> moves = lines[static_cast<size_t>(k - 1)].Moves;
    moves.resize(whole ? std::min(moves.size(), kMostPlayed) : 1);
    message_.clear();
    OnBoard([&] {
      for (const std::string& uci : moves) {
        BoardMove m;
        if (!ReadUci(uci, m)) break;
        BuildMoveTable(s_);
        const DropOutcome outcome = PlayDraggedMove(s_, m.From, m.To, m.Promotion);
        ShowLineAndNodeRows(s_);
        if (!outcome.Stands) break;
      }
      BuildMoveTable(s_);
    });
    AfterMove();
    return true;
  }

  // Runs op on the board screen, out of sight, and keeps what it left
  // there for Q; the analysis screen is drawn again afterwards.
  template <typename Op>
  void OnBoard(Op op) {
    Screen& screen = p_.screen();
    screen.RestoreFrom(board_);
    op();
    board_ = screen;
    p_.TextScreen();
  }

  // The engine is told the position only when it is another one: a key
  // that changed nothing (B at the game's first move), or a new line
  // starting where the board stands, lets the search go on.
  void AfterMove() {
    const std::string fen = position_.Fen;
    const std::string impossible = position_.Impossible;
    const auto fresh = engine::PositionForEngine(s_.Pos.Board, s_.Pos.WhiteToMove, s_.Rec);
    if (asking_engine_ && session_.CurrentPhase() != Phase::Idle && fresh.Fen == fen &&
        fresh.Impossible == impossible) {
      position_ = fresh;
      DrawAll();
      return;
    }
    NewPosition();
    DrawAll();
  }

  // The position on the board now: asked of the engine unless the game is
  // over there or standard chess has no such position.
  void NewPosition() {
    position_ = engine::PositionForEngine(s_.Pos.Board, s_.Pos.WhiteToMove, s_.Rec);
    over_.clear();
    if (position_.Impossible.empty()) {
      chess::Position pos;
      if (chess::Position::FromFen(position_.Fen, pos).empty()) {
        if (pos.IsCheckmate()) over_ = "Checkmate";
        if (pos.IsStalemate()) over_ = "Stalemate";
      }
    }
    if (!position_.Impossible.empty() || !over_.empty()) {
      session_.Halt();
      return;
    }
    if (session_.CurrentPhase() == Phase::Idle) {
      if (!session_.Start(program_)) return;
      session_.SetLines(lines_);
    }
    session_.Search(position_.Fields, "go infinite");
    asking_engine_ = true;
  }

  bool HasLine() const {
    return std::any_of(session_.Lines().begin(), session_.Lines().end(),
                       [](const engine::EngineLine& line) { return line.Reported; });
  }

  void DrawAll() {
    p_.Locate(1, 1, 0);
    DrawFrame();
    DrawDiagram();
    DrawAnalysis();
    DrawMessage();
  }

  void DrawFrame() {
    const RecordState& rec = s_.Rec;
    Row(p_, 1, Justify("Engine analysis", "Q or Esc: back to the board"));
    std::string where = "Line " + std::to_string(rec.CurrentLine) + ", ";
    if (position_.LastMove >= 0) {
      where += "after " + MoveText(rec, rec.NodeTable[static_cast<size_t>(position_.LastMove)]);
    } else {
      where += rec.Start.SetUp != 0 ? "the set-up position" : "the opening position";
    }
    where += position_.Fields.WhiteToMove ? ", White to move" : ", Black to move";
    Row(p_, 2, where);
    const std::string fen = position_.Fen.empty() ? "" : "FEN " + position_.Fen;
    Row(p_, 3, fen.substr(0, std::min<size_t>(fen.size(), kTextColumns)));
    if (fen.size() > kTextColumns) {
      Row(p_, 4, "    " + fen.substr(kTextColumns));
    } else if (const std::string opening = OpeningOnBoard(s_); !opening.empty()) {
      // The opening's name at the end of the row, beside the moves that led there.
      const size_t name = std::min<size_t>(opening.size(), kTextColumns / 2);
      Row(p_, 4, Justify(RecentText(size_t{kTextColumns} - name - 2), opening.substr(0, name)));
    } else {
      Row(p_, 4, RecentText(kTextColumns));
    }
    for (int r = kStatusRow + 1; r <= kLastRow; ++r) Row(p_, r, "");
    Row(p_, kFooterRow, "Scores from White's side: in pawns, or #3 White mates in 3, #-3 Black does.");
  }

  // "Moves: 11. C3-D4 cxd4  A5-C6 Nac6": the last plies that fit in width.
  std::string RecentText(size_t width) const {
    const std::vector<engine::PathMove> moves = engine::RecentMoves(s_.Rec, kRecentPlies);
    if (moves.empty()) return "";
    std::vector<std::string> words;
    for (size_t i = 0; i < moves.size(); ++i) {
      const engine::PathMove& m = moves[i];
      std::string w;
      if (m.White) {
        w = std::to_string(m.Number) + ". ";
      } else if (i == 0) {
        w = std::to_string(m.Number) + "... ";
      }
      w += m.Listing;
      if (!m.San.empty()) w += " " + m.San;
      words.push_back(w);
    }
    const std::string head = "Moves: ";
    while (words.size() > 1) {
      size_t size = head.size();
      for (const std::string& w : words) size += w.size() + 2;
      if (size <= width) break;
      words.erase(words.begin());
      // The first shown of Black's moves carries its number.
      const size_t skipped = moves.size() - words.size();
      const engine::PathMove& m = moves[skipped];
      if (!m.White) words.front() = std::to_string(m.Number) + "... " + words.front();
    }
    std::string text = head;
    for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : "  ") + words[i];
    return text.substr(0, width);
  }

  // Ranks 8 to 1 from White's side, the pieces as FEN writes them; from
  // Black's side (ranks 1 to 8, files h to a) when the board is turned.
  void DrawDiagram() {
    const BoardCells& board = s_.Pos.Board;
    const bool turned = s_.Pos.BoardTurned != 0;
    for (int row = 0; row < 8; ++row) {
      const int rank = turned ? row + 1 : 8 - row;
      std::string text = std::to_string(rank);
      for (int column = 0; column < 8; ++column) {
        const int file = turned ? 8 - column : column + 1;
        const Code c = board[static_cast<size_t>(SquareAt(rank, file))];
        char shown = '.';
        if (IsPieceCode(c)) {
          shown = c.c[1];
          if (c.c[0] == 'B') shown = static_cast<char>(shown - 'A' + 'a');
        }
        text += ' ';
        text += shown;
      }
      DiagramRow(kFirstLineRow + row, text);
    }
    DiagramRow(kFirstLineRow + 8, turned ? "  h g f e d c b a" : "  a b c d e f g h");
    DiagramRow(kFirstLineRow + 9, "");
    DiagramRow(kFirstLineRow + 10, position_.Fields.WhiteToMove ? "White to move" : "Black to move");
  }

  void DiagramRow(int row, std::string text) {
    text.resize(kLinesColumn - 1, ' ');
    p_.Locate(row, 1);
    p_.Print(text);
  }

  // The message, or the keys, on the bottom row; a longer message takes
  // the row above as well, its words wrapped.
  void DrawMessage() {
    std::vector<std::string> rows{message_.empty() ? KeysHelp(lines_) : message_};
    if (rows.front().size() > kTextColumns) {
      rows = Wrap(Words(message_), kTextColumns, LongWord::Dots, kMessageRows);
    }
    rows.insert(rows.begin(), static_cast<size_t>(kMessageRows) - std::min<size_t>(rows.size(), kMessageRows),
                "");
    for (int r = 0; r < kMessageRows; ++r) {
      Row(p_, kMessageRow - kMessageRows + 1 + r, rows[static_cast<size_t>(r)]);
    }
    if (asking_line_) p_.Locate(kMessageRow, static_cast<int>(message_.size()) + 1, 1);
  }

  void LinesRow(int row, const std::string& text) {
    p_.Locate(row, kLinesColumn);
    std::string t = text;
    t.resize(kLinesWidth, ' ');
    p_.Print(t);
  }

  void DrawAnalysis() {
    shown_lines_ = session_.Lines();
    const std::string name = session_.EngineName().empty() ? program_ : session_.EngineName();
    std::string status;
    const bool asked = position_.Impossible.empty() && over_.empty();
    if (!asked) {
      status = over_.empty() ? "No engine asked" : "No engine asked: the game is over";
    } else {
      switch (session_.CurrentPhase()) {
        case Phase::Idle:
        case Phase::Greeting:
        case Phase::Readying:
        case Phase::Ready: status = "Starting the engine"; break;
        default: {
          status = "Depth ";
          status += std::to_string(session_.Depth());
          if (session_.SelDepth() > 0) status.append(1, '/').append(std::to_string(session_.SelDepth()));
          status.append("   Nodes ").append(std::to_string(session_.Nodes()));
          if (session_.Nps() > 0)
            status.append("   ").append(std::to_string(session_.Nps() / 1000)).append(" kN/s");
          const long long tenths = session_.TimeMs() / 100;
          status.append("   Time ").append(std::to_string(tenths / 10)).append(1, '.');
          status.append(std::to_string(tenths % 10)).append(" s");
          if (session_.CurrentPhase() == Phase::Finished) status += "   (search ended)";
        }
      }
    }
    Row(p_, kStatusRow, asked ? Justify(status, name) : status);
    std::vector<std::string> rows(kLineRows);
    if (!position_.Impossible.empty()) {
      rows = Wrap(Words("This position cannot be analysed: " + position_.Impossible + "."), kLinesWidth,
                  LongWord::Dots, 3);
      const auto more = Wrap(Words("Standard chess has no such position, so no engine is asked about it."),
                             kLinesWidth, LongWord::Dots, 3);
      rows.insert(rows.end(), more.begin(), more.end());
    } else if (!over_.empty()) {
      rows = {over_ + (over_ == "Checkmate"
                           ? (position_.Fields.WhiteToMove ? ": Black has won" : ": White has won")
                           : ": a draw")};
    } else {
      const int block = std::min(5, kLineRows / lines_);
      const int per_line = block >= 4 ? std::min(4, block - 1) : block;
      const auto& lines = session_.Lines();
      rows.assign(kLineRows, "");
      for (int k = 0; k < lines_; ++k) {
        if (k >= static_cast<int>(lines.size()) || !lines[static_cast<size_t>(k)].Reported) continue;
        const std::vector<std::string> line = LineRows(k, lines[static_cast<size_t>(k)], per_line);
        for (size_t r = 0; r < line.size(); ++r) rows[static_cast<size_t>(k * block) + r] = line[r];
      }
    }
    rows.resize(kLineRows);
    for (int r = 0; r < kLineRows; ++r) LinesRow(kFirstLineRow + r, rows[static_cast<size_t>(r)]);
  }

  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string_view rest = text;
    for (std::string_view w = engine::FirstWord(rest, &rest); !w.empty(); w = engine::FirstWord(rest, &rest))
      words.emplace_back(w);
    return words;
  }

  // "1  +0.35 d12 1. E2-E4 E7-E5 ...": the line's number, score and depth,
  // then its moves on as many rows as it is given.
  std::vector<std::string> LineRows(int k, const engine::EngineLine& line, int rows) const {
    std::string score = engine::ScoreText(line.Value, position_.Fields.WhiteToMove);
    if (score.size() < 6) score.insert(0, 6 - score.size(), ' ');
    std::string head = std::to_string(k + 1) + " " + score + " d" + std::to_string(line.Depth);
    head.resize(std::max<size_t>(head.size() + 1, 13), ' ');
    std::vector<std::string> words;
    std::string why;
    engine::LineInListing(position_.Fields, line.Moves, words, why);
    return Wrap(words, kLinesWidth, LongWord::Dots, static_cast<size_t>(rows), head);
  }

  State& s_;
  Platform& p_;
  const AnalysisOptions& options_;
  EngineSession session_;
  std::string program_;
  Screen board_;  // the board screen under this one, as the game left it
  engine::EnginePosition position_;
  std::string over_;     // "Checkmate", "Stalemate" or ""
  std::string message_;  // the status row's message
  int lines_ = 3;
  bool asking_line_ = false;    // N waits for its digit
  bool asking_engine_ = false;  // the engine is started
  // The lines as last drawn: a digit plays these.
  std::vector<engine::EngineLine> shown_lines_;
};

}  // namespace

void ShowAnalysisScreen(State& s) {
  AnalysisOptions options;
  options.Settings = engine::EngineSettings::FromEnvironment();
  ShowAnalysisScreen(s, options);
}

void ShowAnalysisScreen(State& s, const AnalysisOptions& options) {
  const engine::EnginePosition position = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  const engine::FoundEngine found = engine::FindEngine(options.Search);
  if (position.Impossible.empty() && found.Program.empty()) {
    Tell(s, found.Message);
    return;
  }
  // Everything the board screen holds comes back at the end as it was:
  // pixels, text grid, cursor, colours, view; after moves made here, as
  // those moves left it.
  AnalysisScreen screen(s, options, found.Program);
  const std::string failure = screen.Run();
  if (!failure.empty()) Tell(s, failure);
}

}  // namespace gambitry
