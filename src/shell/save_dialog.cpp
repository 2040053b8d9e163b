// SPDX-License-Identifier: GPL-3.0-or-later
// The save command: asks for a name in the panel and writes both files;
// and the keeping of a game that would otherwise be lost at the end.
#include <cstdio>
#include <functional>
#include <memory>
#include <span>

#include "display/panel_area.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "shell/file_dialogs.h"
#include "text/text.h"

namespace gambitry {
namespace {

// Runs one file operation (0 or an error number): through the error
// handler in a dialog, or plainly when the program is ending. True when it
// succeeded.
using FileStep = std::function<bool(const std::function<int()>&)>;

int WriteStartTags(State& s, const std::string& base, const FileStep& run);

// A pair of game files replaced only once both new files are wholly on the
// disk. Each is written to a temporary file beside it (so the rename stays
// in one directory), flushed and closed; a copy of the old GAM file is kept
// beside it the same way; then the new files are renamed over the old ones,
// GAM first. Should the second rename fail, the copy goes back over the
// new GAM file. Until Commit, leaving (also when a failure ends the
// program) puts back what was there: the old files keep their names and
// contents, and no temporary file stays behind.
class PairReplacement {
 public:
  PairReplacement(DosFiles& files, const std::string& base)
      : files_(files),
        gam_(base + "GAM"),
        hbd_(base + "HBD"),
        temp_gam_(base + "GA$"),
        temp_hbd_(base + "HB$"),
        copy_gam_(base + "GA~") {}
  PairReplacement(const PairReplacement&) = delete;
  PairReplacement& operator=(const PairReplacement&) = delete;
  ~PairReplacement() { Undo(); }

  const std::string& TempGam() const { return temp_gam_; }
  const std::string& TempHbd() const { return temp_hbd_; }

  // Writes bytes as a fresh file of record_length records, through the
  // error handler. open_failed tells a failed open from a later failure.
  bool WriteFresh(const FileStep& run, const std::string& name, std::string_view bytes, int record_length,
                  bool& open_failed) {
    if (files_.Exists(name)) files_.Remove(name);  // left by an earlier, broken save
    open_failed = false;
    int handle = 0;
    if (!run([&] { return files_.OpenRandom(name, record_length, handle); })) {
      open_failed = true;
      return false;
    }
    handle_ = handle;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t length = static_cast<size_t>(record_length);
    for (size_t at = 0; at + length <= bytes.size(); at += length) {
      const long record = static_cast<long>(at / length) + 1;
      const std::span<const uint8_t> chunk(data + at, length);
      if (!run([&] { return files_.WriteRecord(handle, record, chunk); })) return false;
    }
    if (!run([&] { return files_.Flush(handle); })) return false;
    handle_ = 0;
    return run([&] { return files_.Close(handle); });
  }

  bool Install(const FileStep& run) {
    // A pipe, a device or a directory under a game file's name is not
    // replaced, nor a file too long to be a game file: it may be the
    // user's, and it is no pair this program wrote.
    for (const std::string* name : {&gam_, &hbd_}) {
      const DosFiles::EntryKind kind = files_.Kind(*name);
      if (kind != DosFiles::EntryKind::None && kind != DosFiles::EntryKind::Regular) return false;
    }
    had_gam_ = files_.Exists(gam_);
    if (had_gam_) {
      std::string old;
      bool open_failed = false;
      bool longer = false;
      if (!run([&] { return files_.ReadLocal(gam_, old, kGamBytes, &longer); })) return false;
      if (longer) return false;
      if (!WriteFresh(run, copy_gam_, old, 1, open_failed)) return false;
    }
    if (!run([&] { return files_.Rename(temp_gam_, gam_); })) return false;
    gam_replaced_ = true;
    if (!run([&] { return files_.Rename(temp_hbd_, hbd_); })) return false;
    committed_ = true;
    return true;
  }

