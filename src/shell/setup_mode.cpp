// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/setup_mode.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "display/board_geometry.h"
#include "display/panel_area.h"
#include "display/pictures.h"
#include "display/show_move.h"
#include "engine/engine_position.h"
#include "files/game_files.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "shell/comment_editor.h"
#include "shell/file_dialogs.h"
#include "shell/message_box.h"
#include "shell/panel.h"
#include "text/text.h"

namespace gambitry {
namespace {

// The palette's two rows and the pieces' letters in them, two columns each.
constexpr int kWhiteRow = 4;
constexpr int kBlackRow = 5;
constexpr std::string_view kLetters = "KQRBNP";
constexpr int kMoveNumberRow = 8;
constexpr std::string_view kMoveNumberLabel = "M move number ";  // and up to 4 digits: the panel's 18
constexpr int kEnPassantRow = 11;
constexpr int kMessageRow = 20;
constexpr int kMessageRows = 5;  // rows 20..24
constexpr int kMostMoveNumber = 9999;
constexpr int kBoardRightEdge = 480;  // pixels right of it are the panel's

// A text row's cell under a pixel: 8 x 8 pixels per character.
int TextRow(int y) {
  // Rows count from 1: y 24..31 gives row 4, the white palette row.
  return y / 8 + 1;
}
int TextColumn(int x) {
  return x / 8 + 1;
}

// What is being set up: the placement shown, the side, the rights, the en
// passant file and the clocks.
struct Setting {
  BoardCells board{};
  bool white_to_move = true;
  uint8_t rights = 0;        // the model's castling bits
  int en_passant_file = -1;  // 0..7 for a..h, -1 for none
  int half_move_clock = 0;
  int move_number = 1;
  Code piece{"WP"};
};

// The rights keys 1 to 4 turn on and off: K, Q, k, q.
constexpr std::array<uint8_t, 4> kRightBits = {chess::kWhiteKingSide, chess::kWhiteQueenSide,
                                               chess::kBlackKingSide, chess::kBlackQueenSide};

// The square passed by the pawn that just moved two: rank 6 when White is
// to move (Black's pawn passed it), rank 3 when Black is.
int EnPassantSquare(const Setting& set) {
  if (set.en_passant_file < 0) return chess::kNoSquare;
  return (set.white_to_move ? 40 : 16) + set.en_passant_file;
}

chess::Position PositionOf(const Setting& set) {
  chess::Position pos = PositionOfCells(set.board, set.white_to_move);
  pos.SetCastlingRights(set.rights);
  pos.SetEnPassant(EnPassantSquare(set));
  pos.SetClocks(set.half_move_clock, set.move_number);
  return pos;
}

// Everything of pos but its placement, which the screen shows.
void TakeFieldsOf(Setting& set, const chess::Position& pos) {
  set.white_to_move = pos.SideToMove() == chess::kWhite;
  set.rights = pos.CastlingRights();
  set.en_passant_file = pos.EnPassant() == chess::kNoSquare ? -1 : pos.EnPassant() % 8;
  set.half_move_clock = pos.HalfMoveClock();
  set.move_number = std::clamp(pos.MoveNumber(), 1, kMostMoveNumber);
}

void Row(State& s, int row, std::string_view text) {
  std::string line(text.substr(0, kPanelFullWidth - 1));
  line.resize(kPanelFullWidth - 1, ' ');
  s.P.PrintAt(row, kPanelColumn, line);
}

// The message rows: text cut into the panel's width at blanks.
void Say(State& s, std::string_view text) {
  const std::vector<std::string> lines = Wrap(text, kPanelWidth, LongWord::Truncate, BlankRun::Kept);
  for (int i = 0; i < kMessageRows; ++i) {
    Row(s, kMessageRow + i, static_cast<size_t>(i) < lines.size() ? lines[static_cast<size_t>(i)] : "");
  }
}

// "White knight": a piece code in words.
std::string PieceName(Code code) {
  static constexpr std::array<std::string_view, 6> kNames = {"king",   "queen",  "rook",
                                                             "bishop", "knight", "pawn"};
  const size_t kind = kLetters.find(code.c[1]);
  if (!IsPieceCode(code) || kind == std::string_view::npos) return "none";
  return std::string(code.Colour() == 'W' ? "White " : "Black ") + std::string(kNames[kind]);
}

std::string EnPassantText(const Setting& set) {
  const int square = EnPassantSquare(set);
  if (square == chess::kNoSquare) return "-";
  return std::string{static_cast<char>('a' + square % 8), static_cast<char>('1' + square / 8)};
}

void DrawSetUpPanel(State& s, const Setting& set) {
  ClearPanel(s, 1, 24, true);
  Row(s, 1, "SET UP POSITION");
  Row(s, 3, "Put: " + PieceName(set.piece));
  Row(s, kWhiteRow, "K Q R B N P  White");
  Row(s, kBlackRow, "k q r b n p  Black");
  Row(s, 7, std::string("S to move: ") + (set.white_to_move ? "White" : "Black"));
  Row(s, kMoveNumberRow, std::string(kMoveNumberLabel) + std::to_string(set.move_number));
  Row(s, 9, "Castling 1 2 3 4:");
  std::string rights;
  const char names[4] = {'K', 'Q', 'k', 'q'};
  for (size_t i = 0; i < 4; ++i)
    rights += std::string(1, (set.rights & kRightBits[i]) != 0 ? names[i] : '-') + " ";
  Row(s, 10, "         " + rights);
  Row(s, kEnPassantRow, "E en passant: " + EnPassantText(set));
  Row(s, 12, "C clear  O opening");
  Row(s, 13, "V turn  Ctrl-V FEN");
  Row(s, 14, "Click puts piece");
  Row(s, 15, "Drag moves piece");
  Row(s, 16, "Right or drag off");
  Row(s, 17, " empties square");
  Row(s, 18, "Enter accepts");
  Row(s, 19, "Esc leaves");
}

// Puts code on square of the screen and of the setting.
void PutOn(State& s, Setting& set, Square square, Code code) {
  // Callers pass square 0 for "no square", which ends here.
  if (!IsPlayingSquare(square)) return;
  Code& cell = set.board[static_cast<size_t>(square)];
  if (cell == code) return;
  s.P.HidePointer();
  // The old picture is toggled while cell still holds its code; after the assignment the same call
  // works on the new piece.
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
  // As in FEN, capitals are White: "N" gives WN, "n" gives BN.
  return Code(c == upper ? 'W' : 'B', upper);
}

Code PieceOfPaletteCell(int row, int column) {
  if (row != kWhiteRow && row != kBlackRow) return kEmpty;
  // Each letter and the blank after it share an index: offsets 0 and 1 give K, 2 and 3 give Q. One
  // column left of the panel also divides to 0, hence the separate test on column below.
  const int index = (column - kPanelColumn) / 2;
  if (column < kPanelColumn || index >= static_cast<int>(kLetters.size())) return kEmpty;
  return Code(row == kWhiteRow ? 'W' : 'B', kLetters[static_cast<size_t>(index)]);
}

// Board and panel as they were before the mode (turned as V left it).
void Leave(State& s) {
  RedrawPieces(s);
  ClearPanel(s, 1, 24, true);
  DrawPanel(s);
}

// The setting the mode starts from: the position on the board with what
// its path says of the side, the rights, en passant and the clocks; a
// position standard chess cannot have keeps the side and the rights its
// placement allows.
Setting StartingSetting(const State& s) {
  Setting set;
  set.board = s.Pos.Board;
  set.white_to_move = s.Pos.WhiteToMove != 0;
  set.rights = chess::RightsAtHome(PositionOfCells(set.board, set.white_to_move));
  const engine::EnginePosition now = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  chess::Position pos;
  if (now.Impossible.empty() && chess::Position::FromFen(now.Fen, pos).empty()) TakeFieldsOf(set, pos);
  return set;
}

// The mode's pointer and keys over one setting.
class SetUp {
 public:
  explicit SetUp(State& s) : s_(s), set_(StartingSetting(s)) {}

