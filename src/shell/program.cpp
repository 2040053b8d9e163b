#include "shell/program.h"

#include "display/build_move_table.h"
#include "display/pictures.h"
#include "display/show_move.h"
#include "files/comments.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "record/game_record.h"
#include "rules/move_table.h"
#include "shell/board_input.h"
#include "shell/comment_editor.h"
#include "shell/errors.h"
#include "shell/panel.h"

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

}  // namespace

void NewGame(State& s) {
  s.Run.ExitRequested = kFalse;
  // The board, the opening position and the mark, each read from its file.
  RunSetUpSequence(s, true);
  s.P.ShowPointer();
  ResetGameRecord(s.Rec, s.Pos.Board);
  s.Errors.ClearFileFlags();
  DrawPanel(s);
  s.Pos.WhiteToMove = kTrue;
  s.Moves.MoveTableStale = kTrue;
}

int RunProgram(State& s, const std::string& command_line) {
  s.Run.CommandLineText = command_line;
  s.Run.InspectMode = Flag(NumericValue(command_line) != 0);
  InstallErrorHandler(s);
  UseScreenView(s);
  s.Up.DrawPanel = [&s] { DrawPanel(s); };
  s.Up.EditComment = [&s] { EditComment(s); };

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
    } while (s.Run.ExitRequested == 0);
    s.P.TextScreen();
    if (s.Run.RestartRequested == 0) return 0;
    // A restart keeps the tables, the command line and the handler.
  }
}

}  // namespace gambitry