 private:
  void Undo() {
    if (handle_ != 0) files_.Close(handle_);
    if (gam_replaced_ && !committed_) {
      if (had_gam_) {
        files_.Rename(copy_gam_, gam_);
      } else {
        files_.Remove(gam_);  // there was no GAM file before
      }
    }
    for (const std::string* name : {&temp_gam_, &temp_hbd_, &copy_gam_}) {
      if (files_.Exists(*name)) files_.Remove(*name);
    }
  }

  DosFiles& files_;
  std::string gam_, hbd_, temp_gam_, temp_hbd_, copy_gam_;
  int handle_ = 0;
  bool had_gam_ = false;
  bool gam_replaced_ = false;
  bool committed_ = false;
};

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
  const FileStep run = [&s](const std::function<int()>& op) { return s.P.Checked(op); };
  PairReplacement pair(s.P.files(), base);
  bool open_failed = false;
  if (!pair.WriteFresh(run, pair.TempGam(), EncodeGam(s.Rec), 16, open_failed)) {
    return open_failed && TakeRetryFlag(s) ? Outcome::AskAgain : Outcome::Failed;
  }
  // A failed second open is a failed save like any other.
  if (!pair.WriteFresh(run, pair.TempHbd(), EncodeHbd(s.Rec), 2, open_failed)) return Outcome::Failed;
  if (!pair.Install(run)) return Outcome::Failed;
  if (WriteStartTags(s, base, run) != 0) return Outcome::Failed;
  return Outcome::Saved;
}

// The game's start in base's TAGS.PGN: the SetUp and FEN tags put to the
// record's start. A game from the opening position beside no such tags
// leaves the file (or its absence) alone. Written aside and renamed over
// the old file, so a failure leaves the old one whole. 0 or an error.
int WriteStartTags(State& s, const std::string& base, const FileStep& run) {
  DosFiles& files = s.P.files();
  const std::string directory = CommentDirectory(base);
  const std::string tags = directory + "\\" + std::string(kTagsFileName);
  std::string text;
  bool longer = false;
  const bool exists = files.Kind(tags) == DosFiles::EntryKind::Regular;
  if (exists && (files.ReadLocal(tags, text, kMostTagsBytes, &longer) != 0 || longer)) return kErrAccess;
  const std::string wanted = WithStartTags(text, s.Rec);
  if (wanted == text) return 0;
  if (files.Kind(directory) == DosFiles::EntryKind::None &&
      !run([&] { return files.MakeDirectory(directory); }))
    return kErrAccess;
  const std::string aside = directory + "\\TAGS.NEW";
  if (files.Exists(aside)) files.Remove(aside);
  int handle = 0;
  if (!run([&] { return files.OpenRandom(aside, static_cast<int>(wanted.size()), handle); }))
    return kErrAccess;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(wanted.data()), wanted.size());
  const bool written = run([&] { return files.WriteRecord(handle, 1, bytes); });
  files.Close(handle);
  if (!written || !run([&] { return files.Rename(aside, tags); })) {
    files.Remove(aside);
    return kErrAccess;
  }
  return 0;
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
  DosFiles& files = s.P.files();
  const std::string gam = base + "GAM";
  const std::string temp_gam = base + "GA$";
  const std::string temp_hbd = base + "HB$";
  const std::string copy_gam = base + "GA~";
  const auto regular = [&](const std::string& name) {
    return files.Kind(name) == DosFiles::EntryKind::Regular;
  };
  // Both new files are whole on the disk before the first rename, and the
  // copy of the old GAM file is whole before it too. So the new GAM file in
  // place while the new HBD file still waits under its temporary name is a
  // save cut short between its two renames: the GAM file beside the old
  // HBD file is the new one. The copy (none when there was no GAM file
  // before) puts the previous pair back.
  if (!regular(temp_gam) && regular(temp_hbd) && regular(gam)) {
    if (regular(copy_gam)) {
      files.Rename(copy_gam, gam);
    } else {
      files.Remove(gam);
    }
  }
  for (const std::string* name : {&temp_gam, &temp_hbd, &copy_gam}) {
    if (regular(*name)) files.Remove(*name);
  }
}