  void Run();

 private:
  enum class Outcome { Stay, Redraw, Done };
  void OnPointer(const PointerState& now);
  void Release(const PointerState& now, Square square, bool on_board);
  void Follow(Square target);
  Outcome OnKey(const std::string& key);
  Outcome Accept();
  void AskMoveNumber();
  void AskEnPassant();
  void Paste();
  void Turn();

  State& s_;
  Setting set_;
  PointerState before_{};
  Square pressed_ = 0;   // the square the left button went down on, 0 off the board
  bool lifted_ = false;  // a piece was pressed on: it follows the pointer
  Square held_at_ = 0;   // where its picture is while lifted, 0 off the board
};

void SetUp::Run() {
  DrawSetUpPanel(s_, set_);
  before_ = s_.P.ReadPointer();
  for (;;) {
    OnPointer(s_.P.ReadPointer());
    const std::string key = s_.P.PollKey();
    if (key.empty()) continue;
    const Outcome outcome = OnKey(key);
    if (outcome == Outcome::Done) return;
    if (outcome == Outcome::Redraw) DrawSetUpPanel(s_, set_);
  }
}

void SetUp::OnPointer(const PointerState& now) {
  const bool left = (now.buttons & 1) != 0;
  const bool right = (now.buttons & 2) != 0;
  const bool was_left = (before_.buttons & 1) != 0;
  const bool was_right = (before_.buttons & 2) != 0;
  const bool on_board = now.x < kBoardRightEdge;
  const Square square = on_board ? ScreenSquareUnder(s_, now.x, now.y) : Square{0};
  if (left && !was_left) {
    pressed_ = on_board && IsPlayingSquare(square) ? square : Square{0};
    lifted_ = pressed_ != 0 && IsPieceCode(set_.board[static_cast<size_t>(pressed_)]);
    held_at_ = pressed_;
  }
  if (left && lifted_) Follow(on_board && IsPlayingSquare(square) ? square : Square{0});
  if (!left && was_left) Release(now, square, on_board);
  if (right && !was_right && on_board && !lifted_) PutOn(s_, set_, square, kEmpty);
  before_ = now;
}

// The lifted piece's picture from where it is to target (0: off the board,
// no picture), square by square as the board's own drag carries it.
void SetUp::Follow(Square target) {
  if (target == held_at_) return;
  const Code dragged = set_.board[static_cast<size_t>(pressed_)];
  s_.P.HidePointer();
  if (held_at_ != 0) TogglePiece(s_, dragged, held_at_);
  if (target != 0) TogglePiece(s_, dragged, target);
  s_.P.ShowPointer();
  held_at_ = target;
}

void SetUp::Release(const PointerState& now, Square square, bool on_board) {
  if (lifted_) {
    // The picture back on its square first: the screen shows the setting
    // again, and the puts below keep it so.
    Follow(pressed_);
    const Code moved = set_.board[static_cast<size_t>(pressed_)];
    if (!on_board || !IsPlayingSquare(square)) {
      PutOn(s_, set_, pressed_, kEmpty);  // dragged off the board: taken away
    } else if (square != pressed_) {
      PutOn(s_, set_, pressed_, kEmpty);
      PutOn(s_, set_, square, moved);
    } else {
      PutOn(s_, set_, square, set_.piece);
    }
  } else if (pressed_ != 0 && pressed_ == square) {
    PutOn(s_, set_, square, set_.piece);
  } else if (!on_board) {
    const Code chosen = PieceOfPaletteCell(TextRow(now.y), TextColumn(now.x));
    if (IsPieceCode(chosen)) {
      set_.piece = chosen;
      DrawSetUpPanel(s_, set_);
    }
  }
  pressed_ = 0;
  lifted_ = false;
  held_at_ = 0;
}

SetUp::Outcome SetUp::OnKey(const std::string& key) {
  if (key == "\x1b") {
    Leave(s_);
    return Outcome::Done;
  }
  if (key == "\r") return Accept();
  const std::string upper = UpperCase(key);
  if (const Code piece = PieceOfKey(key); IsPieceCode(piece)) {
    set_.piece = piece;
  } else if (upper == "C") {
    BoardCells empty = set_.board;
    for (int k = 11; k <= 88; ++k) {
      if (IsPlayingSquare(k)) empty[static_cast<size_t>(k)] = kEmpty;
    }
    PutAll(s_, set_, empty);
    set_.rights = 0;
    set_.en_passant_file = -1;
  } else if (upper == "O") {
    PutAll(s_, set_, OpeningPosition());
    TakeFieldsOf(set_, chess::Position::Start());
  } else if (upper == "S") {
    set_.white_to_move = !set_.white_to_move;
  } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '4') {
    const auto i = static_cast<size_t>(key[0] - '1');
    set_.rights = static_cast<uint8_t>(set_.rights ^ kRightBits[i]);
  } else if (upper == "M") {
    AskMoveNumber();
  } else if (upper == "E") {
    AskEnPassant();
  } else if (upper == "V") {
    Turn();
  } else if (key == "\x16") {
    Paste();
    return Outcome::Stay;  // the panel says what the paste made of it
  } else {
    return Outcome::Stay;
  }
  return Outcome::Redraw;
}

SetUp::Outcome SetUp::Accept() {
  const chess::Position pos = PositionOf(set_);
  const std::string why = SetUpRefusal(pos);
  if (!why.empty()) {
    Say(s_, "Not legal: " + why);
    return Outcome::Stay;
  }
  if (!KeepBeforeReplacing(s_)) {
    DrawSetUpPanel(s_, set_);
    return Outcome::Stay;
  }
  StartGameFrom(s_, pos);
  return Outcome::Done;
}

// M: digits on the move number's row, Enter takes them, Esc keeps the number.
void SetUp::AskMoveNumber() {
  Say(s_, "Type the move number (1 to 9999), then Enter");
  std::string digits;
  for (;;) {
    Row(s_, kMoveNumberRow, std::string(kMoveNumberLabel) + digits);
    s_.P.Locate(kMoveNumberRow, kPanelColumn + static_cast<int>(kMoveNumberLabel.size() + digits.size()), 1);
    const std::string key = s_.P.WaitKey();
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9' && digits.size() < 4) {
      digits += key;
    } else if (key == "\b" && !digits.empty()) {
      digits.pop_back();
    } else if (key == "\x1b" || key == "\r") {
      if (key == "\r" && !digits.empty()) {
        const int number = std::stoi(digits);
        if (number < 1) {
          Say(s_, "Move numbers start at 1: type 1 to 9999, then Enter");
          digits.clear();
          continue;
        }
        set_.move_number = number;
      }
      break;
    }
  }
  s_.P.Locate(kMoveNumberRow, kPanelColumn, 0);
  Say(s_, "");
}

