// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer screen in whole headless sessions: what it shows, a digit
// playing its move exactly as a drag does, B, the rows chosen with the
// arrows, a game opened as a new study, the board screen given back exactly,
// and a missing or damaged database told in words.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "database/indexer.h"
#include "platform/keyboard.h"
#include "rules/board.h"
#include "session.h"
#include "shell/message_box.h"
#include "support/sample_games.h"

namespace gambitry {
namespace {

using testing::M;
using testing::RowText;
using testing::Session;
using testing::Sq;

namespace fs = std::filesystem;

// Two games that transpose, and a game whose 1.e4 has a variation and a comment.
constexpr const char* kGames =
    "[Event \"Trans\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
    "[Event \"Trans\"]\n[White \"Gamma\"]\n[Black \"Delta\"]\n[Result \"0-1\"]\n\n1. Nf3 Nc6 2. e4 e5 0-1\n\n"
    "[Event \"Var\"]\n[White \"Epsilon\"]\n[Black \"Zeta\"]\n[Result \"1/2-1/2\"]\n\n"
    "1. e4 (1. d4 d5 2. c4) 1... c5 {the Sicilian} 2. Nf3 1/2-1/2\n";

// The database of kGames in the session's folder, named by the environment.
struct ExplorerSession : Session {
  explicit ExplorerSession(bool with_games = true, const std::string& games = kGames) {
    db = dir.path() / "reference.db";
    pgn = dir.path() / "games.pgn";
    if (with_games) {
      std::ofstream(pgn) << games;
      database::IndexSummary summary;
      std::string why;
      EXPECT_TRUE(database::IndexFiles(db.string(), {pgn.string()}, {}, summary, why)) << why;
    }
    setenv("GAMBITRY_DATABASE", db.c_str(), 1);
  }
  ~ExplorerSession() { unsetenv("GAMBITRY_DATABASE"); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= 24; ++r) {
      std::string text = RowText(platform, r);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      rows.push_back(text);
    }
    return rows;
  }
  // Notes the text screen at this point of the script.
  void NoteRows(std::vector<std::string>& out) {
    Then([this, &out] { out = Rows(); });
  }
  fs::path db;
  fs::path pgn;
};

TEST(ExplorerScreen, ShowsThePositionItsMovesAndItsGames) {
  ExplorerSession u;
  std::vector<std::string> rows;
  u.Key("O");
  u.NoteRows(rows);
  u.Answer("q");
  u.Run();
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[0], "Opening explorer" + std::string(37, ' ') + "Q or Esc: back to the board");
  EXPECT_EQ(rows[1], "FEN rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(rows[3].substr(0, 19), " 8  r n b q k b n r");
  EXPECT_EQ(rows[10], " 1  R N B Q K B N R");
  EXPECT_EQ(rows[11], "    a b c d e f g h");
  EXPECT_EQ(rows[12].substr(0, 14), " White to move");
  EXPECT_EQ(rows[2].substr(21), "   move   SAN        games  white   draw  black   elo  perf");
  EXPECT_EQ(rows[3].substr(21), "1  E2-E4  e4             2  50.0%  50.0%   0.0%     -     -");
  EXPECT_EQ(rows[4].substr(21), "2  G1-F3  Nf3            1   0.0%   0.0% 100.0%     -     -");
  EXPECT_EQ(rows[12].substr(21), "3 games in this position");
  EXPECT_EQ(rows[14], "The games through this position (Enter opens one):");
  EXPECT_EQ(rows[15], "  Alpha - Beta  1-0  Trans  C44 King's pawn game  games.pgn");
  EXPECT_EQ(rows[16], "  Gamma - Delta  0-1  Trans  C44 King's pawn game  games.pgn");
  EXPECT_EQ(rows[17], "  Epsilon - Zeta  1/2-1/2  Var  B27 Sicilian defence  games.pgn");
}

// Eleven first moves, each in one game without a result or players.
std::string ElevenOpenings() {
  std::string text;
  for (const char* move : {"a3", "a4", "b3", "b4", "c3", "c4", "d3", "d4", "e3", "e4", "Nf3"}) {
    text += std::string("[Event \"Blitz\"]\n[Date \"2020.01.02\"]\n[ECO \"A00\"]\n[Result \"*\"]\n\n1. ") +
            move + " *\n\n";
  }
  return text;
}

TEST(ExplorerScreen, MovesBeyondNinePageWithPgDnAndRowsSayWhatIsKnown) {
  ExplorerSession u(false);
  std::ofstream(u.pgn) << ElevenOpenings();
  database::IndexSummary summary;
  std::string why;
  ASSERT_TRUE(database::IndexFiles(u.db.string(), {u.pgn.string()}, {}, summary, why)) << why;
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::vector<std::string> back;
  u.Key("O");
  u.NoteRows(first);
  u.Answer(std::string("\0Q", 2));  // PgDn
  u.NoteRows(second);
  u.Answer(std::string("\0Q", 2));  // no page beyond the last
  u.Answer("1");                    // the tenth move
  int16_t from = 0;
  int16_t to = 0;
  u.Then([&] {
    from = u.state.Rec.NodeTable[0].FromSquare;
    to = u.state.Rec.NodeTable[0].ToSquare;
  });
  u.Answer("b");
  u.NoteRows(back);
  u.Answer("q");
  u.Run();
  ASSERT_EQ(first.size(), 24u);
  EXPECT_EQ(first[3].substr(21, 3), "1  ");
  EXPECT_EQ(first[3].substr(21 + 3 + 7 + 8 + 8), "  no result known         -     -");
  EXPECT_EQ(first[11].substr(21), "9  " + first[11].substr(24));
  EXPECT_EQ(first[12].substr(21), "11 games in this position");
  EXPECT_EQ(first[13].substr(21), "Moves 1-9 of 11: 2 more with PgDn");
  EXPECT_EQ(first[15], "  *  2020.01.02  Blitz  A00 Anderssen's opening  games.pgn");
  EXPECT_EQ(first[23], "1-9: play that move  B: back  Up, Down: a row  Enter: play it or open the game");
  ASSERT_EQ(second.size(), 24u);
  EXPECT_EQ(second[13].substr(21), "Moves 10-11 of 11: earlier with PgUp");
  EXPECT_LE(second[5].size(), 21u) << second[5];
  EXPECT_EQ(second[23].substr(0, 20), "1-2: play that move ");
  // The digit plays the row it stands beside; B brings the first page back.
  const std::string tenth = second[3].substr(24, 5);  // "E2-E4"
  ASSERT_EQ(back.size(), 24u);
  EXPECT_EQ(back[13].substr(21), "Moves 1-9 of 11: 2 more with PgDn");
  const auto square = [](char file, char rank) { return (rank - '0') * 10 + (file - 'A' + 1); };
  EXPECT_EQ(from, square(tenth[0], tenth[1])) << tenth;
  EXPECT_EQ(to, square(tenth[3], tenth[4])) << tenth;
}

// What a board screen is: its pixels, the pieces' codes, the record.
struct Board {
  testing::Frame frame;
  BoardCells cells;
  int16_t white_to_move;
  RecordState rec;
};

void NoteBoard(Session& u, Board& out) {
  u.Then([&u, &out] {
    out.frame = u.platform.screen().Bits();
    out.cells = u.state.Pos.Board;
    out.white_to_move = u.state.Pos.WhiteToMove;
    out.rec = u.state.Rec;
  });
}

void ExpectSameBoard(const Board& a, const Board& b) {
  EXPECT_TRUE(a.frame == b.frame) << "pixel for pixel";
  EXPECT_TRUE(a.cells == b.cells);
  EXPECT_EQ(a.white_to_move, b.white_to_move);
  EXPECT_EQ(testing::MovesDiffer(a.rec, b.rec), "");
  EXPECT_EQ(testing::LinesDiffer(a.rec, b.rec), "");
  EXPECT_EQ(a.rec.CurrentNode, b.rec.CurrentNode);
}

TEST(ExplorerScreen, QAndEscGiveTheBoardScreenBackPixelExact) {
  for (const std::string close : {"q", "Q", "\x1b"}) {
    ExplorerSession u;
    u.Play({M("e2", "e4")});
    Board before;
    Board after;
    std::vector<std::string> text_before;
    std::vector<std::string> text_after;
    NoteBoard(u, before);
    u.NoteRows(text_before);
    u.Key("O");
    u.Answer(close);
    NoteBoard(u, after);
    u.NoteRows(text_after);
    u.Run();
    ExpectSameBoard(after, before);
    EXPECT_EQ(text_after, text_before);
  }
}

TEST(ExplorerScreen, ADigitPlaysItsMoveExactlyAsADragWould) {
  // 1. e4 by the explorer's row 1, then 1... c5 by its row 1 there (c5 and
  // e5 have one game each: c5 comes first by its squares); on the board
  // seen from Black's side too (V), where a drag is on the turned squares.
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "usual");
    ExplorerSession by_keys;
    std::vector<std::string> after_one;
    if (turned) by_keys.Key("V");
    by_keys.Key("O");
    by_keys.Answer("1");
    by_keys.NoteRows(after_one);
    by_keys.Answer("1");
    by_keys.Answer("q");
    Board explored;
    NoteBoard(by_keys, explored);
    by_keys.ExpectScreenShowsBoard();
    by_keys.Run();

