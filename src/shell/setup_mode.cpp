// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/setup_mode.h"

#include <array>
#include <string>
#include <vector>

#include "display/board_geometry.h"
#include "display/panel_area.h"
#include "display/pictures.h"
#include "display/show_move.h"
#include "files/game_files.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "rules/board.h"
#include "shell/file_dialogs.h"
#include "shell/panel.h"

namespace gambitry {
namespace {

// The palette's two rows and the pieces' letters in them, two columns each.
constexpr int kWhiteRow = 4;
constexpr int kBlackRow = 5;
constexpr std::string_view kLetters = "KQRBNP";
constexpr int kMessageRow = 17;
constexpr int kMessageRows = 6;  // rows 17..22

// A text row's cell under a pixel: 8 x 8 pixels per character.
int TextRow(int y) {
  return y / 8 + 1;
}
int TextColumn(int x) {
  return x / 8 + 1;
}

// What is being set up: the placement shown, the side and the rights.
struct Setting {
  BoardCells board{};
  bool white_to_move = true;
  std::array<bool, 4> rights{};  // K, Q, k, q
  Code piece{"WP"};
};

// The rights the placement allows: each with its king and rook at home.
std::array<bool, 4> HomeRights(const BoardCells& b) {
  const bool wk = b[15] == Code("WK");
  const bool bk = b[85] == Code("BK");
  return {wk && b[18] == Code("WR"), wk && b[11] == Code("WR"), bk && b[88] == Code("BR"),
          bk && b[81] == Code("BR")};
}

chess::Position PositionOf(const Setting& set) {
  chess::Position pos = chess::Position::FromCells(set.board, set.white_to_move);
  const uint8_t bits[4] = {chess::kWhiteKingSide, chess::kWhiteQueenSide, chess::kBlackKingSide,
                           chess::kBlackQueenSide};
  uint8_t rights = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (set.rights[i]) rights = static_cast<uint8_t>(rights | bits[i]);
  }
  pos.SetCastlingRights(rights);
  return pos;
}

void Row(State& s, int row, std::string_view text) {
  s.P.Locate(row, kPanelColumn);
  std::string line(text.substr(0, kPanelFullWidth - 1));
  line.resize(kPanelFullWidth - 1, ' ');
  s.P.Print(line);
}

// The message rows: text cut into the panel's width at blanks.
void Say(State& s, std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string word(text.substr(at, end - at));
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(kPanelWidth)) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  for (int i = 0; i < kMessageRows; ++i) {
    Row(s, kMessageRow + i, static_cast<size_t>(i) < lines.size() ? lines[static_cast<size_t>(i)] : "");
  }
}

void DrawSetUpPanel(State& s, const Setting& set) {
  ClearPanel(s, 1, 24, true);
  Row(s, 1, "SET UP POSITION");
  Row(s, 3, "Piece: " + set.piece.Str());
  Row(s, kWhiteRow, "K Q R B N P  White");
  Row(s, kBlackRow, "k q r b n p  Black");
  Row(s, 7, std::string("S to move: ") + (set.white_to_move ? "White" : "Black"));
  Row(s, 9, "Castling 1 2 3 4:");
  std::string rights;
  const char names[4] = {'K', 'Q', 'k', 'q'};
  for (size_t i = 0; i < 4; ++i) rights += std::string(1, set.rights[i] ? names[i] : '-') + " ";
  Row(s, 10, "         " + rights);
  Row(s, 12, "C clear  O opening");
  Row(s, 13, "Left put  Right MT");
  Row(s, 14, "Enter accepts");
  Row(s, 15, "Esc leaves");
}

// Puts code on square of the screen and of the setting.
void PutOn(State& s, Setting& set, Square square, Code code) {
  if (!IsPlayingSquare(square)) return;
  Code& cell = set.board[static_cast<size_t>(square)];
  if (cell == code) return;
  s.P.HidePointer();
  TogglePiece(s, cell, square);
  cell = code;
  TogglePiece(s, cell, square);
  s.P.ShowPointer();
}

void PutAll(State& s, Setting& set, const BoardCells& board) {
  for (int k = 11; k <= 88; ++k) {
    if (IsPlayingSquare(k)) PutOn(s, set, static_cast<Square>(k), board[static_cast<size_t>(k)]);
  }
}

// The piece a key or a palette cell names; "MT" for none.
Code PieceOfKey(std::string_view key) {
  if (key.size() != 1) return kEmpty;
  const char c = key[0];
  const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (kLetters.find(upper) == std::string_view::npos) return kEmpty;
  return Code(c == upper ? 'W' : 'B', upper);
}

