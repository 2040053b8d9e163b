// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/analysis_view.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_position.h"
#include "engine/uci_text.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "shell/opening_name.h"
#include "text/text.h"

namespace gambitry {
namespace {

using Phase = AnalysisEngine::Phase;

// Screen rows and columns count from 1. The diagram and the lines share rows 7 to 21, split at
// column 21, so whatever is drawn on one side has to stay clear of the other.
constexpr int kStatusRow = 5;
constexpr int kFirstLineRow = 7;
constexpr int kLineRows = 15;     // rows 7 to 21 hold the lines
constexpr int kLinesColumn = 21;  // right of the diagram
constexpr size_t kLinesWidth = kTextColumns - kLinesColumn + 1;
constexpr int kFooterRow = 22;
constexpr int kMessageRow = 24;  // a message of two rows begins a row higher
constexpr int kMessageRows = 2;
constexpr int kLastRow = 24;
constexpr size_t kRecentPlies = 8;

// Padding to the last column wipes what the row showed before, which is why no clearing of the
// screen is needed; text too long for the row is cut.
void Row(Platform& p, int row, std::string text, int column = 1) {
  text.resize(static_cast<size_t>(kTextColumns - column + 1), ' ');
  p.Locate(row, column);
  p.Print(text);
}

// The right text wins: room is what it leaves, at least one column, and the left text is padded or
// cut to exactly that. The result is always kTextColumns long.
std::string Justify(const std::string& left, const std::string& right) {
  std::string text = left;
  const size_t room = kTextColumns - std::min<size_t>(right.size(), kTextColumns - 1);
  text.resize(std::max(text.size(), room), ' ');
  text.resize(room, ' ');
  return text + right.substr(0, kTextColumns - room);
}

// The view moves along text without copying it, so each word is copied into its own string before
// it is returned. An empty word ends the loop.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string_view rest = text;
  for (std::string_view w = engine::FirstWord(rest, &rest); !w.empty(); w = engine::FirstWord(rest, &rest))
    words.emplace_back(w);
  return words;
}

// "1. E7-E8N": a promotion with its piece, as the lines write it.
std::string MoveText(const RecordState& rec, const NodeRecord& node) {
  return MovePrefix(rec, node.NodeNum) + ListingMove(node.FromSquare, node.ToSquare, PromotionLetter(node));
}

// "Moves: 11. C3-D4 cxd4  A5-C6 Nac6": the last plies that fit in width.
std::string RecentText(const RecordState& rec, size_t width) {
  const std::vector<engine::PathMove> moves = engine::RecentMoves(rec, kRecentPlies);
  if (moves.empty()) return "";
  std::vector<std::string> words;
  for (size_t i = 0; i < moves.size(); ++i) {
    const engine::PathMove& m = moves[i];
    // White's moves carry a number, Black's only when first in the row, since otherwise White's
    // move just before it shows the number.
    std::string w = m.White || i == 0 ? MoveNumberPrefix(m.Number, m.White) : "";
    w += m.Listing;
    if (!m.San.empty()) w += " " + m.San;
    words.push_back(w);
  }
  const std::string head = "Moves: ";
  while (words.size() > 1) {
    // Two columns are counted for every word though the gaps only stand between words, so the sum
    // is 2 more than the text: words of 10 and 10 count as 31 and take 29.
    size_t size = head.size();
    for (const std::string& w : words) size += w.size() + 2;
    if (size <= width) break;
    words.erase(words.begin());
    // The first shown of Black's moves carries its number.
    const size_t skipped = moves.size() - words.size();
    // The count of words dropped is also the index of the move now in front. The number added here
    // lengthens that word, so the next round measures again.
    const engine::PathMove& m = moves[skipped];
    if (!m.White) words.front() = MoveNumberPrefix(m.Number, false) + words.front();
  }
  std::string text = head;
  for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : "  ") + words[i];
  // The last word is never dropped, so it alone may still be too wide and is cut.
  return text.substr(0, width);
}

// "Depth 12/18   Nodes 123456   82 kN/s   Time 1.5 s", or what keeps the
// engine from searching.
std::string StatusText(const AnalysisEngine& engine) {
  const bool asked = engine.Position().Impossible.empty() && engine.Over().empty();
  // With no game-over text, the reason for not asking is an impossible position, which LinesText
  // explains beside the diagram.
  if (!asked) return engine.Over().empty() ? "No engine asked" : "No engine asked: the game is over";
  const engine::EngineSession& session = engine.Session();
  switch (session.CurrentPhase()) {
    case Phase::Idle:
    case Phase::Greeting:
    case Phase::Readying:
    case Phase::Ready: return "Starting the engine";
    default: break;
  }
  std::string status = "Depth ";
  status += std::to_string(session.Depth());
  if (session.SelDepth() > 0) status.append(1, '/').append(std::to_string(session.SelDepth()));
  status.append("   Nodes ").append(std::to_string(session.Nodes()));
  if (session.Nps() > 0) status.append("   ").append(std::to_string(session.Nps() / 1000)).append(" kN/s");
  // Whole tenths of a second, cut and not rounded: 1590 ms gives 15, written as "1.5".
  const long long tenths = session.TimeMs() / 100;
  status.append("   Time ").append(std::to_string(tenths / 10)).append(1, '.');
  status.append(std::to_string(tenths % 10)).append(" s");
  if (session.CurrentPhase() == Phase::Finished) status += "   (search ended)";
  return status;
}