    ExplorerSession by_hand;
    const auto seen = [turned](int square) { return turned ? 99 - square : square; };
    if (turned) by_hand.Key("V");
    by_hand.Drag(seen(Sq("e2")), seen(Sq("e4")));
    by_hand.Drag(seen(Sq("c7")), seen(Sq("c5")));
    Board dragged;
    NoteBoard(by_hand, dragged);
    by_hand.Run();

    ExpectSameBoard(explored, dragged);
    EXPECT_EQ(explored.rec.NodeTable[0].FromSquare, Sq("e2"));
    EXPECT_EQ(explored.rec.NodeTable[1].ToSquare, Sq("c5"));
    // The screen followed the move.
    ASSERT_EQ(after_one.size(), 24u);
    EXPECT_EQ(after_one[1], "FEN rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(after_one[12].substr(0, 14), " Black to move");
    EXPECT_EQ(after_one[3].substr(21, 14), "1  C7-C5  c5  ");
  }
}

TEST(ExplorerScreen, BStepsBackAndEnterPlaysTheChosenRow) {
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "usual");
    ExplorerSession u;
    std::vector<std::string> chosen;
    if (turned) u.Key("V");
    u.Key("O");
    u.Answer("1");  // 1. e4
    u.Answer("b");  // withdrawn: back at the opening position
    u.Answer(std::string("\0P", 2));
    u.Answer(std::string("\0P", 2));  // row 2: 1. Nf3
    u.NoteRows(chosen);
    u.Answer("\r");
    u.Answer("q");
    Board explored;
    NoteBoard(u, explored);
    u.ExpectScreenShowsBoard();
    u.Run();
    ASSERT_EQ(chosen.size(), 24u);
    EXPECT_EQ(chosen[4].substr(20, 10), ">2  G1-F3 ");
    EXPECT_EQ(chosen[3].substr(20, 10), " 1  E2-E4 ");
    // 1. e4 was withdrawn: 1. Nf3 is the game's first move.
    EXPECT_EQ(explored.rec.NodeTable[0].FromSquare, Sq("g1"));
    EXPECT_EQ(explored.rec.NodeTable[0].ToSquare, Sq("f3"));
    EXPECT_EQ(explored.rec.NodeTable[1].LineNum, -1);
    EXPECT_EQ(explored.rec.CurrentNode, 0);
    EXPECT_EQ(explored.white_to_move, kFalse);
  }
}

