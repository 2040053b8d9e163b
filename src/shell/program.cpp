// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/program.h"

#include <cstdio>
#include <exception>

#include "display/build_move_table.h"
#include "display/pictures.h"
#include "display/show_move.h"
#include "engine/engine_process.h"
#include "files/comments.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "rules/move_table.h"
#include "shell/board_input.h"
#include "shell/commands.h"
#include "shell/comment_editor.h"
#include "shell/errors.h"
#include "shell/fatal_signals.h"
#include "shell/file_dialogs.h"
#include "shell/panel.h"
#include "shell/promotion_prompt.h"
#include "text/text.h"

namespace gambitry {
namespace {

void ShowTitleScreen(State& s) {
  s.P.TextScreen();
  s.P.Locate(12, 20);
  s.P.PrintLine("    G A M B I T R Y   Chess Study Tool");
  s.P.Locate(14, 31);
  s.P.PrintLine("By Halvecorn");
  s.P.WaitSeconds(2);
}

// On the way out of a failure: keeping the game must not replace the
// failure that ends the program.
void KeepOnTheWayOut(State& s) {
  try {
    KeepUnsavedGame(s);
  } catch (...) {
    std::fprintf(stderr, "gambitry: the game was not saved and could not be kept\n");
  }
}

// The text screen's word on the game kept (or not) at a restart or an
// exit; it stays long enough to be read.
void TellKeptGame(State& s, bool kept) {
  s.P.Locate(12, 1);
  if (kept) {
    s.P.PrintLine("The game was not saved: it is kept as UNSAVED.GAM and UNSAVED.HBD");
    s.P.PrintLine("(G loads it as UNSAVED; save it under a name of your own to keep it).");
  } else {
    s.P.PrintLine("The game was not saved and could not be kept as UNSAVED.GAM.");
  }
  s.P.WaitSeconds(3);
}

}  // namespace

void NewGame(State& s) {
  s.Run.ExitRequested = kFalse;
  s.Run.DragFrom = 0;  // no piece is held into a new game
  StartGameFolder(s, {});
  // The board, the opening position and the mark, each read from its file.
  RunSetUpSequence(s, true);
  // Said once, before the board shows with the pictures there are.
  TellUnusablePictures(s);
  s.P.ShowPointer();
  ResetGameRecord(s.Rec, s.Pos.Board);
  MarkRecordSaved(s);  // a new game has nothing to lose
  s.Errors.ClearFileFlags();
  s.Errors.DiskFull = kFalse;
  DrawPanel(s);
  s.Pos.WhiteToMove = kTrue;
  s.Moves.MoveTableStale = kTrue;
}

int RunProgram(State& s, const std::string& command_line) {
  s.Run.CommandLineText = command_line;
  s.Run.InspectMode = Flag(NumericValue(command_line) != 0);
  InstallErrorHandler(s);
  UseScreenView(s);
  UsePanelPromotionPrompt(s);
  // The display gone is an end like any other, and so is a crash: the
  // engine's process group ends, then the game is kept.
  s.P.backend().OnDisplayLost([&s] {
    engine::EndEngineGroups();
    KeepUnsavedGame(s);
  });
  OnFatalSignal([&s] { KeepUnsavedGame(s); });
  struct Forget {
    Backend& backend;
    ~Forget() {
      // s does not outlive the run
      backend.OnDisplayLost(nullptr);
      OnFatalSignal(nullptr);
    }
  } forget{s.P.backend()};

  // Nothing played yet: an end during the first title screen keeps nothing.
  MarkRecordSaved(s);
  // A save or an import cut short by a kill: its game is made whole.
  RecoverCutShortSaves(s);
  try {
    for (;;) {
      s.GameName.clear();
      ShowTitleScreen(s);
      s.P.GraphicsScreen();
      s.P.SetView(0, 0, 480, 199);
      NewGame(s);
      // The test follows the poll, so every game runs at least one poll.
      do {
        BuildMoveTable(s);
        PollInput(s);
        EndPanelNoteWhenDue(s);
      } while (s.Run.ExitRequested == 0);
      s.P.TextScreen();
      // Leaving or starting afresh: a game changed since its last save or
      // load is kept first, and the screen says so (standard error is
      // nothing a desktop user sees).
      const bool changed = RecordChanged(s);
      const bool kept = KeepUnsavedGame(s);
      if (changed) TellKeptGame(s, kept);
      if (s.Run.RestartRequested == 0) return 0;
      // A restart keeps the tables, the command line and the handler.
    }
  } catch (const ProgramEnd&) {
    // The window closed, a stop signal, or an error end.
    KeepOnTheWayOut(s);
    throw;
  } catch (const std::exception&) {
    KeepOnTheWayOut(s);
    throw;
  }
}

}  // namespace gambitry
