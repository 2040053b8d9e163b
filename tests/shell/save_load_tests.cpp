// SPDX-License-Identifier: GPL-3.0-or-later
// The save and load dialogs on a headless machine.
#include <gtest/gtest.h>

#include <map>

#include "dialog_fixture.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "files/game_replacement.h"
#include "shell/file_dialogs.h"
#include "support/sample_games.h"

namespace gambitry {
namespace {

using testing::DialogTest;

class SaveTest : public DialogTest {
 protected:
  SaveTest() { s.Rec = *testing::SmallGame(); }
  // An earlier save of another game, to be kept when this save fails.
  void WriteOldGame() {
    const auto old = testing::OneMoveGame();
    Write("GAME.GAM", EncodeGam(*old));
    Write("GAME.HBD", EncodeHbd(*old) + std::string(156, 'M'));
    old_gam = Read("GAME.GAM");
    old_hbd = Read("GAME.HBD");
  }
  void ExpectOldGameIntact() {
    EXPECT_TRUE(Read("GAME.GAM") == old_gam);
    EXPECT_TRUE(Read("GAME.HBD") == old_hbd);
    EXPECT_EQ(Names(), (std::vector<std::string>{"GAME.GAM", "GAME.HBD"}));
  }
  std::string old_gam, old_hbd;
};

TEST_F(SaveTest, AShortNameWritesBothFilesAndBecomesTheGameName) {
  TypeLine("GAME");
  SaveGame(s);
  EXPECT_TRUE(Read("GAME.GAM") == EncodeGam(s.Rec));
  EXPECT_TRUE(Read("GAME.HBD") == EncodeHbd(s.Rec));
  EXPECT_EQ(Read("GAME.GAM").size(), 16016u);
  EXPECT_EQ(Read("GAME.HBD").size(), 468u);
  EXPECT_EQ(s.GameName, "GAME.HBD");
  EXPECT_EQ(Names(), (std::vector<std::string>{"GAME.GAM", "GAME.HBD"}));  // no temporary left
  EXPECT_TRUE(PanelDrawn());
  EXPECT_EQ(m.backend.beeps, 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SaveTest, EnterReusesTheCurrentNameShownInThePanel) {
  s.GameName = "GAME.HBD";
  m.backend.Call([this] {
    EXPECT_EQ(Row(15, 62, 78), "Current File is: ");
    EXPECT_EQ(Row(16, 62, 69), "GAME.HBD");
    EXPECT_EQ(Row(17, 62, 78), "hit <CR> to  keep");
    EXPECT_EQ(Row(18, 62, 78), "name or enter a  ");
    EXPECT_EQ(Row(19, 62, 74), "new file name");
    EXPECT_EQ(Row(14, 62, 62), "?");
    EXPECT_EQ(p.CursorRow(), 14);
    EXPECT_EQ(p.CursorColumn(), 64);
  });
  m.backend.Key("\r");
  SaveGame(s);
  EXPECT_TRUE(Read("GAME.GAM") == EncodeGam(s.Rec));
  EXPECT_EQ(s.GameName, "GAME.HBD");
}

TEST_F(SaveTest, ATypedExtensionIsReplaced) {
  TypeLine("game.xyz");
  SaveGame(s);
  EXPECT_EQ(Names(), (std::vector<std::string>{"game.GAM", "game.HBD"}));
  EXPECT_EQ(s.GameName, "game.HBD");
}

TEST_F(SaveTest, BackspaceRemovesTheLastLetter) {
  m.backend.Type("AB");
  m.backend.Key("\b");
  TypeLine("C");
  SaveGame(s);
  EXPECT_EQ(Names(), (std::vector<std::string>{"AC.GAM", "AC.HBD"}));
}

// Backspace erases the letter on screen as in the name: what shows is what
// is saved (and loaded).
TEST_F(SaveTest, BackspaceErasesTheLetterOnScreen) {
  m.backend.Type("ab");
  m.backend.Key("\b");
  m.backend.Call([this] {
    EXPECT_EQ(Row(14, 62, 66), "? a  ");
    EXPECT_EQ(p.CursorColumn(), 65);
  });
  TypeLine("");
  SaveGame(s);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.GAM", "a.HBD"}));
}

TEST_F(SaveTest, ARefusedNameAsksAgainWithoutWriting) {
  TypeLine("NINECHARS");
  m.backend.Call([this] {
    EXPECT_EQ(Row(14, 62, 78), "?                ");
    EXPECT_TRUE(Names().empty());
  });
  TypeLine("OK");
  SaveGame(s);
  EXPECT_EQ(Names(), (std::vector<std::string>{"OK.GAM", "OK.HBD"}));
}

TEST_F(SaveTest, NamesThatWouldLeaveTheDirectoryAreRefused) {
  std::filesystem::create_directory(Path("SUB"));
  for (const char* name : {"..\\UP", "../UP", "SUB\\X", "SUB/X", "C:X", ".HIDDEN", "A..B", "A\x01"}) {
    TypeLine(name);
  }
  m.backend.Key("\r");  // no name and none current: the command ends
  SaveGame(s);
  EXPECT_EQ(Names(), std::vector<std::string>{"SUB"});
  EXPECT_TRUE(std::filesystem::is_empty(Path("SUB")));
  EXPECT_FALSE(std::filesystem::exists(m.dir.path().parent_path() / "UP.GAM"));
  EXPECT_EQ(s.GameName, "");
  EXPECT_EQ(m.backend.beeps, 8);
}

// A wildcard in the name is refused like any other invalid name: the row
// is cleared and the name asked again, nothing written.
TEST_F(SaveTest, ANameWithAWildcardIsRefused) {
  TypeLine("w*");
  m.backend.Call([this] {
    EXPECT_EQ(Row(14, 62, 78), "?                ");
    EXPECT_TRUE(Names().empty());
  });
  TypeLine("w?");
  TypeLine("w");
  SaveGame(s);
  EXPECT_EQ(Names(), (std::vector<std::string>{"w.GAM", "w.HBD"}));
  EXPECT_EQ(s.GameName, "w.HBD");
}

TEST_F(SaveTest, EnterWithNoNameAndNoGameNameWritesNothing) {
  m.backend.Key("\r");
  SaveGame(s);
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(Row(14, 62, 78), std::string(17, ' '));
  EXPECT_FALSE(PanelDrawn());
}

TEST_F(SaveTest, ALongerOlderStartBoardFileIsWrittenFresh) {
  Write("GAME.HBD", std::string(10 * 156, 'M'));
  s.Rec = *testing::OneMoveGame();
  TypeLine("GAME");
  SaveGame(s);
  EXPECT_EQ(Read("GAME.HBD").size(), 156u);
}

// Faults on the way to the disk, each leaving the old game as it was.
struct Fault {
  const char* what;
  const char* operation;
  const char* name_ending;  // of the file the operation is on
  int error;
  int after;  // operations of that kind that succeed first
};

TEST_F(SaveTest, AFailedSaveLeavesTheOldGameIntact) {
  const Fault faults[] = {
      {"read-only directory", "open", "GA$", 75, 0},
      {"failed second open", "open", "HB$", 75, 0},
      {"write error in the node file", "write", "GA$", 57, 500},
      {"write error in the start boards", "write", "HB$", 57, 40},
      {"flush error", "flush", "HB$", 57, 0},
      {"rename of the node file", "rename", "GAME.GAM", 75, 0},
      {"rename of the start boards", "rename", "GAME.HBD", 75, 0},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    for (const auto& name : Names()) std::filesystem::remove(Path(name));
    WriteOldGame();
    messages.clear();
    s.GameName = "OLD.HBD";
    int seen = 0;
    p.files().FaultHook = [&](std::string_view op, std::string_view name) {
      if (op != f.operation || !name.ends_with(f.name_ending)) return 0;
      return seen++ < f.after ? 0 : f.error;
    };
    TypeLine("GAME");
    SaveGame(s);
    p.files().FaultHook = nullptr;
    ExpectOldGameIntact();
    EXPECT_EQ(messages, std::vector<std::string>{std::string(kGameNotSaved)});
    EXPECT_EQ(s.GameName, "OLD.HBD");
    EXPECT_EQ(s.Errors.FileAccessError, 0);
  }
}

// An error that ends the program in the middle of a save (a disk-media
// error): the old game is still there.
TEST_F(SaveTest, AnErrorThatEndsTheProgramLeavesTheOldGameIntact) {
  WriteOldGame();
  int writes = 0;
  p.files().FaultHook = [&](std::string_view op, std::string_view) {
    return op == "write" && ++writes > 1010 ? 72 : 0;  // inside the start boards
  };
  TypeLine("GAME");
  EXPECT_THROW(SaveGame(s), ProgramEnd);
  p.files().FaultHook = nullptr;
  ExpectOldGameIntact();
}

// A full disk is a failed save, wherever it strikes: "Game not saved", the
// old pair as it was, nothing left beside it, and the game still on the
// board to be saved once there is room.
TEST_F(SaveTest, AFullDiskFailsTheSaveAndKeepsTheOldGame) {
  const struct {
    const char* what;
    const char* operation;
    int after;
  } faults[] = {
      {"in the node file", "write", 500},
      {"in the start boards", "write", 1001 + 10},
      {"copying the old node file", "write", 1001 + 78 + 3},
      {"at the flush", "flush", 0},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    for (const auto& name : Names()) std::filesystem::remove(Path(name));
    WriteOldGame();
    messages.clear();
    s.GameName = "OLD.HBD";
    const RecordState before = s.Rec;
    int seen = 0;
    p.files().FaultHook = [&](std::string_view op, std::string_view) {
      return op == f.operation && seen++ >= f.after ? 61 : 0;
    };
    TypeLine("GAME");
    SaveGame(s);
    p.files().FaultHook = nullptr;
    ExpectOldGameIntact();
    EXPECT_EQ(messages, std::vector<std::string>{std::string(kGameNotSaved)});
    EXPECT_EQ(s.GameName, "OLD.HBD");
    EXPECT_EQ(s.Errors.DiskFull, 0);
    EXPECT_TRUE(s.Rec.NodeTable == before.NodeTable);
    // With room again, the same game saves.
    TypeLine("GAME");
    SaveGame(s);
    EXPECT_EQ(Read("GAME.GAM"), EncodeGam(s.Rec));
  }
}

TEST_F(SaveTest, ABadFileNameAtTheOpenAsksAgain) {
  int opens = 0;
  p.files().FaultHook = [&](std::string_view op, std::string_view) {
    return op == "open" && ++opens == 1 ? 64 : 0;
  };
  TypeLine("GAME");
  TypeLine("GAME");
  SaveGame(s);
  EXPECT_EQ(errors, std::vector<int>{64});
  EXPECT_EQ(s.Errors.BadFileName, 0);
  EXPECT_TRUE(Read("GAME.GAM") == EncodeGam(s.Rec));
  EXPECT_TRUE(messages.empty());
}

class LoadTest : public DialogTest {
 protected:
  void WriteGame(const RecordState& rec, const std::string& base = "GAME") {
    Write(base + ".GAM", EncodeGam(rec));
    Write(base + ".HBD", EncodeHbd(rec));
  }
  // The game on the board before the load, to be kept when it fails.
  void PlayFirstMove() {
    s.Rec = *testing::CaptureGame();
    s.Rec.CurrentNode = 2;
    s.GameName = "BEFORE.HBD";
    s.Pos.WhiteToMove = kTrue;
  }
  void ExpectUnchanged() {
    const auto before = testing::CaptureGame();
    EXPECT_EQ(s.Rec.NodeTable, before->NodeTable);
    EXPECT_EQ(s.Rec.LineTable, before->LineTable);
    EXPECT_EQ(s.Rec.LineStartBoards, before->LineStartBoards);
    EXPECT_EQ(s.Rec.HighLine, before->HighLine);
    EXPECT_EQ(s.Rec.CurrentNode, 2);
    EXPECT_EQ(s.Pos.Board, board_before);
    EXPECT_EQ(s.Pos.WhiteToMove, kTrue);
  }
  BoardCells board_before = OpeningPosition();
};

TEST_F(LoadTest, ASavedGameComesBackWithItsFirstMoveShownAndBlackToMove) {
  const auto saved = testing::SmallGame();
  WriteGame(*saved);
  s.Rec.HighLine = 5;  // lines opened in this run before the load
  MarkRecordSaved(s);  // and saved: nothing to keep first
  m.backend.Call([this] {
    EXPECT_EQ(Row(16, 62, 78), "?                ");
    EXPECT_EQ(p.CursorRow(), 16);
    EXPECT_EQ(p.CursorColumn(), 65);
  });
  TypeLine("game");
  LoadGame(s);
  EXPECT_EQ(s.Rec.NodeTable, saved->NodeTable);
  EXPECT_EQ(s.Rec.HighLine, 2);
  for (int line = 0; line <= 2; ++line) {
    EXPECT_EQ(s.Rec.LineTable[line], saved->LineTable[line]);
    EXPECT_EQ(s.Rec.LineStartBoards[line], saved->LineStartBoards[line]);
  }
  EXPECT_EQ(s.Rec.CurrentLine, 0);
  EXPECT_EQ(s.Rec.CurrentNode, 0);
  EXPECT_EQ(s.Rec.NodeBuffer.NodeNum, 1);
  EXPECT_EQ(s.Rec.NodeBuffer.NextIndex, 1);
  EXPECT_EQ(s.Pos.Board[45], Code("WP"));
  EXPECT_EQ(s.Pos.Board[25], kEmpty);
  EXPECT_EQ(s.Pos.DisplayBoard, s.Pos.Board);
  EXPECT_EQ(s.Pos.WhiteToMove, kFalse);
  EXPECT_EQ(s.Moves.MoveTableStale, kTrue);
  EXPECT_EQ(s.GameName, "game.HBD");
  EXPECT_EQ(CheckRecordInvariants(s.Rec), "");
  EXPECT_TRUE(PanelDrawn());
  EXPECT_TRUE(messages.empty());
}

TEST_F(LoadTest, AGameSavedBeforeItsFirstMoveShowsTheOpeningPosition) {
  WriteGame(*testing::EmptyGame());
  s.Rec = *testing::SmallGame();
  TypeLine("GAME");
  LoadGame(s);
  EXPECT_EQ(s.Pos.Board, OpeningPosition());
  EXPECT_EQ(s.Pos.WhiteToMove, kTrue);
  EXPECT_EQ(s.Rec.NodeTable, testing::EmptyGame()->NodeTable);
  EXPECT_EQ(s.Rec.CurrentNode, 0);
  EXPECT_EQ(CheckRecordInvariants(s.Rec), "");
}

TEST_F(LoadTest, AMissingNodeFileAsksAgainAfterTheHandler) {
  PlayFirstMove();
  TypeLine("NONE");
  m.backend.Key("\r");  // then nothing: the load is cancelled
  LoadGame(s);
  EXPECT_EQ(errors, std::vector<int>{53});
  EXPECT_EQ(s.Errors.FileNotFound, 0);
  EXPECT_EQ(s.GameName, "");
  EXPECT_TRUE(Names().empty());  // the load makes no file
  ExpectUnchanged();
}

TEST_F(LoadTest, EnterWithNothingTypedCancelsAndEmptiesTheGameName) {
  PlayFirstMove();
  m.backend.Key("\r");
  LoadGame(s);
  EXPECT_EQ(s.GameName, "");
  EXPECT_EQ(Row(16, 62, 78), std::string(17, ' '));
  ExpectUnchanged();
}

TEST_F(LoadTest, ABadPairChangesNothing) {
  const auto saved = testing::SmallGame();
  const std::string gam = EncodeGam(*saved);
  const std::string hbd = EncodeHbd(*saved);
  const struct {
    const char* what;
    std::string gam, hbd;
    bool hbd_exists;
  } cases[] = {
      {"missing start boards", gam, "", false},
      {"empty start boards", gam, "", true},
      {"truncated node file", gam.substr(0, 8000), hbd, true},
      {"truncated start boards", gam, hbd.substr(0, 312), true},
      {"a cycle", gam.substr(0, 44) + std::string("\x02\x00", 2) + gam.substr(46), hbd, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : Names()) std::filesystem::remove(Path(name));
    PlayFirstMove();
    messages.clear();
    Write("GAME.GAM", c.gam);
    if (c.hbd_exists) Write("GAME.HBD", c.hbd);
    TypeLine("GAME");
    LoadGame(s);
    EXPECT_EQ(messages, std::vector<std::string>{"Bad game file"});
    EXPECT_EQ(s.GameName, "BEFORE.HBD");
    ExpectUnchanged();
  }
}

TEST_F(LoadTest, StaleFlagsDoNotTurnALoadAway) {
  WriteGame(*testing::SmallGame());
  s.Errors.FileAccessError = kTrue;  // left by an earlier command
  TypeLine("GAME");
  LoadGame(s);
  EXPECT_EQ(s.GameName, "GAME.HBD");
  EXPECT_EQ(s.Errors.FileAccessError, 0);
}

TEST(GameName, TheNameRule) {
  const struct {
    const char* name;
    bool passes;
  } cases[] = {
      {"", true},           {"GAME", true},         {"EIGHTCHR", true},     {"NINECHARS", false},
      {"A.B", true},        {"EIGHTCHR.GAM", true}, {"NINECHARS.G", false},  // the dot is the tenth character
      {"GAME.ABCD", false},                                                  // four characters after the dot
      {"GAME.", true},      {"  GAME  ", true},  // blanks at the ends do not count
      {"..", false},        {"..\\GAME", false},    {"A..B", false},        {".GAME", false},
      {"SUB\\GAME", false}, {"SUB/GAME", false},    {"C:GAME", false},      {"GA\tME", false},
      {"GAME\x7F", false},  {"w*", false},          {"GAME?", false},       {"A.G*M", false},
      {"*", false},         {"A\"B", false},        {"A<B", false},         {"A>B", false},
      {"A|B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckGameName(c.name), c.passes);
  }
  EXPECT_FALSE(CheckGameName(std::string("GA\0ME", 5)));
}

TEST(GameName, TheBaseEndsAtTheFirstDot) {
  EXPECT_EQ(GameBase("GAME"), "GAME.");
  EXPECT_EQ(GameBase("game.xyz"), "game.");
  EXPECT_EQ(GameBase(" AB.C.D "), "AB.");
  EXPECT_EQ(GameBase("GAME.HBD"), "GAME.");
}

}  // namespace
}  // namespace gambitry

namespace gambitry {
namespace {

// Saved under a new name, the game takes its comment files and TAGS.PGN
// along; the old name keeps its own. Over a game that had comments, the
// new name then holds the saved game's comments only; a file of the
// user's there stays.
TEST_F(SaveTest, SaveUnderANewNameTakesTheCommentsAlong) {
  for (const bool over_another : {false, true}) {
    SCOPED_TRACE(over_another ? "over another game" : "a fresh name");
    for (const auto& name : Names()) std::filesystem::remove_all(Path(name));
    s.Rec = *testing::SmallGame();
    std::filesystem::create_directory(Path("OLD"));
    Write("OLD/TXT00001.DAT", "a comment******");
    Write("OLD/TXT01003.DAT", "on line one*****");
    Write("OLD/TAGS.PGN", "[White \"Ann\"]\n\n*\n");
    Write("OLD/NOTES.TXT", "the user's own, of OLD");
    if (over_another) {
      std::filesystem::create_directory(Path("NEW"));
      Write("NEW/TXT00002.DAT", "of the other****");
      Write("NEW/MINE.TXT", "the user's own, of NEW");
    }
    s.GameName = "OLD.HBD";
    TypeLine("NEW");
    SaveGame(s);
    EXPECT_EQ(s.GameName, "NEW.HBD");
    EXPECT_TRUE(Read("NEW.GAM") == EncodeGam(s.Rec));
    EXPECT_EQ(Read("NEW/TXT00001.DAT"), "a comment******");
    EXPECT_EQ(Read("NEW/TXT01003.DAT"), "on line one*****");
    EXPECT_EQ(Read("NEW/TAGS.PGN"), "[White \"Ann\"]\n\n*\n");
    EXPECT_FALSE(Exists("NEW/NOTES.TXT"));
    EXPECT_FALSE(Exists("NEW/TXT00002.DAT"));
    EXPECT_EQ(Exists("NEW/MINE.TXT"), over_another);
    EXPECT_EQ(Read("OLD/TXT00001.DAT"), "a comment******");
    EXPECT_EQ(Read("OLD/TAGS.PGN"), "[White \"Ann\"]\n\n*\n");
    std::vector<std::string> left;
    for (const auto& name : Names()) {
      if (name.find('$') != std::string::npos || name.find('~') != std::string::npos) left.push_back(name);
    }
    EXPECT_TRUE(left.empty());
  }
}

// Every file under the machine's directory with its bytes, every folder
// with "<folder>": the whole of what is on the disk.
std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(e.path(), root).generic_string();
    if (e.is_directory()) {
      tree[name] = "<folder>";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return tree;
}

// A set-up game: Black to move at move 40, who plays Ke8-d8.
constexpr const char* kSetUpFen = "r3k3/8/8/8/8/8/4P3/4K2R b Kq - 3 40";
RecordState SetUpGame() {
  RecordState rec;
  EXPECT_EQ(SetUpGameRecord(rec, kSetUpFen), "");
  testing::PutMove(rec, {0, 0, 1, 85, 84, -1});
  return rec;
}

// The old game GAME: from the opening position, a comment, its tags, a
// file of the user's and a folder in the way of a name a save might take
// for its tags aside.
void WriteOldGameWithFolder(const std::filesystem::path& root) {
  const auto old = testing::OneMoveGame();
  std::filesystem::create_directories(root / "GAME" / "TAGS.NEW");
  std::ofstream(root / "GAME.GAM", std::ios::binary) << EncodeGam(*old);
  std::ofstream(root / "GAME.HBD", std::ios::binary) << EncodeHbd(*old);
  std::ofstream(root / "GAME" / "TXT00001.DAT", std::ios::binary) << "its comment*****";
  std::ofstream(root / "GAME" / "TAGS.PGN", std::ios::binary) << "[Event \"Club\"]\n\n*\n";
  std::ofstream(root / "GAME" / "NOTES.TXT", std::ios::binary) << "the user's";
  std::ofstream(root / "GAME" / "TAGS.NEW" / "MINE.TXT", std::ios::binary) << "the user's too";
}

struct Killed {};

// A set-up game saved over GAME, under its own name or as a game without a
// name, is one replacement with its start tags: killed after any step of
// the save (every operation on the disk; the records of one file count as
// one), the next start leaves the old game or the new one, whole, and
// nothing of the save beside them.
TEST_F(SaveTest, ASetUpGameSavedOverANameIsOneReplacementWhereverItIsKilled) {
  for (const char* game_name : {"GAME.HBD", ""}) {
    SCOPED_TRACE(*game_name != 0 ? "under its own name" : "a game without a name");
    const bool own = *game_name != 0;
    const auto fresh = [&] {
      for (const auto& name : Names()) std::filesystem::remove_all(Path(name));
      WriteOldGameWithFolder(m.dir.path());
      s.Rec = SetUpGame();
      s.GameName = game_name;
    };
    fresh();
    const auto old_tree = Tree(m.dir.path());
    int points = 0;
    int kill_at = -1;
    bool dead = false;
    std::string last;
    p.files().FaultHook = [&](std::string_view op, std::string_view name) {
      if (dead) return 57;  // the process is gone: nothing reaches the disk
      const std::string here = std::string(op) + " " + std::string(name);
      if (op == "write" && here == last) return 0;
      last = here;
      if (points++ == kill_at) {
        dead = true;
        throw Killed{};
      }
      return 0;
    };
    TypeLine("GAME");
    SaveGame(s);
    const int steps = points;
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(s.GameName, "GAME.HBD");
    const auto new_tree = Tree(m.dir.path());
    // The new game loads with its start; its folder holds its own files.
    const std::string tags = Read("GAME/TAGS.PGN");
    EXPECT_EQ(StartFenTag(tags), kSetUpFen);
    RecordState back;
    EXPECT_EQ(DecodeGame(Read("GAME.GAM"), Read("GAME.HBD"), back, StartFenTag(tags)), "");
    EXPECT_EQ(RecordImage(back), RecordImage(s.Rec));
    EXPECT_EQ(tags.find("Club") != std::string::npos, own);
    EXPECT_EQ(Exists("GAME/TXT00001.DAT"), own);
    EXPECT_EQ(Read("GAME/NOTES.TXT"), "the user's");
    EXPECT_EQ(Read("GAME/TAGS.NEW/MINE.TXT"), "the user's too");
    EXPECT_EQ(Names(), (std::vector<std::string>{"GAME", "GAME.GAM", "GAME.HBD"}));
    ASSERT_GT(steps, 20);

    bool saw_old = false;
    bool saw_new = false;
    for (kill_at = 0; kill_at < steps; ++kill_at) {
      SCOPED_TRACE("killed at step " + std::to_string(kill_at));
      fresh();
      points = 0;
      dead = false;
      last.clear();
      TypeLine("GAME");
      EXPECT_THROW(SaveGame(s), Killed);
      auto hook = std::move(p.files().FaultHook);
      p.files().FaultHook = nullptr;
      RecoverCutShortSaves(s);  // the next start
      p.files().FaultHook = std::move(hook);
      const auto tree = Tree(m.dir.path());
      EXPECT_TRUE(tree == old_tree || tree == new_tree);
      saw_old = saw_old || tree == old_tree;
      saw_new = saw_new || tree == new_tree;
    }
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_new);
    p.files().FaultHook = nullptr;
  }
}

// A game without a name (pasted, set up, opened from the explorer) saved
// over a name: that name's folder then holds this game's comments and tags,
// and only them; the user's own files there stay.
TEST_F(SaveTest, AGameWithoutANameSavedOverANameKeepsNoneOfTheOldGamesFiles) {
  for (const bool set_up : {false, true}) {
    SCOPED_TRACE(set_up ? "set up" : "from the opening position");
    for (const auto& name : Names()) std::filesystem::remove_all(Path(name));
    WriteOldGameWithFolder(m.dir.path());
    s.Rec = set_up ? SetUpGame() : *testing::SmallGame();
    s.GameName.clear();
    TypeLine("GAME");
    SaveGame(s);
    EXPECT_TRUE(messages.empty());
    std::vector<std::string> game_files;
    for (const auto& e : std::filesystem::directory_iterator(Path("GAME"))) {
      if (IsGameFolderFile(e.path().filename().string())) game_files.push_back(e.path().filename());
    }
    EXPECT_EQ(game_files, set_up ? std::vector<std::string>{"TAGS.PGN"} : std::vector<std::string>{});
    EXPECT_EQ(Read("GAME/TAGS.PGN").find("Club"), std::string::npos);
    EXPECT_EQ(Read("GAME/NOTES.TXT"), "the user's");
    EXPECT_TRUE(Read("GAME.GAM") == EncodeGam(s.Rec));
  }
}

// A save under the same name leaves the comment directory to the editor.
TEST_F(SaveTest, SaveUnderTheSameNameLeavesTheCommentsAsTheyAre) {
  std::filesystem::create_directory(Path("GAME"));
  Write("GAME/TXT00001.DAT", "a comment*******");
  s.GameName = "GAME.HBD";
  TypeLine("GAME");
  SaveGame(s);
  EXPECT_EQ(Read("GAME/TXT00001.DAT"), "a comment*******");
  EXPECT_TRUE(Read("GAME.GAM") == EncodeGam(s.Rec));
}

// A save under a new name that cannot take the comments along (their
// directory's name is a file) is no save: the message, nothing written.
TEST_F(SaveTest, ASaveThatCannotTakeTheCommentsAlongFails) {
  std::filesystem::create_directory(Path("OLD"));
  Write("OLD/TXT00001.DAT", "a comment*******");
  Write("NEW", "a file where the comments go");
  s.GameName = "OLD.HBD";
  TypeLine("NEW");
  SaveGame(s);
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kGameNotSaved)});
  EXPECT_EQ(s.GameName, "OLD.HBD");
  EXPECT_FALSE(Exists("NEW.GAM"));
  EXPECT_EQ(Read("NEW"), "a file where the comments go");
}

// What a save or an import killed halfway left is made whole when the
// program starts: finished with the mark, cleared without it.
TEST_F(SaveTest, TheStartMakesAReplacementCutShortWhole) {
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "with the mark" : "without the mark");
    for (const auto& name : Names()) std::filesystem::remove_all(Path(name));
    WriteOldGame();
    const auto fresh = testing::SmallGame();
    Write("GAME.HB$", EncodeHbd(*fresh));
    Write(marked ? "GAME.GAM" : "GAME.GA$", EncodeGam(*fresh));
    Write("GAME.GA~", old_gam);
    if (marked) Write("GAME.RN$", "");
    RecoverCutShortSaves(s);
    EXPECT_EQ(Names(), (std::vector<std::string>{"GAME.GAM", "GAME.HBD"}));
    EXPECT_TRUE(Read("GAME.GAM") == (marked ? EncodeGam(*fresh) : old_gam));
    EXPECT_TRUE(Read("GAME.HBD") == (marked ? EncodeHbd(*fresh) : old_hbd));
  }
}

}  // namespace
}  // namespace gambitry
