// The save command: asks for a name in the panel and writes both files.
#include <span>

#include "files/game_files.h"
#include "shell/platform/platform.h"
#include "shell/platform/text.h"

namespace gambitry {
namespace {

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
  bool WriteFresh(State& s, const std::string& name, std::string_view bytes, int record_length,
                  bool& open_failed) {
    if (files_.Exists(name)) files_.Remove(name);  // left by an earlier, broken save
    open_failed = false;
    int handle = 0;
    if (!s.P.Checked([&] { return files_.OpenRandom(name, record_length, handle); })) {
      open_failed = true;
      return false;
    }
    handle_ = handle;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t length = static_cast<size_t>(record_length);
    for (size_t at = 0; at + length <= bytes.size(); at += length) {
      const long record = static_cast<long>(at / length) + 1;
      const std::span<const uint8_t> chunk(data + at, length);
      if (!s.P.Checked([&] { return files_.WriteRecord(handle, record, chunk); })) return false;
    }
    if (!s.P.Checked([&] { return files_.Flush(handle); })) return false;
    handle_ = 0;
    return s.P.Checked([&] { return files_.Close(handle); });
  }

  bool Install(State& s) {
    had_gam_ = files_.Exists(gam_);
    if (had_gam_) {
      std::string old;
      bool open_failed = false;
      if (!s.P.Checked([&] { return files_.ReadAll(gam_, old); })) return false;
      if (!WriteFresh(s, copy_gam_, old, 1, open_failed)) return false;
    }
    if (!s.P.Checked([&] { return files_.Rename(temp_gam_, gam_); })) return false;
    gam_replaced_ = true;
    if (!s.P.Checked([&] { return files_.Rename(temp_hbd_, hbd_); })) return false;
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
  s.P.Locate(row, 62, 0);
  s.P.Print(Blanks(19));
}

void ClearFileFlags(State& s) {
  s.Errors = FileErrorFlags{};
}

// After a failed open: the first flag set, in the order the dialogs test
// them, is cleared. True when it asks for the name again (anything but a
// path or file access error, which the save cannot get past).
bool TakeRetryFlag(State& s) {
  FileErrorFlags& e = s.Errors;
  int16_t* order[] = {&e.FileNotFound, &e.BadFileName, &e.DeviceUnavailable, &e.FileAccessError,
                      &e.PathNotFound};
  for (int16_t* flag : order) {
    if (*flag != 0) {
      *flag = kFalse;
      return flag != &e.FileAccessError;
    }
  }
  return false;
}

enum class Outcome { Saved, AskAgain, Failed };

Outcome WriteGame(State& s, const std::string& base) {
  // Flags left over from an earlier command must not be taken for this one.
  ClearFileFlags(s);
  PairReplacement pair(s.P.files(), base);
  bool open_failed = false;
  if (!pair.WriteFresh(s, pair.TempGam(), EncodeGam(s.Rec), 16, open_failed)) {
    return open_failed && TakeRetryFlag(s) ? Outcome::AskAgain : Outcome::Failed;
  }
  // A failed second open is a failed save like any other.
  if (!pair.WriteFresh(s, pair.TempHbd(), EncodeHbd(s.Rec), 2, open_failed)) return Outcome::Failed;
  if (!pair.Install(s)) return Outcome::Failed;
  return Outcome::Saved;
}

}  // namespace

void SaveGame(State& s) {
  for (;;) {
    if (!s.GameName.empty()) {
      s.P.Locate(15, 62);
      s.P.Print("Current File is: ");
      s.P.Locate(16, 62);
      s.P.Print(TrimRight(s.GameName));
      s.P.Locate(17, 62);
      s.P.Print("hit <CR> to  keep");
      s.P.Locate(18, 62);
      s.P.Print("name or enter a  ");
      s.P.Locate(19, 62);
      s.P.Print("new file name");
    }
    s.P.Locate(14, 62);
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
      ClearFileFlags(s);
      ShowFileMessage(s, kGameNotSaved);
      RestorePanel(s);
      return;
    }
    RestorePanel(s);
    s.GameName = base + "HBD";
    return;
  }
}

}  // namespace gambitry
