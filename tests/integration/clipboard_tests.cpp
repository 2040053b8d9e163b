// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard on the headless machine's own: Ctrl-V with a FEN starts a
// game there, with PGN loads its first game (tags, comments and symbols
// reach the disk with its first save), with anything else changes nothing
// and the panel says so; Ctrl-C copies the FEN shown, Ctrl-Shift-C the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "files/comments.h"
#include "integration/session.h"
#include "platform/keyboard.h"
#include "record/game_record.h"
#include "rules/position.h"
#include "support/sample_games.h"

namespace gambitry {
namespace {

using testing::PanelRow;
using testing::Session;
using testing::Sq;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison in the caller.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Clipboard, PastedFenStartsAGameAndTheChangedGameIsKeptFirst) {
  Session u;
  // A move is packed as from-square times 100 plus to-square, each square being rank then file:
  // 2545 is 25 to 45, e2-e4. It makes the game a changed one, which the paste must keep.
  u.Play({2545});
  // The steps are queued here and carried out by Run, so the clipboard is filled just before
  // Ctrl-V. The blanks and the newline around the FEN must not reach the start position.
  u.Then([&] { u.backend.SetClipboardText("  8/8/8/4k3/8/8/4P3/4K3 b - - 0 40\n"); });
  u.Key("\x16");
  u.Then([&] {
    EXPECT_EQ(StartFen(u.state.Rec), "8/8/8/4k3/8/8/4P3/4K3 b - - 0 40");
    EXPECT_EQ(u.state.Pos.WhiteToMove, kFalse);
    EXPECT_EQ(u.state.Pos.Board[Sq("e5")], Code("BK"));
    EXPECT_TRUE(std::filesystem::exists(u.dir.path() / "UNSAVED.GAM")) << "the game with e4 kept";
  });
  u.ExpectScreenShowsBoard();
  u.Drag(Sq("e5"), Sq("d5"));
  u.Key("\x03");  // Ctrl-C: the FEN after 40... Kd5
  // Black's king move captures nothing, so the halfmove clock goes from 0 to 1, and the move
  // number from 40 to 41 because Black has moved.
  u.Then([&] { EXPECT_EQ(u.backend.ClipboardText(), "8/8/8/3k4/8/8/4P3/4K3 w - - 1 41"); });
  u.Key(kKeyCtrlShiftC);
  u.Then([&] {
    const std::string pgn = u.backend.ClipboardText();
    EXPECT_NE(pgn.find("[SetUp \"1\"]\n[FEN \"8/8/8/4k3/8/8/4P3/4K3 b - - 0 40\"]"), std::string::npos)
        << pgn;
    EXPECT_NE(pgn.find("40... Kd5 *"), std::string::npos) << pgn;
  });
  EXPECT_EQ(u.Run(), 0);
}

TEST(Clipboard, PastedPgnLoadsItsFirstGameTagsCommentsAndAll) {
  Session u;
  u.Then([&] {
    u.backend.SetClipboardText(
        "[Event \"Club\"]\n[White \"Anna\"]\n[Black \"Boris\"]\n[Result \"1-0\"]\n\n"
        "1. e4 {the king's pawn} e5 2. Nf3 $1 1-0\n\n[Event \"second\"]\n\n1. d4 *\n");
  });
  u.Key("\x16");
  u.Then([&] {
    // The pasted tags hold no FEN, so the game starts from the ordinary position.
    EXPECT_EQ(u.state.Rec.Start.SetUp, kFalse);
    EXPECT_EQ(u.state.Pos.Board[Sq("e4")], Code("WP"));  // at the first move
    EXPECT_EQ(u.state.GameName, "");
  });
  u.Key("L");
  u.Then([&] { EXPECT_EQ(u.state.Pos.Board[Sq("f3")], Code("WN")); });
  u.Key("S");
  u.backend.Type("CLUB");
  u.Answer("\r");
  EXPECT_EQ(u.Run(), 0);
  const std::string tags = ReadFile(u.dir.path() / "CLUB" / "TAGS.PGN");
  EXPECT_NE(tags.find("[White \"Anna\"]"), std::string::npos) << tags;
  // The $1 stands after 2. Nf3, the third half-move: hence the 3 and the 1.
  EXPECT_NE(tags.find("[%nag 0 3 1]"), std::string::npos) << tags;
  EXPECT_EQ(ReadFile(u.dir.path() / "CLUB" / "TXT00001.DAT").substr(0, 16), "the king's pawn*");
}

constexpr const char* kClubGame =
    "[Event \"Club\"]\n[White \"Anna\"]\n[Black \"Boris\"]\n[Result \"1-0\"]\n\n"
    "1. e4 {the king's pawn} e5 2. Nf3 $1 {the knight} 1-0\n";

// The comment editor over the panel: text typed, then Ctrl-Q; the first
// row it showed is noted in shown.
void Comment(Session& u, const std::string& text, std::string* shown = nullptr) {
  u.backend.Press(620, 160, 2);
  if (shown != nullptr) u.Then([&u, shown] { *shown = u.Row(1, 62, 77); });
  u.backend.Type(text);
  u.backend.Key("\x11");
  u.backend.Release(620, 160);
}

// A pasted game's comments, tags and symbols are the game's from the paste
// on: the editor shows them, what is typed joins them, T takes those of the
// moves it deletes, Ctrl-Shift-C copies them and S saves them, the typed
// ones too.
TEST(Clipboard, APastedGamesCommentsTagsAndSymbolsAreTheGamesFromThePasteOn) {
  Session u;
  u.Then([&] { u.backend.SetClipboardText(kClubGame); });
  u.Key("\x16");
  u.Key(kKeyCtrlShiftC);
  u.Then([&] {
    const std::string pgn = u.backend.ClipboardText();
    EXPECT_NE(pgn.find("[White \"Anna\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("1. e4 {the king's pawn} 1... e5 2. Nf3 $1 {the knight} 1-0"), std::string::npos)
        << pgn;
  });
  std::string shown;
  u.backend.Press(620, 160, 2);
  u.backend.Type("CLUB");
  u.Answer("\r");  // the name the editor asks for
  u.Then([&] { shown = u.Row(1, 62, 77); });
  u.backend.Key("\x11");
  u.backend.Release(620, 160);
  u.Then([&] { EXPECT_EQ(shown, "the king's pawn*"); });
  u.Key("F");
  Comment(u, "mine");  // on 1... e5, beside the pasted ones
  u.Key("F");
  u.Key("T");  // 2. Nf3 goes with its comment and symbol
  u.Drag(Sq("g1"), Sq("h3"));
  Comment(u, "", &shown);
  u.Key(kKeyCtrlShiftC);
  u.Then([&] {
    EXPECT_EQ(shown, std::string(16, '*'));
    const std::string pgn = u.backend.ClipboardText();
    EXPECT_NE(pgn.find("[White \"Anna\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("1. e4 {the king's pawn} 1... e5 {mine} 2. Nh3 "), std::string::npos) << pgn;
  });
  u.Key("S");
  u.Answer("\r");
  EXPECT_EQ(u.Run(), 0);
  const std::filesystem::path club = u.dir.path() / "CLUB";
  EXPECT_EQ(ReadFile(club / "TXT00001.DAT").substr(0, 16), "the king's pawn*");
  EXPECT_EQ(ReadFile(club / "TXT00002.DAT"), "mine************");
  EXPECT_FALSE(std::filesystem::exists(club / "TXT00003.DAT"));
  const std::string tags = ReadFile(club / "TAGS.PGN");
  EXPECT_NE(tags.find("[White \"Anna\"]"), std::string::npos) << tags;
  EXPECT_EQ(tags.find("[%nag 0 3"), std::string::npos) << tags;
}

// Every UNSAVED keep of a pasted game keeps its comments, tags and symbols:
// before another paste, and at X then N.
TEST(Clipboard, EveryKeepOfAPastedGameKeepsItsCommentsAndTags) {
  for (const bool leaving : {false, true}) {
    SCOPED_TRACE(leaving);
    Session u;
    u.Then([&] { u.backend.SetClipboardText(kClubGame); });
    u.Key("\x16");
    u.Key("L");
    u.Drag(Sq("b8"), Sq("c6"));  // something of the player's
    const auto expect_kept = [&u] {
      const std::filesystem::path kept = u.dir.path() / "UNSAVED";
      EXPECT_EQ(ReadFile(kept / "TXT00001.DAT").substr(0, 16), "the king's pawn*");
      EXPECT_EQ(ReadFile(kept / "TXT00003.DAT").substr(0, 10), "the knight");
      const std::string tags = ReadFile(kept / "TAGS.PGN");
      EXPECT_NE(tags.find("[White \"Anna\"]"), std::string::npos) << tags;
      EXPECT_NE(tags.find("[%nag 0 3 1]"), std::string::npos) << tags;
    };
    if (!leaving) {
      u.Then([&u] { u.backend.SetClipboardText("4k3/8/8/8/8/8/8/4K3 w - - 0 1"); });
      u.Key("\x16");
      u.Then(expect_kept);
    }
    EXPECT_EQ(u.Run(), 0);  // X then N
    if (leaving) expect_kept();
  }
}

// A set-up game whose first move is special: castling's rook, the pawn
// taken en passant and the promoted piece stand after the paste and after
// the load of the game saved, on the usual board and on the turned one,
// and the reply then played is a move of the game (Ctrl-Shift-C has it).
TEST(Clipboard, ASetUpGamesSpecialFirstMoveStandsAfterThePasteAndTheLoad) {
  for (const bool turned : {false, true}) {
    for (const testing::SpecialFirstMove& c : testing::kSpecialFirstMoves) {
      SCOPED_TRACE(std::string(c.fen_after) + (turned ? " turned" : ""));
      Session u;
      if (turned) u.Key("V");
      const auto expect_first_move = [&u, &c] {
        u.Key("\x03");
        u.Then([&u, &c] { EXPECT_EQ(u.backend.ClipboardText(), c.fen_after); });
        u.ExpectScreenShowsBoard();
      };
      u.Then([&] { u.backend.SetClipboardText(c.Pgn()); });
      u.Key("\x16");
      expect_first_move();
      u.Key("S");
      u.backend.Type("SPECIAL");
      u.Answer("\r");
      u.Key("G");
      u.backend.Type("SPECIAL");
      u.Answer("\r");
      expect_first_move();
      const int from = ParseSquareName(c.reply[0], c.reply[1]);
      const int to = ParseSquareName(c.reply[2], c.reply[3]);
      u.Drag(turned ? 99 - from : from, turned ? 99 - to : to);
      u.Key(kKeyCtrlShiftC);
      u.Then([&u, &c] {
        const std::string pgn = u.backend.ClipboardText();
        EXPECT_NE(pgn.find(c.moves), std::string::npos) << pgn;
      });
      u.ExpectScreenShowsBoard();
      EXPECT_EQ(u.Run(), 0);
    }
  }
}

// The panel's message rows read as one text, blanks at the ends dropped.
std::string PanelNote(const Session& u) {
  std::string text;
  for (int row = 4; row <= 19; ++row) {
    std::string line = u.Row(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) continue;
    text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

// What the import says of a FEN that names no position to start from.
std::string FenFault(const std::string& fen) {
  chess::Position pos;
  std::string why = chess::Position::FromFen(fen, pos);
  return why.empty() ? SetUpRefusal(pos) : why;
}

TEST(Clipboard, TextThatIsNeitherChangesNothingAndThePanelSaysSo) {
  struct Case {
    std::string text;
    std::string said;  // the start of what the panel says, whole
  };
  const std::string check = "4k3/8/8/8/8/8/8/4K2r b - - 0 1";
  const std::string bad_side = "4k3/8/8/8/8/8/8/4K3 x - - 0 1";
  const std::string high = "4k3/8/8/8/8/8/8/4K3 w - - 0 10000";
  const std::string huge = "[Event \"big\"]\n\n1. e4 {" + std::string(size_t{16} << 20, 'a') + "} *\n";
  const Case cases[] = {
      {"", "Clipboard holds no FEN or PGN"},
      {"a shopping list", "Clipboard holds no FEN or PGN"},
      {check, "FEN not legal: " + FenFault(check)},
      {bad_side, "FEN not legal: " + FenFault(bad_side)},
      {high, "FEN not legal: " + FenFault(high)},
      {"1. e4 e5 2. Ke3 *", "PGN not loaded: 2. Ke3 is not a legal move"},
      {huge, "Clipboard too large: over the limit \"game text\" (16777216 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    Session u;
    u.Play({2545});
    u.Then([&] { u.backend.SetClipboardText(c.text); });
    u.Key("\x16");
    u.Then([&] {
      EXPECT_EQ(PanelNote(u).substr(0, c.said.size()), c.said);
      EXPECT_EQ(u.WaitsShowing(16, 62, c.said.substr(0, 10)), 0) << "said without a wait";
      EXPECT_EQ(u.state.Pos.Board[Sq("e4")], Code("WP"));
      EXPECT_EQ(u.state.Rec.NodeTable[0].ToSquare, Sq("e4"));
      EXPECT_FALSE(std::filesystem::exists(u.dir.path() / "UNSAVED.GAM"));
    });
    // The next key acts at once and the command rows come back.
    u.Key("F");
    u.Then([&] {
      EXPECT_EQ(PanelNote(u).find(c.said.substr(0, 10)), std::string::npos);
      EXPECT_EQ(u.Row(13), PanelRow("Save Game:", 78, "S"));
    });
    EXPECT_EQ(u.Run(), 0);
  }
}

// A copy is confirmed on the panel without holding a key back: the key after
// it acts at once, and brings the command rows back.
TEST(Clipboard, ConfirmationsHoldNoKeyBack) {
  const std::pair<std::string, std::string> copies[] = {
      {"\x03", "FEN copied"},
      {std::string(kKeyCtrlShiftC), "Game copied as PGN"},
  };
  for (const auto& [key, said] : copies) {
    SCOPED_TRACE(said);
    Session u;
    u.Play({2545, 7555});
    u.Key(key);
    u.Then([&] {
      EXPECT_EQ(PanelNote(u), said);
      EXPECT_EQ(u.WaitsShowing(16, 62, said.substr(0, 10)), 0);
    });
    u.Key("B");
    u.Then([&] {
      EXPECT_EQ(u.state.Pos.Board[Sq("e5")], kEmpty) << "B acted";
      EXPECT_EQ(PanelNote(u).find(said), std::string::npos);
      EXPECT_EQ(u.Row(13), PanelRow("Save Game:", 78, "S"));
    });
    EXPECT_EQ(u.Run(), 0);
  }
}

// Positions no game can reach (more than 256 moves for White among them)
// are refused by the paste, as FEN or as a PGN game's start, before the
// board or an engine sees them.
TEST(Clipboard, PositionsNoGameReachesAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"7k/6p1/QQQQQ3/8/QQQQQ3/8/PPPP4/Q3K3 w - - 0 1", "FEN not legal:"},
      {"4k3/8/8/8/8/3n4/8/r3K2q w - - 0 1", "FEN not legal:"},
      {"[FEN \"4k3/pppppppp/8/8/8/7p/8/4K3 w - - 0 1\"]\n\n1. Kd2 *", "PGN not loaded:"},
  };
  for (const auto& [text, row16] : cases) {
    SCOPED_TRACE(text);
    Session u;
    u.Play({2545});
    u.Then([&, text = text] { u.backend.SetClipboardText(text); });
    u.Key("\x16");
    u.Then([&, row16 = row16] {
      EXPECT_EQ(PanelNote(u).substr(0, std::string_view(row16).size()), row16);
      EXPECT_EQ(u.state.Pos.Board[Sq("e4")], Code("WP"));
      EXPECT_EQ(u.state.Rec.Start.SetUp, 0);
    });
    EXPECT_EQ(u.Run(), 0);
  }
}

}  // namespace
}  // namespace gambitry