// "1  +0.35 d12 1. E2-E4 E7-E5 ...": the line's number, score and depth,
// then its moves on as many rows as it is given.
std::vector<std::string> LineRows(const AnalysisEngine& engine, int k, const engine::EngineLine& line,
                                  int rows) {
  std::string score = engine::ScoreText(line.Value, engine.WhiteToMove());
  // Scores are set flush right in six columns, so that those of different lines stand under each
  // other.
  if (score.size() < 6) score.insert(0, 6 - score.size(), ' ');
  std::string head = std::to_string(k + 1) + " " + score + " d" + std::to_string(line.Depth);
  // At least one space follows the depth, and the moves begin at the 14th column of the block: "1
  // +0.35 d12" is 12 characters and gets one space, a depth of 9 gets two.
  head.resize(std::max<size_t>(head.size() + 1, 13), ' ');
  std::vector<std::string> words;
  std::string why;
  engine::LineInListing(engine.Position().Position, line.Moves, words, why);
  return Wrap(words, kLinesWidth, LongWord::Dots, static_cast<size_t>(rows), head);
}

}  // namespace

void AnalysisView::DrawAll() {
  // The order matters: DrawFrame blanks the rows from 6 down, so the diagram and lines must follow
  // it, and DrawMessage comes last to leave the cursor at the question when N waits for its digit.
  p_.Locate(1, 1, 0);
  DrawFrame();
  DrawDiagram();
  DrawAnalysis();
  DrawMessage();
}

void AnalysisView::DrawFrame() {
  const RecordState& rec = s_.Rec;
  const engine::EnginePosition& position = engine_.Position();
  Row(p_, 1, Justify("Engine analysis", "Q or Esc: back to the board"));
  std::string where = "Line " + std::to_string(rec.CurrentLine) + ", ";
  if (position.LastMove >= 0) {
    where += "after " + MoveText(rec, rec.NodeTable[static_cast<size_t>(position.LastMove)]);
  } else {
    where += rec.Start.SetUp != 0 ? "the set-up position" : "the opening position";
  }
  where += engine_.WhiteToMove() ? ", White to move" : ", Black to move";
  Row(p_, 2, where);
  const std::string fen = position.Fen.empty() ? "" : "FEN " + position.Fen;
  Row(p_, 3, fen.substr(0, std::min<size_t>(fen.size(), kTextColumns)));
  // A FEN too long for row 3 goes on in row 4, indented by the width of "FEN ", and takes the
  // place of the moves and the opening.
  if (fen.size() > kTextColumns) {
    Row(p_, 4, "    " + fen.substr(kTextColumns));
  } else if (const std::string opening = OpeningOnBoard(s_); !opening.empty()) {
    // The opening's name at the end of the row, beside the moves that led there.
    const size_t name = std::min<size_t>(opening.size(), kTextColumns / 2);
    // The 2 keeps at least two blanks between the moves and the name; the name has at most half
    // the row, so the subtraction cannot go below zero.
    Row(p_, 4, Justify(RecentText(rec, size_t{kTextColumns} - name - 2), opening.substr(0, name)));
  } else {
    Row(p_, 4, RecentText(rec, kTextColumns));
  }
  for (int r = kStatusRow + 1; r <= kLastRow; ++r) Row(p_, r, "");
  Row(p_, kFooterRow, "Scores from White's side: in pawns, or #3 White mates in 3, #-3 Black does.");
}