// E: the file of the pawn that just moved two squares; any other key, none.
void SetUp::AskEnPassant() {
  Say(s_, "En passant: the file a to h of the pawn that just moved two squares; another key: none");
  Row(s_, kEnPassantRow, "E en passant: ?");
  const std::string key = s_.P.WaitKey();
  const char file = key.size() == 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))) : 0;
  set_.en_passant_file = file >= 'a' && file <= 'h' ? file - 'a' : -1;
  // That pawn's move set the half-move clock to 0.
  if (set_.en_passant_file >= 0) set_.half_move_clock = 0;
  Say(s_, "");
}

// Ctrl-V: a FEN from the clipboard, to be changed further or accepted.
void SetUp::Paste() {
  std::string text = s_.P.ClipboardText();
  const size_t from = text.find_first_not_of(" \t\r\n");
  const size_t to = text.find_last_not_of(" \t\r\n");
  text = from == std::string::npos ? "" : text.substr(from, to - from + 1);
  chess::Position pos;
  std::string why = text.empty() ? "the clipboard holds no text" : chess::Position::FromFen(text, pos);
  // A count the record cannot keep is no step of a set-up the panel can
  // change: refused as the FEN's own fault, never cut to fit.
  if (why.empty()) why = CountsRefusal(pos);
  if (!why.empty()) {
    DrawSetUpPanel(s_, set_);
    Say(s_, "No FEN pasted: " + why);
    return;
  }
  PutAll(s_, set_, CellsOf(pos));
  TakeFieldsOf(set_, pos);
  DrawSetUpPanel(s_, set_);
  const std::string problem = SetUpRefusal(PositionOf(set_));
  Say(s_, problem.empty() ? "FEN pasted" : "FEN pasted; not legal yet: " + problem);
}

