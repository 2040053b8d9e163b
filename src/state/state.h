// SPDX-License-Identifier: GPL-3.0-or-later
// The one object that owns every table and flag of a run, grouped by owner.
// Created once in main (tests make a fresh one per case); a restart or a
// load reuses it. Operations take it by reference.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/board_view.h"
#include "state/picture_table.h"
#include "state/types.h"

namespace gambitry {

class Platform;

// The position the rules read, what is drawn, and the side to move.
struct PositionState {
  BoardCells Board{};
  BoardCells DisplayBoard{};
  int16_t WhiteToMove = kTrue;
  // The board seen from Black's side: the square of file f and rank r is
  // drawn where file 9 - f and rank 9 - r are. A load, a new game and a
  // restart keep it.
  int16_t BoardTurned = kFalse;
};

// Destination lists of the side to move: rows 11..89 by source square,
// entries 1..28, 0 ends a list. Index [s][0] is unused. Row 89 is the
// queen generator's scratch row.
struct MoveTableState {
  std::array<std::array<int16_t, kMaxDestinations + 1>, 90> MoveTable{};
  int16_t MoveTableSide = kFalse;
  int16_t MoveTableStale = kTrue;
};

// What the last AppendMove changed, kept until the next record operation,
// so that taking that move back at once (a refused drop) puts the record
// back exactly as it was: no continuation lost, no new line left behind.
enum class AppendKind : int16_t {
  None,        // nothing to withdraw
  Appended,    // a new node at the end of the current line
  Followed,    // stepped along the line's own continuation
  OpenedLine,  // a new line holds the move
};

struct AppendUndo {
  AppendKind Kind = AppendKind::None;
  int16_t Node = NoNode;    // the node CurrentNode became
  int16_t Line = 0;         // the line CurrentLine became
  NodeRecord NodeAfter{};   // that node as the append left it
  int16_t CurrentLine = 0;  // the globals before the append
  int16_t CurrentNode = 0;
  int16_t HighLine = 0;
  int16_t ReturnNode = 0;
  NodeRecord NodeBuffer{};
  NodeRecord Replaced{};               // the record the new node took, as it was
  LineRecord LineBefore{};             // the line record a new line took, as it was
  std::array<Code, 91> StartBefore{};  // and its start board
};

// What line 0's start board does not say: the side to move, castling
// rights, en passant square and clocks of the position the game starts
// from. SetUp 0 is the opening position (the start board then holds it);
// a set-up game keeps these in its TAGS.PGN as the SetUp and FEN tags.
struct GameStart {
  int16_t SetUp = kFalse;
  int16_t WhiteToMove = kTrue;
  int16_t WhiteKingSide = kTrue;
  int16_t WhiteQueenSide = kTrue;
  int16_t BlackKingSide = kTrue;
  int16_t BlackQueenSide = kTrue;
  int16_t EnPassant = 0;  // square, 0 none
  int16_t HalfMoveClock = 0;
  int16_t MoveNumber = 1;

  friend bool operator==(const GameStart&, const GameStart&) = default;
};

// The game record: nodes 0..1000 (1000 is NoNode), lines 0..99, and the
// start board of every line (cells 11..88, start number in 89 and 90).
// Node numbers count plies from line 0's start, whichever side moves first.
struct RecordState {
  std::array<NodeRecord, kNodeCount> NodeTable{};
  std::array<LineRecord, kLineCount> LineTable{};
  std::array<std::array<Code, 91>, kLineCount> LineStartBoards{};
  int16_t CurrentLine = 0;
  int16_t CurrentNode = 0;
  int16_t HighLine = 0;
  int16_t ReturnNode = 0;
  NodeRecord NodeBuffer{};
  AppendUndo LastAppend{};
  GameStart Start{};
};

// Picture buffers of four-byte elements, created once at their fixed size
// and cleared to zero (a never-loaded buffer is a 0 x 0 block).
struct PictureBuffer {
  explicit PictureBuffer(int elements = 0) : bytes(static_cast<size_t>(elements) * 4, 0) {}
  std::vector<uint8_t> bytes;
};

// The twelve piece buffers in their order of creation.
enum PieceIndex : int {
  kBlackBishop,
  kBlackKing,
  kBlackKnight,
  kBlackPawn,
  kBlackQueen,
  kBlackRook,
  kWhiteBishop,
  kWhiteKing,
  kWhiteKnight,
  kWhitePawn,
  kWhiteQueen,
  kWhiteRook,
  kPieceCount
};
static_assert(kPieceCount == kPiecePictureCount);

// Buffers of the sizes the picture table gives.
struct PictureState {
  PictureState() : BoardPicture(kBoardEntry.buffer_elements), MarkPicture(kMarkEntry.buffer_elements) {
    for (int i = 0; i < kPieceCount; ++i)
      PiecePictures[static_cast<size_t>(i)] = PictureBuffer(kPictureTable[i].buffer_elements);
  }
  PictureBuffer BoardPicture;
  std::array<PictureBuffer, kPieceCount> PiecePictures;
  PictureBuffer MarkPicture;
  int16_t LoadPictures = kFalse;
  Code CapturedCode{"MT"};  // what the last drop found on its target in Board
  // The picture files the last set-up sequence could not use, each once in
  // the order it tried them: the set-up goes on without them (a buffer keeps
  // what it held), and the shell tells the user once, not at every put.
  std::vector<std::string> NotFound;    // in no directory looked in
  std::vector<std::string> Unreadable;  // found, but not a readable picture
  std::vector<std::string> Told;        // already told the user, this run
};

// Flags of the run and of the board input.
struct RunState {
  std::string CommandLineText;
  int16_t InspectMode = kFalse;
  int16_t ExitRequested = kFalse;
  int16_t RestartRequested = kFalse;
  int16_t LastPointerX = 0;  // pointer at the end of the previous board poll
  int16_t LastPointerY = 0;
  // The square a piece was picked up from while the left button holds it;
  // 0 when no piece is held. Nothing but the board input acts meanwhile.
  int16_t DragFrom = 0;
  int KeptRow = 1;  // KeepCursor's stored cursor
  int KeptColumn = 1;
};

// Set by the error handler, tested and cleared by the file dialogs.
struct FileErrorFlags {
  int16_t FileNotFound = kFalse;
  int16_t BadFileName = kFalse;
  int16_t DeviceUnavailable = kFalse;
  int16_t FileAccessError = kFalse;
  int16_t PathNotFound = kFalse;
  int16_t DiskFull = kFalse;  // a write found no room; set by error 61