TEST(ExplorerScreen, EnterOnAGameOpensItAsANewStudyKeepingTheOldOne) {
  // The file as indexed, changed since, moved away.
  const char* const notes[] = {nullptr, "Main line only: its file has changed since it was indexed.",
                               "Main line only: its file "};
  for (int how = 0; how < 3; ++how) {
    const bool file_changed = how != 0;
    ExplorerSession u;
    std::vector<std::string> messages;
    MessageHooksOf(u.state).Listener = [&messages](std::string_view m) { messages.emplace_back(m); };
    if (how == 1) std::ofstream(u.pgn, std::ios::app) << "\n";  // read from the database then
    if (how == 2) fs::rename(u.pgn, u.dir.path() / "moved.pgn");
    u.Play({M("e2", "e4")});  // a changed game, to be kept
    u.Key("O");
    // Past the two moves (c5, e5) and the first game to the second: Epsilon - Zeta.
    for (int i = 0; i < 4; ++i) u.Answer(std::string("\0P", 2));
    u.Answer("\r");
    Board opened;
    NoteBoard(u, opened);
    u.Run();
    EXPECT_TRUE(fs::exists(u.dir.path() / "UNSAVED.GAM"));
    const RecordState& rec = opened.rec;
    EXPECT_EQ(rec.NodeTable[0].FromSquare, Sq("e2"));
    EXPECT_EQ(rec.NodeTable[0].LineNum, 0);
    // From the file: its variation 1. d4 d5 2. c4 as line 1; from the
    // database: the main line alone.
    EXPECT_EQ(rec.HighLine, file_changed ? 0 : 1) << file_changed;
    int main_line = 0;
    for (const NodeRecord& n : rec.NodeTable) main_line += n.LineNum == 0 ? 1 : 0;
    EXPECT_EQ(main_line, 3);
    // The player is told why the comments and variations are not there.
    if (notes[how] == nullptr) {
      EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
      ASSERT_EQ(messages.size(), 1u) << how;
      EXPECT_EQ(messages[0].rfind(notes[how], 0), 0u) << messages[0];
    }
  }
}

