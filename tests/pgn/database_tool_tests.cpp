// SPDX-License-Identifier: GPL-3.0-or-later
// gambitry-pgn index, explore and games: their output, and the exit status
// and message of every refusal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pgn_test_support.h"
#include "pgn_tool/pgn_tool.h"
#include "support/machine.h"

namespace gambitry::pgn {
namespace {

using gambitry::testing::TempDir;

using gambitry::pgn::testing::Tool;
using Result = gambitry::pgn::testing::ToolRun;

// Games one and three share 1. e4 e5 and game two answers 1... c5, so counts split 2 to 1 after 1.
// e4. Only the first game has a date and none has ratings; the expected tables below depend on
// both.
constexpr const char* kGames =
    "[White \"Alpha\"]\n[Black \"Beta\"]\n[Date \"1923.04.03\"]\n[Event \"Open\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 1-0\n\n"
    "[White \"Gamma\"]\n[Black \"Delta\"]\n[Result \"1/2-1/2\"]\n\n1. e4 c5 1/2-1/2\n\n"
    "[White \"Eta\"]\n[Black \"Theta\"]\n[Result \"0-1\"]\n\n1. e4 e5 2. Qh5 Ke7 3. Qxe5# 0-1\n";

// A fresh folder holding games.pgn and the ref.db indexed from it. The constructor keeps the
// tool's result in index instead of asserting, because gtest's fatal assertions cannot be used in
// a constructor; each test checks what it needs.
struct Indexed {
  Indexed() {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the tool opens the file.
    std::ofstream(dir.path() / "games.pgn") << kGames;
    index = Tool(dir.path(), {"index", "games.pgn", "--db", "ref.db"});
  }
  TempDir dir;
  Result index;
};

TEST(DatabaseTool, IndexSaysWhatItDid) {
  Indexed t;
  EXPECT_EQ(t.index.status, 0) << t.index.err;
  EXPECT_EQ(t.index.out, "index: 3 games added, 0 skipped as duplicates, 0 refused\n");
  // Duplicates are judged against what the database already holds, so the same file a second time
  // adds nothing.
  const Result again = Tool(t.dir.path(), {"index", "games.pgn", "--db", "ref.db"});
  EXPECT_EQ(again.out, "index: 0 games added, 3 skipped as duplicates, 0 refused\n");
  std::ofstream(t.dir.path() / "bad.pgn") << "[White \"X\"]\n\n1. e4 e4 *\n";
  const Result bad = Tool(t.dir.path(), {"index", "bad.pgn", "--db", "ref.db"});
  EXPECT_EQ(bad.status, 0);
  EXPECT_EQ(bad.out, "index: 0 games added, 0 skipped as duplicates, 1 refused (1 with an illegal move)\n");
  EXPECT_NE(bad.err.find("bad.pgn:3:7: e4 is not a legal move here"), std::string::npos) << bad.err;
}

TEST(DatabaseTool, ExploreAndGamesOfAPosition) {
  Indexed t;
  const Result explore = Tool(t.dir.path(), {"explore", "--db", "ref.db", "e4"});
  EXPECT_EQ(explore.status, 0) << explore.err;
  // 1... e5 was played in a White win and a Black win, hence 50%, 0%, 50% and a bar of five # and
  // five dots; the one drawn 1... c5 game fills its bar with =. The year comes from the single
  // dated game, and a dash stands where no game gives a value.
  EXPECT_EQ(explore.out,
            "FEN rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"
            "Opening B00 King's pawn opening\n"
            "3 games\n"
            "   move   SAN        games  white   draw  black               elo  perf  year\n"
            "1  E7-E5  e5             2  50.0%   0.0%  50.0%  #####.....     -     -  1923\n"
            "2  C7-C5  c5             1   0.0% 100.0%   0.0%  ==========     -     -     -\n");
  // The same position by square notation and by FEN.
  EXPECT_EQ(Tool(t.dir.path(), {"explore", "--db", "ref.db", "E2-E4"}).out, explore.out);
  // The FEN arrives as four separate arguments without move counters, which are shown as 0 1. Its
  // en passant field is "-" where the moves gave e3, yet the same games are found, as no black
  // pawn could capture there. Only the first line differs, so the comparison starts after it.
  EXPECT_EQ(Tool(t.dir.path(), {"explore", "--db", "ref.db", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR",
                                "b", "KQkq", "-"})
                .out,
            "FEN rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n" +
                explore.out.substr(explore.out.find('\n') + 1));
  // Move numbers among the arguments are accepted. Two games pass through 1. e4 e5, and the limit
  // cuts the list but not the count.
  const Result games = Tool(t.dir.path(), {"games", "--db", "ref.db", "1.", "e4", "e5", "--limit", "1"});
  EXPECT_EQ(games.status, 0) << games.err;
  EXPECT_EQ(games.out,
            "FEN rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2\n"
            "2 games, 1 listed\n"
            "Alpha - Beta  1-0  1923.04.03  Open  C40 King's knight opening  games.pgn @0\n");
  // The mate: the game ended there and counts, without a move; its
  // opening is the deepest named position on the way.
  const Result mate = Tool(t.dir.path(), {"explore", "--db", "ref.db", "e4 e5 Qh5 Ke7 Qxe5#"});
  EXPECT_EQ(mate.out.substr(mate.out.find('\n') + 1), "Opening C20 KP, Patzer opening\n1 game\n");
}

// The 16 games differ in White's name, which keeps them from being skipped as duplicates; with the
// 1... c5 game, 17 pass through 1. e4.
TEST(DatabaseTool, GamesListsAsManyAsTheLimitAsks) {
  // More games through 1. e4 than the position keeps the ids of.
  TempDir dir;
  std::ofstream file(dir.path() / "many.pgn");
  for (int i = 1; i <= 16; ++i) {
    file << "[White \"W" << i << "\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 *\n\n";
  }
  file << "[White \"X\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 c5 1-0\n";
  // This stream is a named variable that lives to the end of the test, so without the close the
  // tool could read a file whose last text is still in the buffer.
  file.close();
  ASSERT_EQ(Tool(dir.path(), {"index", "many.pgn", "--db", "ref.db"}).status, 0);
  const struct {
    const char* limit;
    size_t rows;
    // The "listed" part appears only when the limit cuts the list: 14 of 17 has it, a limit of 100
    // does not.
    const char* head;
  } cases[] = {{"5", 5, "17 games, 5 listed"}, {"14", 14, "17 games, 14 listed"}, {"100", 17, "17 games"}};
  for (const auto& c : cases) {
    const Result r = Tool(dir.path(), {"games", "--db", "ref.db", "e4", "--limit", c.limit});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    // The first line read is the FEN and is dropped; the second is the count, and every line after
    // that is one game.
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(line, c.head) << c.limit;
    size_t rows = 0;
    while (std::getline(lines, line)) ++rows;
    EXPECT_EQ(rows, c.rows) << c.limit;
  }
}

TEST(DatabaseTool, TheDatabaseComesFromTheEnvironmentOrTheDataFolder) {
  Indexed t;
  // The variables belong to the whole process, so each is unset again before it can reach another
  // step or test. The checks in between are EXPECT, not ASSERT, so a failure still gets to the
  // unsetenv.
  setenv("GAMBITRY_DATABASE", (t.dir.path() / "ref.db").c_str(), 1);
  EXPECT_NE(Tool(t.dir.path(), {"explore"}).out.find("\n3 games\n"), std::string::npos);
  unsetenv("GAMBITRY_DATABASE");
  setenv("XDG_DATA_HOME", (t.dir.path() / "data").c_str(), 1);
  // The data folder does not exist yet: index has to create it along with the database.
  const Result made = Tool(t.dir.path(), {"index", "games.pgn"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(std::filesystem::exists(t.dir.path() / "data" / "gambitry" / "reference.db"));
  EXPECT_NE(Tool(t.dir.path(), {"explore", "e4"}).out.find("\n3 games\n"), std::string::npos);
  unsetenv("XDG_DATA_HOME");
}

TEST(DatabaseTool, RefusalsExitWithAMessage) {
  Indexed t;
  std::ofstream(t.dir.path() / "notes.db") << "not a database";
  std::ofstream(t.dir.path() / "empty.db") << "";
  // In this table status 1 is a command that could not be carried out and 2 a command line that is
  // wrong in itself. The message need only occur somewhere in the error text, since some contain
  // paths.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"explore", "--db", "ref.db", "e4", "e4"}, 1, "gambitry-pgn: move 1... e4 is not a legal move here\n"},
      {{"games", "--db", "ref.db", "Nf3", "Nxe5"},
       1,
       "gambitry-pgn: move 1... Nxe5 is not a legal move here\n"},
      {{"explore", "--db", "ref.db", "8/8/8/8/8/8/8/8 w - - 0 1"}, 1, "gambitry-pgn: bad FEN: "},
      {{"explore", "--db", "missing.db"}, 1, "gambitry-pgn: there is no database "},
      {{"games", "--db", "notes.db"}, 1, "is not a reference database of this program\n"},
      {{"explore", "--db", "empty.db"}, 1, "is empty"},
      {{"index", "missing.pgn", "--db", "ref.db"}, 1, "gambitry-pgn: cannot read "},
      {{"index", "games.pgn", "--db", "notes.db"},
       1,
       "is not a reference database of this program; it is left alone"},
      {{"index", "--db", "ref.db"}, 2, "gambitry-pgn: index takes one or more PGN files\n"},
      {{"index", "games.pgn", "--plies", "0"}, 2, "--plies needs a number of plies from 1 to 1000"},
      {{"games", "--limit", "x"}, 2, "--limit needs a number of games from 1"},
      {{"explore", "--limit", "3"}, 2, "--limit belongs to games"},
      {{"explore", "--bogus"}, 2, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    const Result r = Tool(t.dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The refused index run above was aimed at this file, which must still hold its old bytes.
  std::ifstream in(t.dir.path() / "notes.db");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "not a database");
}

TEST(DatabaseTool, GamesAndExploreTakeFilters) {
  TempDir dir;
  // The same surname is spelled once with a UTF-8 ü and once in plain capitals, to test name
  // matching. The third game has neither ratings nor a date.
  std::ofstream(dir.path() / "f.pgn")
      << "[White \"M\xc3\xbcller, J\"]\n[Black \"Beta\"]\n[WhiteElo \"2500\"]\n[BlackElo \"2300\"]\n"
         "[Date \"2015.01.02\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
         "[White \"Beta\"]\n[Black \"MULLER, J\"]\n[WhiteElo \"2100\"]\n[BlackElo \"2200\"]\n"
         "[Date \"2019.01.02\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n"
         "[White \"Gamma\"]\n[Black \"Delta\"]\n[Result \"*\"]\n\n1. e4 c5 *\n";
  ASSERT_EQ(Tool(dir.path(), {"index", "f.pgn", "--db", "ref.db"}).status, 0);
  // The arguments are taken by value, so adding the database option changes only this copy.
  const auto out = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--db", "ref.db"});
    const Result r = Tool(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  // Case and the umlaut are both ignored, so one spelling finds both games.
  EXPECT_EQ(out({"games", "--player", "muller", "--count"}), "2\n");
  EXPECT_EQ(out({"games", "--elo", "2200-", "--year", "2010-2016", "--count"}), "1\n");
  // The highest rated game comes first and the unrated one falls to the limit. The number after @
  // is the byte offset of the game in its file: the first game takes 122 bytes, with ü counted as
  // two.
  EXPECT_EQ(out({"games", "--sort", "elo", "--limit", "2"}),
            "3 games, 2 listed\n"
            "M\xc3\xbcller, J (2500) - Beta (2300)  1-0  2015.01.02  C20 King's pawn game  f.pgn @0\n"
            "Beta (2100) - MULLER, J (2200)  0-1  2019.01.02  D00 Queen's pawn game  f.pgn @122\n");
  EXPECT_EQ(out({"games", "--sort", "date", "--reverse", "--result", "1-0"}),
            "Filter result 1-0\n1 game\n"
            "M\xc3\xbcller, J (2500) - Beta (2300)  1-0  2015.01.02  C20 King's pawn game  f.pgn @0\n");
  // The filter line shows the name as it is matched, in lower case without the umlaut. In the row,
  // elo is White's 2100, as White makes the move, and perf is 1400: the opponent's 2200 less 800
  // for a score of 0%.
  EXPECT_EQ(out({"explore", "--player", "MÜLLER", "--as", "black"}),
            "FEN rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
            "Filter player muller as black\n1 game\n"
            "   move   SAN        games  white   draw  black               elo  perf  year\n"
            "1  D2-D4  d4             1   0.0%   0.0% 100.0%  ..........  2100  1400  2019\n");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } bad[] = {
      {{"games", "--elo", "2400-2200"},
       "--elo needs MIN-MAX, ratings from 0 to 4000, MIN not above MAX (not \"2400-2200\")"},
      {{"explore", "--year", "abc"}, "--year needs FROM-TO, years, FROM not after TO (not \"abc\")"},
      {{"games", "--sort", "rating"}, "--sort needs elo, date, white or black (not \"rating\")"},
      {{"explore", "--as", "white"}, "--as needs --player"},
  };
  for (const auto& c : bad) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--db", "ref.db"});
    const Result r = Tool(dir.path(), args);
    // Bad filter values end with status 1, unlike a bad --limit, which gives 2. Here the whole
    // error text is compared, so nothing else may be printed with it.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("gambitry-pgn: ") + c.err + "\n");
  }
}

TEST(DatabaseTool, HelpNamesTheCommands) {
  for (const char* synopsis : {"gambitry-pgn index FILE.pgn... [--db DB] [--plies N]",
                               "gambitry-pgn explore [--db DB] [FEN | MOVES] [FILTER...]",
                               "gambitry-pgn games [--db DB] [FEN | MOVES] [FILTER...]",
                               "[--sort elo|date|white|black] [--reverse]", "--elo MIN-MAX,"}) {
    // The usage text is searched directly, without running a command, so rewording a synopsis
    // there means changing it here too.
    EXPECT_NE(UsageText().find(synopsis), std::string::npos) << synopsis;
  }
}

}  // namespace
}  // namespace gambitry::pgn
