// SPDX-License-Identifier: GPL-3.0-or-later
// The load command: asks for a name in the panel, reads and checks both
// files, and only then replaces the game on the board.
#include <memory>
#include <string>

#include "display/panel_area.h"
#include "display/pictures.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "shell/comment_editor.h"
#include "shell/errors.h"
#include "shell/file_dialogs.h"
#include "shell/message_box.h"
#include "text/text.h"

namespace gambitry {
namespace {

// The whole row up to column 80, where a long name may have reached; the
// prompt is over, so its cursor goes too.
void ClearNameRow(State& s) {
  s.P.Locate(16, kPanelColumn, 0);
  s.P.Print(Blanks(kPanelFullWidth));
}

// A whole game file of the current directory (never the installed data),
// at most limit bytes: a longer one is no game file and is not read at all.
// bad is set for a file that cannot be a game file (too long, a pipe or a
// device): that is no error of the handler's, the pair is refused.
int ReadGameFile(DosFiles& files, const std::string& name, size_t limit, std::string& bytes, bool& bad) {
  std::filesystem::path path;
  if (const int err = files.Resolve(name, path); err != 0) return err;
  switch (files.Kind(name)) {
    case DosFiles::EntryKind::None: return kErrFileNotFound;
    case DosFiles::EntryKind::Regular: break;
    default: bad = true; return 0;
  }
  bool longer = false;
  if (const int err = files.ReadLocal(name, bytes, limit, &longer); err != 0) return err;
  if (longer) bad = true;
  return 0;
}

// After a failed read of the GAM file: the first flag set, in the order the
// dialogs test them, is cleared; true when one was set.
bool TakeFlag(State& s) {
  return s.Errors.TakeFirst() != nullptr;
}

void ClearLoadFlags(State& s) {
  s.Errors.ClearFileFlags();
}

// The damaged or incomplete pair changes nothing: board, record and the
// current game name stay; the prompt goes.
void RefuseGame(State& s) {
  ClearLoadFlags(s);
  ShowMessage(s, kBadGameFile);
  ClearNameRow(s);
}

}  // namespace

void InstallGame(State& s, const RecordState& loaded, const std::string& base) {
  s.P.HidePointer();
  s.P.ClearScreen();
  s.P.GraphicsScreen();
  s.P.SetView(0, 0, 480, 199);
  s.Run.ExitRequested = kFalse;
  RunSetUpSequence(s, false);
  TellUnusablePictures(s);

  // The whole record is the loaded one: nodes, start boards, the rebuilt
  // lines, HighLine, and line 0 with record 0 current.
  s.Rec = loaded;
  RecordState& rec = s.Rec;
  ClearLoadFlags(s);

  // A set-up game's start stands on the board before its first move.
  if (rec.Start.SetUp != 0) ShowLineStart(s, 0);
  // A game saved before its first move has nothing to replay: its start
  // position stands, with the start's side to move.
  ShowFirstMove(s);
  s.Moves.MoveTableStale = kTrue;

  s.GameName = base.empty() ? std::string() : base + "HBD";
  AdoptGameFolder(s, rec);
  // Nothing to keep until the game changes.
  MarkRecordSaved(s);
  RestorePanel(s);
  s.P.ShowPointer();
}

namespace {

// A few words in the rows of the load prompt, for as long as the program's
// other panel messages, then the panel as DrawPanel draws it.
void SayOnPanel(State& s, std::string_view first, std::string_view second) {
  // Whole rows: row 17 holds the Move Tree command, whose key letter would
  // stand beside the words.
  std::string row(first);
  row.resize(kPanelWidth, ' ');
  s.P.Locate(16, kPanelColumn, 0);
  s.P.Print(row);
  row = second;
  row.resize(kPanelWidth, ' ');
  s.P.Locate(17, kPanelColumn, 0);
  s.P.Print(row);
  s.P.WaitSeconds(5);
  RestorePanel(s);
}

// What a set-up game loaded without its start tags could not know.
void SayStartGuessed(State& s, bool side_known) {
  const std::string_view rows[] = {"No FEN tag found:", "castling rights", "from the board,",
                                   "clocks 0 and 1", side_known ? "" : "(White to move)"};
  for (int i = 0; i < 5; ++i) {
    s.P.Locate(16 + i, kPanelColumn, 0);
    s.P.Print(rows[i]);
  }
  s.P.WaitSeconds(5);
  RestorePanel(s);
}

// The game on the board changed since its last save or load: it is kept as
// the UNSAVED pair before another takes its place, as at every other way
// out of a game. False when it cannot be kept; the load then does not go on.
bool KeepBeforeLoading(State& s, const std::string& base) {
  if (!RecordChanged(s)) return true;
  // The pair to be loaded is the one the game would be kept in: keeping it
  // would leave the loaded game nowhere on the disk.
  if (UpperCase(base) == kUnsavedBase) {
    ClearNameRow(s);
    SayOnPanel(s, "Save this game", "first (S)");
    return false;
  }
  if (WriteUnsavedPair(s) != 0) {
    ClearLoadFlags(s);
    ShowMessage(s, kGameNotSaved);
    ClearNameRow(s);
    return false;
  }
  return true;
}

}  // namespace

void SayUnsavedKept(State& s) {
  SayOnPanel(s, "Unsaved game kept", "as UNSAVED.GAM");
}

void LoadGame(State& s) {
  DosFiles& files = s.P.files();
  for (;;) {
    ClearNameRow(s);
    s.P.PrintAt(16, kPanelColumn, "?");
    s.P.Locate(16, 65, 1);
    const std::string name = ReadPanelName(s, 16, 65);
    if (!CheckGameName(name)) {
      ClearNameRow(s);
      continue;
    }
    if (Trim(name).empty()) {
      ClearNameRow(s);
      s.GameName.clear();
      return;
    }
    const std::string base = GameBase(name);
    RecoverCutShortSave(s, base);

    // Flags left over from an earlier command must not be taken for this one.
    s.Errors = FileErrorFlags{};
    std::string gam;
    bool bad = false;
    if (!s.P.Checked([&] { return ReadGameFile(files, base + "GAM", kGamBytes, gam, bad); })) {
      if (TakeFlag(s)) continue;
      RefuseGame(s);
      return;
    }
    std::string hbd;
    const std::string hbd_name = base + "HBD";
    if (bad || !files.Exists(hbd_name) ||
        !s.P.Checked([&] { return ReadGameFile(files, hbd_name, kHbdMostBytes, hbd, bad); }) || bad) {
      RefuseGame(s);
      return;
    }
    // A set-up game without its start tags starts where its pair says.
    std::string start_fen = ReadStartFen(s, base);
    bool guessed = false;
    bool side_known = true;
    if (start_fen.empty()) {
      start_fen = StartFenOfPair(gam, hbd, &side_known);
      guessed = !start_fen.empty();
    }
    auto loaded = std::make_unique<RecordState>();
    if (!DecodeGame(gam, hbd, *loaded, start_fen).empty()) {
      RefuseGame(s);
      return;
    }
    const bool kept = RecordChanged(s);
    if (!KeepBeforeLoading(s, base)) return;
    InstallGame(s, *loaded, base);
    if (kept) SayUnsavedKept(s);
    if (guessed) SayStartGuessed(s, side_known);
    return;
  }
}

}  // namespace gambitry
