// SPDX-License-Identifier: GPL-3.0-or-later
// The save command: asks for a name in the panel and writes both files;
// and the keeping of a game that would otherwise be lost at the end.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "display/panel_area.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "files/game_replacement.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "shell/comment_editor.h"
#include "shell/file_dialogs.h"
#include "shell/message_box.h"
#include "text/text.h"

namespace gambitry {
namespace {

// Runs one file operation (0 or an error number): through the error
// handler in a dialog, or plainly when the program is ending. True when it
// succeeded.
using FileStep = std::function<bool(const std::function<int()>&)>;

// The program's files for the game replacement: each operation runs
// through run (the error handler in a dialog); undoing and tidying are
// plain, since the user has heard of the failure already.
class DosGameFiles final : public GameFileSystem {
 public:
  DosGameFiles(DosFiles& files, FileStep run) : files_(files), run_(std::move(run)) {}

  // Whether the very first write failed at its open (the save then asks
  // for the name again when the handler says so).
  bool FirstOpenFailed() const { return first_open_failed_; }

  Kind KindOf(const std::string& name) override {
    switch (files_.Kind(name)) {
      case DosFiles::EntryKind::None: return Kind::None;
      case DosFiles::EntryKind::Regular: return Kind::File;
      case DosFiles::EntryKind::Directory: return Kind::Directory;
      default: return Kind::Other;
    }
  }