// V: the board seen from the other side, the setting drawn again there.
void SetUp::Turn() {
  s_.P.HidePointer();
  for (int k = 11; k <= 88; ++k) {
    if (IsPlayingSquare(k)) TogglePiece(s_, set_.board[static_cast<size_t>(k)], static_cast<int16_t>(k));
  }
  s_.Pos.BoardTurned = static_cast<int16_t>(~s_.Pos.BoardTurned);
  for (int k = 11; k <= 88; ++k) {
    if (IsPlayingSquare(k)) TogglePiece(s_, set_.board[static_cast<size_t>(k)], static_cast<int16_t>(k));
  }
  s_.P.ShowPointer();
}

}  // namespace

bool KeepBeforeReplacing(State& s) {
  if (!RecordChanged(s)) return true;
  if (WriteUnsavedPair(s) != 0) {
    s.Errors.ClearFileFlags();
    ShowMessage(s, kGameNotSaved);
    return false;
  }
  // Said without holding a key back: the game that replaces it shows the
  // note until the next command.
  ShowPanelNote(s, {"Unsaved game kept", "as UNSAVED.GAM"});
  return true;
}

void StartGameFrom(State& s, const chess::Position& pos) {
  s.Run.DragFrom = 0;
  SetUpGameRecord(s.Rec, pos);
  s.GameName.clear();  // its comments belong to no game yet
  StartGameFolder(s, {});
  ShowLineStart(s, 0);
  s.Pos.WhiteToMove = s.Rec.Start.WhiteToMove;
  s.Moves.MoveTableStale = kTrue;
  // Nothing saved holds it; only what the player adds to it is worth keeping.
  MarkRecordSaved(s);
  ClearPanel(s, 1, 24, true);
  DrawPanel(s);
}

void SetUpMode(State& s) {
  SetUp(s).Run();
}

}  // namespace gambitry
