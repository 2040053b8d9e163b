// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/analysis_keys.h"

#include <string>
#include <vector>

#include "display/build_move_table.h"
#include "engine/uci_text.h"
#include "rules/cell_moves.h"
#include "shell/board_input.h"
#include "shell/line_commands.h"
#include "shell/panel.h"
#include "text/text.h"

namespace gambitry {
namespace {

constexpr int kMostDigit = 9;       // digits past the lines shown are told so
constexpr size_t kMostPlayed = 10;  // plies Shift with a digit plays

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

// The first moves of a line, one or up to kMostPlayed, by their squares:
// the board takes or refuses each as it would a drag.
std::vector<chess::Move> MovesToPlay(const engine::EngineLine& line, bool whole) {
  std::vector<chess::Move> moves;
  const size_t most = whole ? kMostPlayed : 1;
  for (const std::string& uci : line.Moves) {
    Square from = 0;
    Square to = 0;
    char promotion = 0;
    if (moves.size() == most || !engine::IsUciMove(uci) || !ParseSquareMove(uci, from, to, promotion)) break;
    moves.push_back(MoveOnSquares(from, to, promotion));
  }
  return moves;
}

}  // namespace

std::string KeysHelp(int lines) {
  const std::string digits = lines == 1 ? "1" : "1-" + std::to_string(lines);
  return "F B L T Up Down N: the game  " + digits + ": play a move  Shift+" + digits + ": a line  + -: lines";
}

bool AnalysisKeys::Closes(const std::string& key) const {
  return (key == "q" || key == "Q" || key == "\x1b") && !prompt_.AskingLine;
}

KeyEffect AnalysisKeys::Act(const std::string& key, const std::vector<engine::EngineLine>& shown) {
  if (prompt_.AskingLine) {
    // N's digit: as on the panel, any other key only ends the prompt.
    prompt_.AskingLine = false;
    LineChoice choice;
    board_.Run([&] { choice = ChooseLine(s_, key); });
    prompt_.Message = choice.Message(s_.Rec.HighLine);
    return Moved();
  }
  const std::string upper = UpperCase(key);
  if (upper == "F" || upper == "B" || upper == "L" || upper == "T" || key == kKeyUp || key == kKeyDown) {
    prompt_.Message.clear();
    board_.Run([&] { RunLineCommand(s_, upper); });
    return Moved();
  }
  if (upper == "N") {
    prompt_.AskingLine = true;
    prompt_.Message = "Line Number: ";
    return KeyEffect::Message;
  }
  if (key == "+" || key == "-") {
    return engine_.SetLines(engine_.Lines() + (key == "+" ? 1 : -1)) ? KeyEffect::All : KeyEffect::None;
  }
  return PlayLine(key, shown);
}

KeyEffect AnalysisKeys::PlayLine(const std::string& key, const std::vector<engine::EngineLine>& shown) {
  bool whole = false;
  const int k = DigitLine(key, whole);
  if (k == 0) return KeyEffect::None;
  constexpr int kMost = AnalysisEngine::kMostLines;
  if (k > engine_.Lines()) {
    prompt_.Message =
        k > kMost ? "No line " + std::to_string(k) + ": at most " + std::to_string(kMost) + " lines are shown"
                  : "Line " + std::to_string(k) + " is not shown: + shows more lines";
    return KeyEffect::Message;
  }
  if (!engine_.Asked() || k > static_cast<int>(shown.size()) || !shown[static_cast<size_t>(k - 1)].Reported ||
      shown[static_cast<size_t>(k - 1)].Moves.empty()) {
    prompt_.Message = "No line " + std::to_string(k) + " to play yet";
    return KeyEffect::Message;
  }
  const std::vector<chess::Move> moves = MovesToPlay(shown[static_cast<size_t>(k - 1)], whole);
  prompt_.Message.clear();
  board_.Run([&] {
    for (const chess::Move& move : moves) {
      BuildMoveTable(s_);
      // A pawn's move to the last rank that names no piece makes a queen,
      // without the prompt.
      const char piece = PromotionLetter(move);
      const DropOutcome outcome = PlayDraggedMove(s_, FromCell(move), ToCell(move), piece == 0 ? 'Q' : piece);
      ShowLineAndNodeRows(s_);
      if (!outcome.Stands) break;
    }
    BuildMoveTable(s_);
  });
  return Moved();
}

KeyEffect AnalysisKeys::Moved() {
  engine_.Follow(s_);
  return KeyEffect::All;
}

}  // namespace gambitry
