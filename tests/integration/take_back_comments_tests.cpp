// SPDX-License-Identifier: GPL-3.0-or-later
// Comments and annotation symbols stay with their moves: T takes those of
// every move it deletes out of the game, so a move recorded later in its
// place has none, and the disk keeps them for the saved game until a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "integration/session.h"
#include "platform/keyboard.h"
#include "shell/comment_editor.h"
#include "shell/file_dialogs.h"

namespace gambitry {
namespace {

using testing::M;
using testing::Session;
using testing::Sq;

namespace fs = std::filesystem;

void Put(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Got(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SaveAs(Session& s, const std::string& name) {
  s.Key("S");
  s.backend.Type(name);
  s.Answer("\r");
}

// The comment editor over the panel: text typed, then Ctrl-Q; the first
// row it showed is noted in shown.
void Comment(Session& s, const std::string& text, std::string* shown = nullptr) {
  s.backend.Press(620, 160, 2);
  if (shown != nullptr) s.Then([&s, shown] { *shown = s.Row(1, 62, 77); });
  s.backend.Type(text);
  s.backend.Key("\x11");
  s.backend.Release(620, 160);
}

const std::string kRow = "a comment*******";
const std::string kTags = "[Event \"e\"]\n\n{[%nag 0 2 2]} {[%nag 0 3 4]} {[%nag 1 4 1]} *\n";

// 1. e4 e5 3. Nf3 with line 1 branching at move 3 (3... Nc6), saved as
// GAME with comments and symbols on 2, 3 and line 1; at its end on line 0.
void SavedGameWithComments(Session& s, const fs::path& dir) {
  s.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3")});
  s.Key(kKeyUp);               // line 1, branching at move 3
  s.Drag(Sq("b8"), Sq("c6"));  // its move 4
  s.Key(kKeyDown);
  SaveAs(s, "GAME");
  s.Then([dir] {
    fs::create_directory(dir);
    for (const char* name : {"TXT00002.DAT", "TXT00003.DAT", "TXT01000.DAT", "TXT01004.DAT"})
      Put(dir / name, kRow);
    Put(dir / "TAGS.PGN", kTags);
  });
  for (int i = 0; i < 3; ++i) s.Key("F");
}

void ExpectSavedGameOnDisk(const fs::path& dir) {
  for (const char* name : {"TXT00002.DAT", "TXT00003.DAT", "TXT01000.DAT", "TXT01004.DAT"})
    EXPECT_EQ(Got(dir / name), kRow) << name;
  EXPECT_EQ(Got(dir / "TAGS.PGN"), kTags);
  EXPECT_FALSE(fs::exists(dir / "TAGS.NEW"));
}

// T takes the comments and symbols of every move it deletes out of the game
// (a move recorded later in its place has none), and changes nothing on
// disk: the saved game still holds those moves, and loaded again it has
// them with their comments. A comment typed after T never lands on a move
// of the saved game; a save writes exactly the comments and symbols of the
// moves it keeps.
TEST(TakeBackComments, TTakesCommentsAndSymbolsOutOfTheGameAndTheDiskKeepsThemUntilTheSave) {
  Session s;
  const fs::path dir = s.dir.path() / "GAME";
  SavedGameWithComments(s, dir);
  s.Key("T");                  // move 3 goes, and line 1 with it
  s.Drag(Sq("b1"), Sq("c3"));  // another third move
  std::string shown;
  Comment(s, "new", &shown);
  s.Then([&] {
    EXPECT_EQ(s.state.Rec.LineTable[1].InUse, kFalse);
    EXPECT_EQ(shown, std::string(16, '*')) << "the comment of 3. Nf3 is none of 3. Nc3's";
    ExpectSavedGameOnDisk(dir);
  });
  s.Key(kKeyCtrlShiftC);
  s.Then([&] {
    const std::string pgn = s.backend.ClipboardText();
    EXPECT_NE(pgn.find("1. e4 e5 $2 {a comment} 2. Nc3 {new} *"), std::string::npos) << pgn;
  });
  // Loaded again without a save: the saved game whole, comments and all; the
  // changed game kept as UNSAVED with its own.
  s.Key("G");
  s.backend.Type("GAME");
  s.Answer("\r");
  s.Then([&] {
    ExpectSavedGameOnDisk(dir);
    EXPECT_EQ(GameFolderFile(s.state, "TXT00003.DAT"), kRow);
    EXPECT_EQ(Got(s.dir.path() / "UNSAVED" / "TXT00003.DAT"), "new*************");
    EXPECT_FALSE(fs::exists(s.dir.path() / "UNSAVED" / "TXT01004.DAT"));
  });
  // T again, another third move with a comment, and the save.
  for (int i = 0; i < 2; ++i) s.Key("F");
  s.Key("T");
  s.Drag(Sq("b1"), Sq("c3"));
  Comment(s, "new");
  s.Then([&] { EXPECT_EQ(Got(dir / "TXT00003.DAT"), kRow); });
  SaveAs(s, "");
  s.Run();
  EXPECT_EQ(Got(dir / "TXT00002.DAT"), kRow);
  EXPECT_EQ(Got(dir / "TXT00003.DAT"), "new*************");
  EXPECT_FALSE(fs::exists(dir / "TXT01000.DAT"));
  EXPECT_FALSE(fs::exists(dir / "TXT01004.DAT"));
  EXPECT_EQ(Got(dir / "TAGS.PGN"), "[Event \"e\"]\n\n{[%nag 0 2 2]} *\n");
  EXPECT_FALSE(fs::exists(dir / "TAGS.NEW"));
}

// A comment typed after T waits in memory, yet is the game's from the key
// on, as a comment written to disk is: a keep while the editor is still
// open (a signal, a lost display) takes it along.
TEST(TakeBackComments, ACommentTypedAfterTIsKeptBeforeTheEditorCloses) {
  Session s;
  const fs::path dir = s.dir.path() / "GAME";
  SavedGameWithComments(s, dir);
  s.Key("T");
  s.Drag(Sq("b1"), Sq("c3"));
  s.backend.Press(620, 160, 2);
  s.backend.Type("new");
  s.Then([&] {
    EXPECT_EQ(GameFolderFile(s.state, "TXT00003.DAT"), "new*************");
    EXPECT_TRUE(KeepUnsavedGame(s.state));
    EXPECT_EQ(Got(s.dir.path() / "UNSAVED" / "TXT00003.DAT"), "new*************");
    ExpectSavedGameOnDisk(dir);
  });
  s.backend.Key("\x11");
  s.backend.Release(620, 160);
  s.Run();
  ExpectSavedGameOnDisk(dir);
}

// A new game whose comments were named at the editor's prompt after a saved
// game: that game's folder is none of the new game's. Its comments are not
// shown, nothing typed lands there, T deletes none of them.
TEST(TakeBackComments, ANewGameNamedAfterASavedOneLeavesThatGamesCommentsAlone) {
  Session s;
  const fs::path dir = s.dir.path() / "OLD";
  s.Play({M("e2", "e4"), M("e7", "e5")});
  SaveAs(s, "OLD");
  s.Then([&] {
    fs::create_directory(dir);
    Put(dir / "TXT00002.DAT", kRow);
  });
  s.Key("X");
  s.Answer("Y");  // a new game
  s.Play({M("e2", "e4"), M("e7", "e5")});
  s.backend.Press(620, 160, 2);
  s.backend.Type("OLD");
  s.Answer("\r");  // the game's name, at the prompt
  std::string shown;
  s.Then([&] { shown = s.Row(1, 62, 77); });
  s.backend.Type("mine");
  s.backend.Key("\x11");
  s.backend.Release(620, 160);
  s.Key("T");
  s.Then([&] {
    EXPECT_EQ(s.state.GameName, "OLD");
    EXPECT_EQ(shown, std::string(16, '*'));
    EXPECT_EQ(Got(dir / "TXT00002.DAT"), kRow);
  });
  s.Run();
  EXPECT_EQ(Got(dir / "TXT00002.DAT"), kRow);
}

// A take-back in a game without a comment directory, or without a name,
// touches no file.
TEST(TakeBackComments, WithoutCommentsTDeletesNothing) {
  for (const char* name : {"", "NOTES"}) {
    Session s;
    Put(s.dir.path() / "TXT00002.DAT", "stays***********");
    s.Then([&] { s.state.GameName = name; });
    s.Play({M("e2", "e4"), M("e7", "e5")});
    s.Key("T");
    s.Then([&] { EXPECT_EQ(s.state.Rec.CurrentNode, 0); });
    s.Run();
    EXPECT_TRUE(fs::exists(s.dir.path() / "TXT00002.DAT")) << name;
    EXPECT_FALSE(fs::exists(s.dir.path() / "NOTES")) << name;
  }
}

}  // namespace
}  // namespace gambitry