// Opened from its file, the game comes whole, as a paste brings it: its
// comments, tags and result with its moves; the panel says the changed
// game was kept first, in rows of its own (no command's letter left beside
// it) and without holding the next key back.
TEST(ExplorerScreen, AnOpenedGameComesWithItsCommentsTagsAndResult) {
  ExplorerSession u;
  u.Play({M("e2", "e4")});  // a changed game, to be kept
  u.Key("O");
  for (int i = 0; i < 4; ++i) u.Answer(std::string("\0P", 2));
  u.Answer("\r");  // Epsilon - Zeta
  std::string note;
  u.Then([&] {
    for (int row = 4; row <= 19; ++row) note += u.Row(row) + "|";
  });
  u.Key(kKeyCtrlShiftC);
  std::string pgn;
  u.Then([&] { pgn = u.backend.ClipboardText(); });
  u.Run();
  const std::string blank(19, ' ');
  std::string want;
  for (int row = 4; row <= 19; ++row) {
    std::string text = row == 16 ? "Unsaved game kept" : row == 17 ? "as UNSAVED.GAM" : "";
    want += text + blank.substr(text.size()) + "|";
  }
  EXPECT_EQ(note, want);
  EXPECT_EQ(u.WaitsShowing(16, 62, "Unsaved game kept"), 0);
  EXPECT_NE(pgn.find("[White \"Epsilon\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("[Result \"1/2-1/2\"]"), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("1... c5 {the Sicilian} 2. Nf3 1/2-1/2"), std::string::npos) << pgn;
}

// From the start of a set-up game whose first move is special: the digit
// plays it (the promotion to the game's piece) and Enter on the game opens
// it at that move, each showing the position after it, on the usual and on
// the turned board.
TEST(ExplorerScreen, ASetUpGamesSpecialFirstMoveByADigitAndOpened) {
  std::string games;
  for (const testing::SpecialFirstMove& c : testing::kSpecialFirstMoves) games += c.Pgn() + "\n";
  for (const bool turned : {false, true}) {
    for (const testing::SpecialFirstMove& c : testing::kSpecialFirstMoves) {
      SCOPED_TRACE(std::string(c.first) + (turned ? " turned" : ""));
      ExplorerSession u(true, games);
      const auto expect_first_move = [&u, &c] {
        u.Key("\x03");
        u.Then([&u, &c] { EXPECT_EQ(u.backend.ClipboardText(), c.fen_after); });
        u.ExpectScreenShowsBoard();
      };
      if (turned) u.Key("V");
      u.Then([&] { u.backend.SetClipboardText(c.fen); });
      u.Key("\x16");
      u.Key("O");
      u.Answer("1");
      u.Answer("q");
      expect_first_move();
      u.Key("T");
      u.Key("O");
      u.Answer(std::string("\0P", 2));
      u.Answer(std::string("\0P", 2));  // past the move to the game
      u.Answer("\r");
      expect_first_move();
      u.Run();
    }
  }
}

TEST(ExplorerScreen, NoDatabaseOrADamagedOneIsToldInWords) {
  for (const char* kind : {"missing", "empty", "damaged", "foreign"}) {
    ExplorerSession u(false);
    const std::string what = kind;
    if (what == "empty") std::ofstream(u.db) << "";
    if (what == "foreign") std::ofstream(u.db) << "my shopping list\n";
    if (what == "damaged") {
      std::ofstream(u.pgn) << kGames;
      database::IndexSummary summary;
      std::string why;
      ASSERT_TRUE(database::IndexFiles(u.db.string(), {u.pgn.string()}, {}, summary, why));
      fs::resize_file(u.db, fs::file_size(u.db) / 2);
    }
    std::vector<std::string> rows;
    Board before;
    Board after;
    NoteBoard(u, before);
    u.Key("O");
    u.Answer("1");  // nothing to play
    u.NoteRows(rows);
    u.Answer("q");
    NoteBoard(u, after);
    u.Key("F");  // and the program goes on
    u.Run();
    ExpectSameBoard(after, before);
    std::string said;
    for (const std::string& r : rows) said += r.size() > 21 ? r.substr(21) + " " : "";
    const char* expected = what == "missing"   ? "There is no database"
                           : what == "empty"   ? "is empty"
                           : what == "damaged" ? "is damaged"
                                               : "is not a reference database";
    EXPECT_NE(said.find(expected), std::string::npos) << kind << ": " << said;
    EXPECT_NE(said.find("gambitry-pgn index FILE.pgn"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace gambitry
