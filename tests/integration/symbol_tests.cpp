// SPDX-License-Identifier: GPL-3.0-or-later
// Symbols typed with "!": kept in the game's TAGS.PGN beside the imported
// ones, shown on the notation screen, printed by the listing, exported, and
// gone with their move.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session.h"
#include "shell/clipboard.h"

namespace gambitry {
namespace {

using testing::M;
using testing::RowText;
using testing::Session;
using testing::Sq;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The movetext of the game's export, on one line.
std::string Movetext(State& s) {
  const std::string pgn = GameAsPgn(s);
  std::string text = pgn.substr(pgn.find("\n\n") + 2);
  for (char& c : text) c = c == '\n' ? ' ' : c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void Symbol(Session& u, const std::string& digit) {
  u.Key("!");
  u.Answer(digit);
}

TEST(Symbols, TypedGoToTheMoveShownAndReplaceEachOther) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // "!" and its digit, or a panel key
    std::string movetext;
  };
  const std::vector<Case> cases = {
      {"on the move shown", {"!4"}, "1. e4 e5 2. Nf3 $4 *"},
      {"another one replaces it", {"!1", "!5"}, "1. e4 e5 2. Nf3 $5 *"},
      {"0 takes it away", {"!2", "!0"}, "1. e4 e5 2. Nf3 *"},
      {"a step back first", {"B", "!3"}, "1. e4 e5 $3 2. Nf3 *"},
      {"a key that is no choice", {"!9"}, "1. e4 e5 2. Nf3 *"},
      {"at a line's start: its branch move", {"\x18", "!6"}, "1. e4 e5 2. Nf3 $6 *"},
      {"at the start of the game: nothing", {"N0", "!1"}, "1. e4 e5 2. Nf3 *"},
  };
  for (const Case& c : cases) {
    Session u;
    u.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3")});
    for (const std::string& key : c.keys) {
      if (key == "\x18") {
        u.Key(std::string("\0H", 2));  // Up: a new line at the move shown
      } else if (key[0] == '!' || key[0] == 'N') {
        u.Key(key.substr(0, 1));
        u.Answer(key.substr(1));
      } else {
        u.Key(key);
      }
    }
    std::string movetext;
    u.Then([&] { movetext = Movetext(u.state); });
    u.Run();
    EXPECT_EQ(movetext, c.movetext) << c.name;
  }
}

TEST(Symbols, AreSavedShownPrintedAndLoadedBesideImportedOnes) {
  Session u;
  u.platform.SetClipboardText("1. e4 $1 e5 2. Nf3 $14 *");
  u.Key("\x16");
  u.Key("L");
  Symbol(u, "4");
  std::string notation;
  u.Key("W");
  u.Then([&] { notation = RowText(u.platform, 3); });
  u.Answer("q");
  u.Key("S");
  u.backend.Type("SYMBOLS");
  u.Answer("\r");
  u.Key("G");
  u.backend.Type("SYMBOLS");
  u.Answer("\r");
  std::string loaded;
  u.Then([&] { loaded = Movetext(u.state); });
  // On paper: the line, a key after Black's move, a key at the end.
  u.Key("D");
  u.backend.Type("0\r");
  u.backend.Type("P\r");
  u.Answer("a");
  u.Answer("a");
  u.Run();
  EXPECT_EQ(notation.substr(0, 28), "1. e4! e5 2. Nf3?? $14 *    ");
  const std::string tags = FileText(u.dir.path() / "SYMBOLS" / "TAGS.PGN");
  EXPECT_NE(tags.find("[%nag 0 1 1]"), std::string::npos) << tags;
  EXPECT_NE(tags.find("[%nag 0 3 4 14]"), std::string::npos) << tags;
  EXPECT_EQ(loaded, "1. e4 $1 e5 2. Nf3 $4 $14 *");
  std::string printed;
  for (const std::string& line : u.backend.printer.lines) printed += line + "\n";
  EXPECT_NE(printed.find("F3??"), std::string::npos) << printed;
}

TEST(Symbols, GoWithTheirMoveTakenBack) {
  Session u;
  u.Play({M("e2", "e4"), M("e7", "e5"), M("g1", "f3")});
  Symbol(u, "2");
  u.Key("T");
  u.Drag(Sq("g1"), Sq("f3"));  // the same move again: a new move, no symbol
  std::string movetext;
  u.Then([&] { movetext = Movetext(u.state); });
  u.Key("S");
  u.backend.Type("AGAIN");
  u.Answer("\r");
  u.Run();
  EXPECT_EQ(movetext, "1. e4 e5 2. Nf3 *");
  // T leaves the file without the symbol (or leaves no file).
  EXPECT_EQ(FileText(u.dir.path() / "AGAIN" / "TAGS.PGN").find("[%nag"), std::string::npos);
}

}  // namespace
}  // namespace gambitry