  bool WriteNew(const std::string& name, std::string_view bytes, int record_length) override {
    const bool first = !wrote_any_;
    wrote_any_ = true;
    if (files_.Exists(name)) files_.RemoveAll(name);
    int handle = 0;
    // Records of the format; a file that is no whole number of them (a
    // comment file of another program's, TAGS.PGN) goes as one record.
    const bool in_records = record_length > 0 && bytes.size() % static_cast<size_t>(record_length) == 0;
    const int length = in_records ? record_length : std::max<int>(1, static_cast<int>(bytes.size()));
    if (!run_([&] { return files_.OpenRandom(name, length, handle); })) {
      first_open_failed_ = first;
      return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t step = static_cast<size_t>(length);
    bool ok = true;
    for (size_t at = 0; ok && at + step <= bytes.size(); at += step) {
      const long record = static_cast<long>(at / step) + 1;
      const std::span<const uint8_t> chunk(data + at, step);
      ok = run_([&] { return files_.WriteRecord(handle, record, chunk); });
    }
    ok = ok && run_([&] { return files_.Flush(handle); });
    if (!ok) {
      files_.Close(handle);
      return false;
    }
    return run_([&] { return files_.Close(handle); });
  }

  bool Copy(const std::string& from, const std::string& to, int record_length) override {
    std::string bytes;
    bool longer = false;
    if (!run_([&] { return files_.ReadLocal(from, bytes, kMostCommentFolderFileBytes, &longer); }))
      return false;
    return !longer && WriteNew(to, bytes, record_length);
  }

  bool MakeFolder(const std::string& name) override {
    return run_([&] { return files_.MakeDirectory(name); });
  }

  bool Rename(const std::string& from, const std::string& to, bool undoing) override {
    if (undoing) return files_.Rename(from, to) == 0;
    return run_([&] { return files_.Rename(from, to); });
  }

  bool RemoveAll(const std::string& name) override { return files_.RemoveAll(name) == 0; }

  std::vector<std::string> List(const std::string& folder) override {
    std::vector<std::string> names;
    files_.List(folder, names);
    return names;
  }

 private:
  DosFiles& files_;
  FileStep run_;
  bool wrote_any_ = false;
  bool first_open_failed_ = false;
};

// Operations with no dialog: the first error number is kept in error.
FileStep PlainSteps(int& error) {
  return [&error](const std::function<int()>& op) {
    const int err = op();
    if (err != 0 && error == 0) error = err;
    return err == 0;
  };
}

// The base without its ".": the name of the comment directory.
std::string Stem(const std::string& base) {
  return !base.empty() && base.back() == '.' ? base.substr(0, base.size() - 1) : base;
}

// The game's start in the new TAGS.PGN: its SetUp and FEN tags put to the
// record's start (WithStartTags), as part of the one replacement, so a
// kill leaves the old game or the new one, never the new pair beside the
// old tags. When the tags change and the game had no folder, it gets one.
// A game from the opening
// position beside no such tags leaves the folder alone. False when
// stem's TAGS.PGN cannot be read whole or is no file.
bool PutStartTags(DosFiles& files, const std::string& stem, const RecordState& rec, NewGameFiles& game) {
  const auto is_tags = [](const auto& file) { return UpperCase(file.first) == kTagsFileName; };
  std::string text;
  const std::string tags = stem + "\\" + std::string(kTagsFileName);
  const DosFiles::EntryKind kind = game.WithFolder ? DosFiles::EntryKind::None : files.Kind(tags);
  if (game.WithFolder) {
    const auto it = std::find_if(game.FolderFiles.begin(), game.FolderFiles.end(), is_tags);
    if (it != game.FolderFiles.end()) text = it->second;
  } else if (kind == DosFiles::EntryKind::Regular) {
    bool longer = false;
    if (files.ReadLocal(tags, text, kMostTagsBytes, &longer) != 0 || longer) return false;
  }
  const std::string wanted = WithStartTags(text, rec);
  if (wanted == text) return true;
  if (!game.WithFolder) {
    // Something of the user's under that name is not replaced.
    if (kind != DosFiles::EntryKind::None && kind != DosFiles::EntryKind::Regular) return false;
    game.WithFolder = true;
  }
  std::erase_if(game.FolderFiles, is_tags);
  if (!wanted.empty()) game.FolderFiles.emplace_back(std::string(kTagsFileName), wanted);
  return true;
}

// The whole row up to column 80, where a long name may have reached; the
// prompt is over, so its cursor goes too.
void ClearNameRow(State& s, int row) {
  s.P.Locate(row, kPanelColumn, 0);
  s.P.Print(Blanks(kPanelFullWidth));
}

// After a failed open: the first flag set, in the order the dialogs test
// them, is cleared. True when it asks for the name again (anything but a
// path or file access error, which the save cannot get past).
bool TakeRetryFlag(State& s) {
  const int16_t* flag = s.Errors.TakeFirst();
  return flag != nullptr && flag != &s.Errors.FileAccessError;
}

enum class Outcome { Saved, AskAgain, Failed };

// The game's comments and tags go with its files, exactly those of the
// moves it keeps, whatever the folder of that name held (the comment
// editor's own writes included). False when one cannot be read.
bool WithGameFolder(State& s, const std::string& stem, NewGameFiles& game) {
  if (!GameFolderFiles(s, game.FolderFiles)) return false;
  game.WithFolder = !game.FolderFiles.empty() || s.P.files().Kind(stem) == DosFiles::EntryKind::Directory;
  return true;
}

Outcome WriteGame(State& s, const std::string& base) {
  RecoverCutShortSave(s, base);
  // Flags left over from an earlier command must not be taken for this one.
  s.Errors.ClearAll();
  // A game file's name that is a link leads out of the directory: the
  // platform refuses it as a bad file name, and the name is asked again.
  for (const std::string& name : {base + "GAM", base + "HBD"}) {
    std::filesystem::path path;
    if (s.P.files().Resolve(name, path) == kErrBadFileName) {
      s.P.Raise(kErrBadFileName);
      return TakeRetryFlag(s) ? Outcome::AskAgain : Outcome::Failed;
    }
  }
  const std::string stem = Stem(base);
  NewGameFiles game{EncodeGam(s.Rec), EncodeHbd(s.Rec), false, {}};
  if (!WithGameFolder(s, stem, game)) return Outcome::Failed;
  if (!PutStartTags(s.P.files(), stem, s.Rec, game)) return Outcome::Failed;
  DosGameFiles files(s.P.files(), [&s](const std::function<int()>& op) { return s.P.Checked(op); });
  switch (ReplaceGame(files, stem, game)) {
    case ReplaceOutcome::Done: FolderSaved(s); return Outcome::Saved;
    case ReplaceOutcome::Refused: return Outcome::Failed;
    case ReplaceOutcome::Failed: break;
  }
  // A failed later open is a failed save like any other.
  return files.FirstOpenFailed() && TakeRetryFlag(s) ? Outcome::AskAgain : Outcome::Failed;
}

}  // namespace

std::string ReadStartFen(State& s, const std::string& base) {
  DosFiles& files = s.P.files();
  const std::string tags = CommentDirectory(base) + "\\" + std::string(kTagsFileName);
  std::string text;
  bool longer = false;
  if (files.Kind(tags) != DosFiles::EntryKind::Regular) return "";
  if (files.ReadLocal(tags, text, kMostTagsBytes, &longer) != 0 || longer) return "";
  return StartFenTag(text);
}

void RecoverCutShortSave(State& s, const std::string& base) {
  int error = 0;
  DosGameFiles files(s.P.files(), PlainSteps(error));
  RecoverGameReplacement(files, Stem(base));
}

void RecoverCutShortSaves(State& s) {
  std::vector<std::string> names;
  if (s.P.files().List("", names) != 0) return;
  for (const std::string& base : GameReplacementsLeft(names)) RecoverCutShortSave(s, base);
}

void SaveGame(State& s) {
  for (;;) {
    if (!s.GameName.empty()) {
      s.P.PrintAt(15, kPanelColumn, "Current File is: ");
      s.P.PrintAt(16, kPanelColumn, TrimRight(s.GameName));
      s.P.PrintAt(17, kPanelColumn, "hit <CR> to  keep");
      s.P.PrintAt(18, kPanelColumn, "name or enter a  ");
      s.P.PrintAt(19, kPanelColumn, "new file name");
    }
    s.P.PrintAt(14, kPanelColumn, "?");
    s.P.Locate(14, 64, 1);
    std::string name = ReadPanelName(s, 14, 64);
    if (name.empty()) {
      if (s.GameName.empty()) {
        ClearNameRow(s, 14);
        return;
      }
      name = s.GameName;
    }
    s.P.Beep();
    if (!CheckGameName(name)) {
      ClearNameRow(s, 14);
      continue;
    }
    if (Trim(name).empty()) {
      ClearNameRow(s, 14);
      return;
    }
    const std::string base = GameBase(name);
    const Outcome outcome = WriteGame(s, base);
    if (outcome == Outcome::AskAgain) continue;
    if (outcome == Outcome::Failed) {
      // The handler has given its own reaction; this says what it means.
      s.Errors.ClearAll();
      ShowMessage(s, kGameNotSaved);
      RestorePanel(s);
      return;
    }
    RestorePanel(s);
    s.GameName = base + "HBD";
    MarkRecordSaved(s);
    return;
  }
}

void MarkRecordSaved(State& s) {
  s.SavedRecordImage = RecordImage(s.Rec);
  s.Folder.Changed = false;
}

bool RecordChanged(const State& s) {
  return RecordImage(s.Rec) != s.SavedRecordImage || s.Folder.Changed;
}

int WriteUnsavedPair(State& s) {
  // No dialog, no message box (the program may be ending): only the file
  // steps, the first failure's number kept.
  int error = 0;
  DosGameFiles files(s.P.files(), PlainSteps(error));
  const std::string stem = Stem(std::string(kUnsavedBase));
  NewGameFiles game{EncodeGam(s.Rec), EncodeHbd(s.Rec), false, {}};
  // A folder that cannot be read whole keeps no game from being kept: its
  // moves at least.
  if (!WithGameFolder(s, stem, game)) game = NewGameFiles{game.Gam, game.Hbd, false, {}};
  if (!PutStartTags(s.P.files(), stem, s.Rec, game)) return kErrAccess;
  if (ReplaceGame(files, stem, game) == ReplaceOutcome::Done) return 0;
  return error != 0 ? error : kErrAccess;  // refused: no pair this program wrote
}

bool KeepUnsavedGame(State& s) {
  if (!RecordChanged(s)) return false;
  const std::string base(kUnsavedBase);
  const int error = WriteUnsavedPair(s);
  const bool kept = error == 0;
  if (!kept) {
    std::fprintf(stderr, "gambitry: the game was not saved and could not be kept in %sGAM: %s\n",
                 base.c_str(), FileErrorText(error).c_str());
    return false;
  }
  MarkRecordSaved(s);
  // Its comments and tags are kept with it, in the folder UNSAVED.
  std::fprintf(stderr, "gambitry: the game was not saved; it is kept as %sGAM and %sHBD\n", base.c_str(),
               base.c_str());
  return true;
}

}  // namespace gambitry