// Ranks 8 to 1 from White's side, the pieces as FEN writes them; from
// Black's side (ranks 1 to 8, files h to a) when the board is turned.
void AnalysisView::DrawDiagram() {
  const BoardCells& board = s_.Pos.Board;
  const bool turned = s_.Pos.BoardTurned != 0;
  for (int row = 0; row < 8; ++row) {
    // Row 0 is rank 8 from a to h, or, turned, rank 1 from h to a.
    const int rank = turned ? row + 1 : 8 - row;
    std::string text = std::to_string(rank);
    for (int column = 0; column < 8; ++column) {
      const int file = turned ? 8 - column : column + 1;
      const Code c = board[static_cast<size_t>(SquareAt(rank, file))];
      char shown = '.';
      if (IsPieceCode(c)) {
        shown = c.c[1];
        // The code holds the colour first and the piece second; FEN writes Black's pieces small,
        // so a black N becomes n.
        if (c.c[0] == 'B') shown = static_cast<char>(shown - 'A' + 'a');
      }
      text += ' ';
      text += shown;
    }
    DiagramRow(kFirstLineRow + row, text);
  }
  DiagramRow(kFirstLineRow + 8, turned ? "  h g f e d c b a" : "  a b c d e f g h");
  DiagramRow(kFirstLineRow + 9, "");
  DiagramRow(kFirstLineRow + 10, engine_.WhiteToMove() ? "White to move" : "Black to move");
}

// Exactly 20 columns, up to the one before the engine's lines, so drawing the diagram never erases
// them.
void AnalysisView::DiagramRow(int row, std::string text) {
  text.resize(kLinesColumn - 1, ' ');
  p_.Locate(row, 1);
  p_.Print(text);
}

void AnalysisView::DrawMessage() {
  const std::string& message = prompt_.Message;
  std::vector<std::string> rows{message.empty() ? KeysHelp(engine_.Lines()) : message};
  if (rows.front().size() > kTextColumns)
    rows = Wrap(Words(message), kTextColumns, LongWord::Dots, kMessageRows);
  // Blank rows go in front, so a single row lands on row 24 and clears what a longer message left
  // on row 23.
  rows.insert(rows.begin(), static_cast<size_t>(kMessageRows) - std::min<size_t>(rows.size(), kMessageRows),
              "");
  for (int r = 0; r < kMessageRows; ++r) {
    Row(p_, kMessageRow - kMessageRows + 1 + r, rows[static_cast<size_t>(r)]);
  }
  if (prompt_.AskingLine) p_.Locate(kMessageRow, static_cast<int>(message.size()) + 1, 1);
}

void AnalysisView::LinesRow(int row, const std::string& text) {
  p_.Locate(row, kLinesColumn);
  std::string t = text;
  t.resize(kLinesWidth, ' ');
  p_.Print(t);
}

void AnalysisView::DrawAnalysis() {
  // A copy, because the engine may replace its lines before the next redraw, and a digit must play
  // the move the player sees.
  shown_lines_ = engine_.Session().Lines();
  const bool asked = engine_.Position().Impossible.empty() && engine_.Over().empty();
  const std::string status = StatusText(engine_);
  Row(p_, kStatusRow, asked ? Justify(status, engine_.Name()) : status);
  std::vector<std::string> rows = LinesText();
  // LinesText may return a single row, as for checkmate; the empty ones added here erase the lines
  // drawn earlier.
  rows.resize(kLineRows);
  for (int r = 0; r < kLineRows; ++r) LinesRow(kFirstLineRow + r, rows[static_cast<size_t>(r)]);
}

// The rows right of the diagram: the engine's lines, each in a block of
// rows; else why there are none.
std::vector<std::string> AnalysisView::LinesText() const {
  const engine::EnginePosition& position = engine_.Position();
  const std::string& over = engine_.Over();
  if (!position.Impossible.empty()) {
    std::vector<std::string> rows =
        Wrap(Words("This position cannot be analysed: " + position.Impossible + "."), kLinesWidth,
             LongWord::Dots, 3);
    const auto more = Wrap(Words("Standard chess has no such position, so no engine is asked about it."),
                           kLinesWidth, LongWord::Dots, 3);
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
  }
  if (!over.empty()) {
    // The side to move is the one mated, so the other has won.
    return {over + (over == "Checkmate" ? (engine_.WhiteToMove() ? ": Black has won" : ": White has won")
                                        : ": a draw")};
  }
  const int lines_shown = engine_.Lines();
  // Rows from one line's start to the next: 5 for up to three lines, 3 for four or five, 2 for six
  // or seven. The number of lines must be at least 1, as it divides here.
  const int block = std::min(5, kLineRows / lines_shown);
  const int per_line = block >= 4 ? std::min(4, block - 1) : block;
  const auto& lines = engine_.Session().Lines();
  std::vector<std::string> rows(kLineRows);
  for (int k = 0; k < lines_shown; ++k) {
    // A line not yet reported leaves its block empty, so the others keep their places: with three
    // lines, the third starts at row 17 even while the second is missing.
    if (k >= static_cast<int>(lines.size()) || !lines[static_cast<size_t>(k)].Reported) continue;
    const std::vector<std::string> line = LineRows(engine_, k, lines[static_cast<size_t>(k)], per_line);
    for (size_t r = 0; r < line.size(); ++r) rows[static_cast<size_t>(k * block) + r] = line[r];
  }
  return rows;
}

}  // namespace gambitry