Code PieceOfPaletteCell(int row, int column) {
  if (row != kWhiteRow && row != kBlackRow) return kEmpty;
  const int index = (column - kPanelColumn) / 2;
  if (column < kPanelColumn || index >= static_cast<int>(kLetters.size())) return kEmpty;
  return Code(row == kWhiteRow ? 'W' : 'B', kLetters[static_cast<size_t>(index)]);
}

// Board and panel as they were before the mode.
void Leave(State& s) {
  RedrawPieces(s);
  ClearPanel(s, 1, 24, true);
  DrawPanel(s);
}

}  // namespace

bool KeepBeforeReplacing(State& s) {
  if (!RecordChanged(s)) return true;
  if (WriteUnsavedPair(s) != 0) {
    s.Errors.ClearFileFlags();
    ShowFileMessage(s, kGameNotSaved);
    return false;
  }
  ClearPanel(s, 1, 24, true);
  s.P.Locate(16, kPanelColumn);
  s.P.Print("Unsaved game kept");
  s.P.Locate(17, kPanelColumn);
  s.P.Print("as UNSAVED.GAM");
  s.P.WaitSeconds(5);
  ClearPanel(s, 1, 24, true);
  return true;
}

void StartGameFrom(State& s, const chess::Position& pos) {
  s.Run.DragFrom = 0;
  SetUpGameRecord(s.Rec, pos);
  s.GameName.clear();  // its comments belong to no game yet
  s.PendingFolderFiles.clear();
  ShowLineStart(s, 0);
  s.Pos.WhiteToMove = s.Rec.Start.WhiteToMove;
  s.Moves.MoveTableStale = kTrue;
  // Nothing saved holds it; only what the player adds to it is worth keeping.
  MarkRecordUnheld(s);
  ClearPanel(s, 1, 24, true);
  DrawPanel(s);
}

void SetUpMode(State& s) {
  Setting set;
  set.board = s.Pos.Board;
  set.white_to_move = s.Pos.WhiteToMove != 0;
  set.rights = HomeRights(set.board);
  DrawSetUpPanel(s, set);
  PointerState before = s.P.ReadPointer();
  Square pressed = 0;
  for (;;) {
    const PointerState now = s.P.ReadPointer();
    const bool left = (now.buttons & 1) != 0;
    const bool right = (now.buttons & 2) != 0;
    const bool was_left = (before.buttons & 1) != 0;
    const bool was_right = (before.buttons & 2) != 0;
    const bool on_board = now.x < 480;
    const Square square = on_board ? ScreenSquareUnder(s, now.x, now.y) : Square{0};
    if (left && !was_left) pressed = on_board ? square : Square{0};
    if (!left && was_left) {
      if (!on_board) {
        const Code chosen = PieceOfPaletteCell(TextRow(now.y), TextColumn(now.x));
        if (IsPieceCode(chosen)) {
          set.piece = chosen;
          DrawSetUpPanel(s, set);
        }
      } else if (IsPlayingSquare(pressed) && pressed != square && IsPieceCode(set.board[pressed])) {
        // A drag: the piece goes from the square pressed to the one let go on.
        const Code moved = set.board[pressed];
        PutOn(s, set, pressed, kEmpty);
        PutOn(s, set, square, moved);
      } else if (pressed == square) {
        PutOn(s, set, square, set.piece);
      }
      pressed = 0;
    }
    if (right && !was_right && on_board) PutOn(s, set, square, kEmpty);
    before = now;

    const std::string key = s.P.PollKey();
    if (key.empty()) continue;
    if (key == "\x1b") {
      Leave(s);
      return;
    }
    if (key == "\r") {
      const chess::Position pos = PositionOf(set);
      const std::string why = SetUpRefusal(pos);
      if (!why.empty()) {
        Say(s, "Not legal: " + why);
        continue;
      }
      if (!KeepBeforeReplacing(s)) {
        DrawSetUpPanel(s, set);
        continue;
      }
      StartGameFrom(s, pos);
      return;
    }
    if (const Code piece = PieceOfKey(key); IsPieceCode(piece)) {
      set.piece = piece;
    } else if (key == "C" || key == "c") {
      BoardCells empty = set.board;
      for (int k = 11; k <= 88; ++k) {
        if (IsPlayingSquare(k)) empty[static_cast<size_t>(k)] = kEmpty;
      }
      PutAll(s, set, empty);
      set.rights = {};
    } else if (key == "O" || key == "o") {
      PutAll(s, set, OpeningPosition());
      set.white_to_move = true;
      set.rights = {true, true, true, true};
    } else if (key == "S" || key == "s") {
      set.white_to_move = !set.white_to_move;
    } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '4') {
      const auto i = static_cast<size_t>(key[0] - '1');
      set.rights[i] = !set.rights[i];
    } else {
      continue;
    }
    DrawSetUpPanel(s, set);
  }
}

}  // namespace gambitry