  // Clears the first flag set, in the order the dialogs test them; returns
  // it, or nullptr when none was set.
  int16_t* TakeFirst() {
    for (int16_t* flag : {&FileNotFound, &BadFileName, &DeviceUnavailable, &FileAccessError, &PathNotFound}) {
      if (*flag != 0) {
        *flag = kFalse;
        return flag;
      }
    }
    return nullptr;
  }
  // Clears the flags of the game files; DeviceUnavailable (the printer's)
  // stays.
  void ClearFileFlags() {
    FileNotFound = kFalse;
    BadFileName = kFalse;
    FileAccessError = kFalse;
    PathNotFound = kFalse;
  }
  // Every flag, the printer's and the full disk's too: a save starts afresh.
  void ClearAll() { *this = FileErrorFlags{}; }
};

// Where the shell's messages go instead of the message box: declared and
// set in the shell alone (shell/message_box.h); the state only carries it.
struct MessageHooks;

// What the chess core works on: the position, the move table, the record,
// the pictures and the flags, and the two interfaces it draws and asks
// through. It holds no platform, so the core and its tests run on one alone.
struct ChessState {
  ChessState() = default;
  ChessState(const ChessState&) = delete;
  ChessState& operator=(const ChessState&) = delete;

  PositionState Pos;
  MoveTableState Moves;
  RecordState Rec;
  PictureState Pics;
  RunState Run;
  FileErrorFlags Errors;
  // Where the core's record operations draw; display puts the screen here
  // (UseScreenView).
  std::unique_ptr<BoardView> View = std::make_unique<NullBoardView>();
  // Whom the core asks for a promotion piece; the shell puts the panel's
  // prompt here (UsePanelPromotionPrompt).
  std::unique_ptr<PromotionPrompt> Promotion = std::make_unique<QueenPromotion>();
};

// The comment files and TAGS.PGN of the game on the board: those of the
// folder of GameName on disk, where the game has one, but for what the game
// holds apart from it in memory (a pasted game's, what T took back, what is
// typed where the disk's file is a saved game's). A save and the UNSAVED
// keep write them as the game's folder; until then the disk keeps what the
// saved game holds.
struct GameFolderState {
  // Leaf name in upper case: the file's bytes as the game holds them, or
  // none for a file that is no longer the game's.
  std::map<std::string, std::optional<std::string>> Own;
  // The folder (upper case) of a saved game whose name the comment
  // editor's prompt gave the game on the board: that game's files, none of
  // this one's. "" for none: the folder of GameName holds the game's files
  // beside memory (a loaded or saved game's, or one the editor began).
  std::string ForeignFolder;
  // The game holds comments, tags or symbols that no save or keep wrote
  // yet, or a comment written at once beside no saved pair: unsaved work.
  bool Changed = false;
};

// The one state object of the program: the core's, the platform and the
// shell's own. The platform is only named here: the core never calls it (its
// headers are not even visible there); display and the shell do.
struct State : ChessState {
  explicit State(Platform& platform) : P(platform) {}

  Platform& P;
  std::string GameName;  // current game name, "" when none
  // The record's image (RecordImage) as last saved, loaded or set up by a
  // new game: what "changed since the last save" is measured against.
  std::string SavedRecordImage;
  GameFolderState Folder;
  // A message the panel shows in place of its command rows without holding
  // a key back: until the next command, or a few seconds after Shown (the
  // clock's seconds since midnight). No rows, no message.
  struct PanelNote {
    std::vector<std::string> Rows;
    double Shown = 0;
  } Note;
  std::shared_ptr<MessageHooks> Messages;
};

}  // namespace gambitry