void SaveGame(State& s) {
  for (;;) {
    if (!s.GameName.empty()) {
      s.P.Locate(15, kPanelColumn);
      s.P.Print("Current File is: ");
      s.P.Locate(16, kPanelColumn);
      s.P.Print(TrimRight(s.GameName));
      s.P.Locate(17, kPanelColumn);
      s.P.Print("hit <CR> to  keep");
      s.P.Locate(18, kPanelColumn);
      s.P.Print("name or enter a  ");
      s.P.Locate(19, kPanelColumn);
      s.P.Print("new file name");
    }
    s.P.Locate(14, kPanelColumn);
    s.P.Print("?");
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
      ShowFileMessage(s, kGameNotSaved);
      RestorePanel(s);
      return;
    }
    RestorePanel(s);
    s.GameName = base + "HBD";
    MarkRecordSaved(s);
    return;
  }
}

std::string RecordImage(const RecordState& rec) {
  // Free records carry no meaning: whatever an earlier move left in them,
  // they count as one and the same.
  auto canonical = std::make_unique<RecordState>(rec);
  for (NodeRecord& node : canonical->NodeTable) {
    if (node.LineNum == -1) {
      node = NodeRecord{};
      node.LineNum = -1;
    }
  }
  // A set-up game's start is part of what is saved (its TAGS.PGN).
  const std::string start = rec.Start.SetUp != 0 ? StartFen(rec) : "";
  return EncodeGam(*canonical) + EncodeHbd(*canonical) + start;
}

void MarkRecordSaved(State& s) {
  s.SavedRecordImage = RecordImage(s.Rec);
}

bool RecordChanged(const State& s) {
  return RecordImage(s.Rec) != s.SavedRecordImage;
}

int WriteUnsavedPair(State& s) {
  // No dialog, no message box (the program may be ending): only the file
  // steps, the first failure's number kept.
  int error = 0;
  const FileStep run = [&error](const std::function<int()>& op) {
    const int err = op();
    if (err != 0 && error == 0) error = err;
    return err == 0;
  };
  PairReplacement pair(s.P.files(), std::string(kUnsavedBase));
  bool open_failed = false;
  const bool kept = pair.WriteFresh(run, pair.TempGam(), EncodeGam(s.Rec), 16, open_failed) &&
                    pair.WriteFresh(run, pair.TempHbd(), EncodeHbd(s.Rec), 2, open_failed) &&
                    pair.Install(run) && WriteStartTags(s, std::string(kUnsavedBase), run) == 0;
  if (kept) return 0;
  return error != 0 ? error : kErrAccess;  // refused: no pair this program wrote
}

bool KeepUnsavedGame(State& s) {
  if (!RecordChanged(s)) return false;
  const std::string base(kUnsavedBase);
  const int error = WriteUnsavedPair(s);
  const bool kept = error == 0;
  if (!kept) {
    std::fprintf(stderr, "gambitry: the game was not saved and could not be kept in %sGAM (error %d)\n",
                 base.c_str(), error);
    return false;
  }
  MarkRecordSaved(s);
  // Comments are written as they are typed, in the directory of the game
  // name; they stay there.
  const std::string name = Trim(s.GameName);
  const std::string folder = name.substr(0, name.find('.'));
  std::string where;
  if (!folder.empty() && UpperCase(GameBase(folder)) != base) where = " (its comments are in " + folder + ")";
  std::fprintf(stderr, "gambitry: the game was not saved; it is kept as %sGAM and %sHBD%s\n", base.c_str(),
               base.c_str(), where.c_str());
  return true;
}

}  // namespace gambitry
