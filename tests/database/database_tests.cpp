// SPDX-License-Identifier: GPL-3.0-or-later
// The reference database: counts of a small hand-made file, indexing again,
// sorted runs and merges against a plain count, an interrupted index, and
// files that are not ours or are damaged.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "database/explorer_text.h"
#include "database/game_cutter.h"
#include "database/game_source.h"
#include "database/indexed_game.h"
#include "database/indexer.h"
#include "database/move_codes.h"
#include "database/name_fold.h"
#include "database/openings.h"
#include "database/position_blocks.h"
#include "database/quick_board.h"
#include "database/reference_db.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "rules/notation.h"
#include "rules/zobrist.h"
#include "support/machine.h"

namespace gambitry::database {
namespace {

namespace fs = std::filesystem;
using gambitry::testing::TempDir;

// Two games that transpose (1.e4 e5 2.Nf3 Nc6 and 1.Nf3 Nc6 2.e4 e5), the
// first of them twice, a game with a variation, a set-up game, and a game
// with an illegal move.
constexpr const char* kSmallPgn =
    "[Event \"Trans\"]\r\n[White \"A\"]\r\n[Black \"B\"]\r\n[Result \"1-0\"]\r\n\r\n1. e4 e5 2. Nf3 Nc6 "
    "1-0\r\n\r\n"
    "[Event \"Trans\"]\n[White \"C\"]\n[Black \"D\"]\n[Result \"0-1\"]\n\n1. Nf3 Nc6 2. e4 e5 0-1\n\n"
    "[Event \"Trans\"]\r\n[White \"A\"]\r\n[Black \"B\"]\r\n[Result \"1-0\"]\r\n\r\n1. e4 e5 2. Nf3 Nc6 "
    "1-0\r\n\r\n"
    "[Event \"Var\"]\n[White \"E\"]\n[Black \"F\"]\n[Site \"Z\xfcrich\"]\n[Result \"1/2-1/2\"]\n\n"
    "1. e4 (1. d4 d5 2. c4) 1... c5 {a comment} 1/2-1/2\n\n"
    "[Event \"Setup\"]\n[White \"G\"]\n[Black \"H\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 "
    "1\"]\n"
    "[Result \"1-0\"]\n\n1. e4 Kd7 1-0\n\n"
    "[Event \"Bad\"]\n[White \"I\"]\n[Black \"J\"]\n[Result \"*\"]\n\n1. e4 e4 *\n";

// Binary mode keeps CR, LF and Latin-1 bytes as given, which matters because the tests compare
// stored offsets with places in this same text. An existing file is emptied first, so writing the
// same path again replaces it. The stream flushes and closes on return, before an index reads the
// file.
void Write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Takes the whole file as raw bytes, so that two reads of a database can be compared byte for
// byte. A file that cannot be opened gives an empty string and no error, because the stream's
// iterator is at its end from the start.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Accepts what PositionFromText accepts: moves from the start position, a FEN, or an empty text
// for the start position itself. A bad text marks the test failed but does not stop it, and pos
// comes back as it then stands.
chess::Position At(const std::string& moves) {
  chess::Position pos;
  EXPECT_EQ(PositionFromText(moves, pos), "") << moves;
  return pos;
}

// "e4 2 1/1/0" per move, most played first, then "total N".
std::string Summary(ReferenceDatabase& db, const chess::Position& pos) {
  // The three counts leave out games without a result, so White + Draws + Black can be less than
  // Games. In RandomGames, for example, a game ending in "*" raises the first number and none of
  // the other three.
  Explored found;
  std::string why;
  EXPECT_TRUE(db.Explore(pos, found, why)) << why;
  std::string text;
  for (const MoveRow& r : found.Moves) {
    text += chess::ToSan(pos, r.Move) + " " + std::to_string(r.Games) + " " + std::to_string(r.White) + "/" +
            std::to_string(r.Draws) + "/" + std::to_string(r.Black) + ", ";
  }
  // Total also counts the games that end in this position, which have no move row. After "e4 c5"
  // in the small file the text is therefore just "total 1": one game came here and went no
  // further.
  return text + "total " + std::to_string(found.Total);
}

// A failed open is recorded with its reason and null comes back, without ending the test. A caller
// has to check the pointer before it dereferences it, which most tests do with ASSERT_TRUE.
std::unique_ptr<ReferenceDatabase> Open(const fs::path& p) {
  std::string why;
  auto db = ReferenceDatabase::OpenReadOnly(p.string(), why);
  EXPECT_TRUE(db) << why;
  return db;
}

// Indexes the files in the given order in a single run. The summary covers this run alone, not
// what the database held before, so a test can call it twice on one database and look at what the
// second run added. A failed run is recorded and the summary is still returned.
IndexSummary Index(const fs::path& db, const std::vector<fs::path>& files, IndexOptions options = {}) {
  IndexSummary summary;
  std::string why;
  std::vector<std::string> names;
  for (const fs::path& f : files) names.push_back(f.string());
  EXPECT_TRUE(IndexFiles(db.string(), names, options, summary, why)) << why;
  return summary;
}

TEST(Database, CountsOfASmallFile) {
  TempDir dir;
  const fs::path pgn = dir.path() / "small.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, kSmallPgn);
  const IndexSummary s = Index(db, {pgn});
  // The six games of the small file split up as 4 + 1 + 1. The transposed game counts as added
  // since its players differ; the exact copy of the first game is the duplicate; 1. e4 e4 is
  // refused. The first and third copies share line endings, tags and moves.
  EXPECT_EQ(s.Added, 4u);
  EXPECT_EQ(s.Duplicates, 1u);
  EXPECT_EQ(s.Refused, 1u);
  EXPECT_EQ(s.Reasons.at("with an illegal move"), 1u);
  // ASSERT and not EXPECT, because the next line takes element 0, which an empty list does not
  // have.
  ASSERT_EQ(s.Refusals.size(), 1u);
  EXPECT_NE(s.Refusals[0].find("small.pgn:"), std::string::npos);

  auto ref = Open(db);
  ASSERT_TRUE(ref);
  const struct {
    const char* moves;
    const char* expected;
  } cases[] = {
      // The variation's 1.d4 is not counted; the set-up game is not here.
      {"", "e4 2 1/1/0, Nf3 1 0/0/1, total 3"},
      {"e4", "c5 1 0/1/0, e5 1 1/0/0, total 2"},
      {"e4 c5", "total 1"},
      {"d4", "total 0"},
      // The transposition meets: both games end in the same position.
      {"e4 e5 Nf3 Nc6", "total 2"},
      {"Nf3 Nc6 e4 e5", "total 2"},
      {"Nf3 Nc6", "e4 1 0/0/1, total 1"},
      // The set-up game from its FEN.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e4 1 1/0/0, total 1"},
      {"4k3/8/8/8/4P3/8/8/4K3 b - -", "Kd7 1 1/0/0, total 1"},
  };
  // The two move orders meet although their FENs differ. After Nf3 Nc6 e4 e5 the half-move clock
  // is 0 and e6 is the en passant square; after e4 e5 Nf3 Nc6 the clock is 2 and there is no such
  // square. Equal totals of 2 show that the lookup regards neither, where no pawn can capture en
  // passant.
  for (const auto& c : cases) EXPECT_EQ(Summary(*ref, At(c.moves)), c.expected) << c.moves;

  std::vector<GameRow> games;
  std::string why;
  // The search goes by position, so asking with the second game's move order also returns the
  // first game. The rows come in the order the games were indexed: A before C, with the duplicate
  // of A not listed again.
  ASSERT_TRUE(ref->Games(At("Nf3 Nc6 e4 e5"), 10, games, why)) << why;
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].White, "A");
  EXPECT_EQ(games[1].White, "C");
  EXPECT_EQ(games[1].Result, "0-1");
  // The offset is where the game's text starts in the file.
  EXPECT_EQ(Read(pgn).substr(static_cast<size_t>(games[1].Offset), 16), "[Event \"Trans\"]\n");
  // Source carries a path, and the directory changes with each temporary folder, so the file name
  // alone is compared.
  EXPECT_EQ(fs::path(games[1].Source).filename(), "small.pgn");
  ASSERT_TRUE(ref->Games(At("e4 c5"), 10, games, why)) << why;
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].Site, "Z\u00fcrich");  // Latin-1 read as such, kept as UTF-8
  std::vector<chess::Move> line;
  chess::Position start;
  // MainLine gives both the start position and the moves, since a game may begin from a FEN. This
  // one has 1. d4 d5 2. c4 as a variation; had it leaked into the stored line, there would be more
  // than the two moves e4 and c5.
  ASSERT_TRUE(MainLine(games[0], start, line));
  EXPECT_EQ(line.size(), 2u);  // the main line only
  ASSERT_TRUE(ref->Games(At("4k3/8/8/8/8/8/4P3/4K3 w - -"), 10, games, why)) << why;
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].Fen, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
}

TEST(Database, OffsetsNameWhereEachGameStarts) {
  // A byte order mark, CR/LF, CR alone and Latin-1 before the games.
  const std::string files[] = {
      "\xEF\xBB\xBF[Event \"A\"]\r\n\r\n1. e4 *\r\n\r\n[Event \"B\"]\r\n\r\n1. d4 *\r\n",
      "[Event \"A\"]\r[Site \"M\xfcnchen\"]\r\r1. e4 *\r\r[Event \"B\"]\r\r1. d4 *\r",
      "{a comment first}\n[Event \"A\"]\n\n1. e4 *\n\n\n\n   [Event \"B\"]\n\n1. d4 *\n",
  };
  for (const std::string& text : files) {
    // Each text gets a folder and a database of its own. The first and third texts hold games with
    // the same tags and moves, which in a shared database would count as duplicates, and the
    // searches below would no longer find one game per text.
    TempDir dir;
    const fs::path pgn = dir.path() / "g.pgn";
    Write(pgn, text);
    Index(dir.path() / "ref.db", {pgn});
    auto ref = Open(dir.path() / "ref.db");
    ASSERT_TRUE(ref);
    for (const char* moves : {"e4", "d4"}) {
      std::vector<GameRow> games;
      std::string why;
      ASSERT_TRUE(ref->Games(At(moves), 5, games, why)) << why;
      ASSERT_EQ(games.size(), 1u) << moves;
      // Cuts the raw text at the stored offset, so the offset must be counted in bytes of the file
      // as it is. Line ends rewritten on reading, or Latin-1 turned into UTF-8 before counting,
      // would shift the cut.
      const std::string at = text.substr(static_cast<size_t>(games[0].Offset));
      // rfind with position 0 tests whether the text begins with the given string. A game starts
      // after a byte order mark and after leading blanks, so game B of the third text starts at
      // "[Event" and not at its indentation. A comment before the first tag belongs to the game,
      // which is why the e4 game there starts at "{a comment".
      EXPECT_EQ(at.rfind(std::string(moves) == "e4" && text[0] == '{' ? "{a comment" : "[Event", 0), 0u)
          << moves << ": " << at.substr(0, 20);
    }
  }
}

TEST(Database, IndexingAgainAddsNothing) {
  TempDir dir;
  const fs::path pgn = dir.path() / "small.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, kSmallPgn);
  Index(db, {pgn});
  const IndexSummary again = Index(db, {pgn});
  EXPECT_EQ(again.Added, 0u);
  // All five readable games are duplicates now: the four that are stored and the second copy of A
  // against B. The game with the illegal move is refused again and is not part of this number.
  EXPECT_EQ(again.Duplicates, 5u);
  auto ref = Open(db);
  ASSERT_TRUE(ref);
  EXPECT_EQ(Summary(*ref, At("")), "e4 2 1/1/0, Nf3 1 0/0/1, total 3");
  int64_t count = 0;
  std::string why;
  ASSERT_TRUE(ref->GameCount(count, why));
  EXPECT_EQ(count, 4);
}

TEST(Database, PliesLimitTheIndexedPositions) {
  TempDir dir;
  const fs::path pgn = dir.path() / "small.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, kSmallPgn);
  IndexOptions options;
  // The limit counts plies played before a position. With 1, the start position and the positions
  // after one move are entered, each with the move played from it, so "e4" still lists its
  // replies. The position after "e4 e5", two plies in, has no entry.
  options.Plies = 1;
  Index(db, {pgn}, options);
  auto ref = Open(db);
  ASSERT_TRUE(ref);
  EXPECT_EQ(Summary(*ref, At("e4")), "c5 1 0/1/0, e5 1 1/0/0, total 2");
  EXPECT_EQ(Summary(*ref, At("e4 e5")), "total 0");
}

// Random legal games from a few openings that transpose.
std::string RandomGames(int count, uint32_t seed,
                        std::map<std::pair<uint64_t, uint8_t>, std::array<int, 4>>* tally, int plies) {
  // The standard fixes the sequence of mt19937, and the values below are plain remainders of it,
  // so a seed gives the same games with any library. A change in the number or order of the
  // random() calls changes all games that follow.
  std::mt19937 random(seed);
  const char* openings[] = {"e4 e5 Nf3 Nc6", "Nf3 Nc6 e4 e5", "d4 Nf6 c4 e6", "c4 e6 d4 Nf6", ""};
  const char* results[] = {"1-0", "1/2-1/2", "0-1", "*"};
  std::ostringstream out;
  for (int g = 0; g < count; ++g) {
    chess::Position pos = chess::Position::Start();
    const std::string opening = openings[random() % 5];
    const int result = static_cast<int>(random() % 4);
    // The running number in Round makes games of one call differ even if their moves and results
    // are the same, so that they do not count as duplicates. Tests that expect Added to equal
    // count depend on it.
    out << "[Event \"R\"]\n[Round \"" << g << "\"]\n[Result \"" << results[result] << "\"]\n\n";
    std::istringstream words(opening);
    std::string word;
    std::vector<chess::Move> line;
    while (words >> word) {
      chess::Move m;
      // FromSan returns an empty text on success and a message otherwise. The opening's moves are
      // resolved one after another because each needs the position the earlier ones led to.
      EXPECT_EQ(chess::FromSan(pos, word, m), "");
      line.push_back(m);
      pos = pos.Play(m);
    }
    // Between 4 and 33 random plies follow the opening. With an opening of 4 plies a game has at
    // most 37, below the limit of 60 that callers pass together with a tally, so the tally then
    // covers whole games.
    const int length = 4 + static_cast<int>(random() % 30);
    for (int i = 0; i < length; ++i) {
      chess::MoveList moves;
      pos.LegalMoves(moves);
      // Mate or stalemate ends the game early. Without this stop the remainder below would be
      // taken by zero.
      if (moves.count == 0) break;
      const chess::Move m = moves.moves[random() % static_cast<unsigned>(moves.count)];
      line.push_back(m);
      pos = pos.Play(m);
    }
    // The finished line is played through a second time from the start, now to write the movetext
    // and to fill the tally. The first pass only chose the moves.
    pos = chess::Position::Start();
    // A game counts once in a position: under the move it played there first.
    std::set<uint64_t> seen;
    for (size_t i = 0; i <= line.size(); ++i) {
      // The loop runs once more than there are moves. The extra turn stands at the final position,
      // where no move follows: the game is entered there under kGameEnded and the loop is left
      // before line[i] is read past its end.
      const bool ended = i == line.size();
      if (tally != nullptr && static_cast<int>(i) <= plies) {
        chess::MoveList sorted;
        SortedMoves(pos, sorted);
        // An entry is the position's key with the place of the move among the sorted legal moves,
        // the form in which the database keeps moves. Sorting must be the same on both sides,
        // hence the call of SortedMoves here.
        const auto entry = std::make_pair(
            chess::ZobristKey(pos), ended ? kGameEnded : static_cast<uint8_t>(PlaceOf(sorted, line[i])));
        // The set holds position keys without the move. When a game returns to a position and goes
        // on differently, insert reports the key as known and nothing is added, so the game stays
        // under its first move there. The array index is the result: 0 White won, 1 draw, 2 Black
        // won, 3 unknown.
        if (seen.insert(entry.first).second) ++(*tally)[entry][static_cast<size_t>(result)];
      }
      if (ended) break;
      // Even plies are White's and get the move number: i = 4 gives "3. ", the fifth half-move
      // being White's third move.
      if (i % 2 == 0) out << (i / 2 + 1) << ". ";
      out << chess::ToSan(pos, line[i]) << " ";
      pos = pos.Play(line[i]);
    }
    out << results[result] << "\n\n";
  }
  return out.str();
}

// Every (position, move) the tally knows against what the database says,
// and nothing stored beyond it: the games of the records of every segment
// add up to the tally's.
void ExpectTally(const fs::path& db, const std::map<std::pair<uint64_t, uint8_t>, std::array<int, 4>>& tally,
                 size_t segments = 0) {
  auto ref = Open(db);
  ASSERT_TRUE(ref);
  std::map<std::pair<uint64_t, uint8_t>, std::array<int, 4>> stored;
  uint64_t tallied = 0;
  std::string why;
  // The map is ordered by key first, so the moves of one position stand next to each other. Each
  // turn asks the database once for a position and then lets the inner loop advance past its
  // moves.
  for (auto at = tally.begin(); at != tally.end();) {
    const uint64_t key = at->first.first;
    std::vector<PositionEntry> entries;
    ASSERT_TRUE(ref->Entries(key, entries, why)) << why;
    for (const PositionEntry& e : entries) {
      // The games without a result are not stored as a count of their own. They are what remains:
      // 10 games with 4 wins, 3 draws and 1 loss leave 2, the fourth number of the tally.
      const int none = static_cast<int>(e.Games - e.White - e.Draws - e.Black);
      stored[{e.Key, static_cast<uint8_t>(e.Move)}] = {static_cast<int>(e.White), static_cast<int>(e.Draws),
                                                       static_cast<int>(e.Black), none};
      EXPECT_EQ(e.GameIds.size(), e.Games);  // every game's id
    }
    for (; at != tally.end() && at->first.first == key; ++at) {
      for (int n : at->second) tallied += static_cast<uint64_t>(n);
    }
  }
  // Comparing whole maps works both ways: a missing move, a wrong count, and a move stored for one
  // of these positions that no game played all show. Positions the tally does not know are never
  // asked for here, which the raw count below makes up for.
  EXPECT_EQ(stored, tally);
  Connection conn;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &conn.Db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(conn.Db, "SELECT key, block FROM positions ORDER BY key", -1, &s, nullptr),
            SQLITE_OK);
  uint64_t held = 0;
  int blocks = 0;
  std::set<int64_t> segment_ids;
  while (sqlite3_step(s) == SQLITE_ROW) {
    ++blocks;
    BlockRecords records;
    // The bytes are copied into a string at once, because SQLite's pointer to the blob holds only
    // until the next step or the end of the statement.
    const std::string bytes(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                            static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    ASSERT_TRUE(DecodeBlock(bytes, sqlite3_column_int64(s, 0), records));
    // The upper half of a row's key is the number of its segment, the lower half belongs to the
    // fingerprint. Collecting the upper halves in a set therefore counts the segments.
    segment_ids.insert(sqlite3_column_int64(s, 0) >> 32);
    // A light record is a list of game ids without counts, so its length is its number of games.
    // Popular entries carry the number themselves.
    for (const LightRecord& r : records.Light) held += r.GameIds.size();
    for (const PositionEntry& e : records.Popular) held += e.Games;
  }
  // Finalized before the connection goes out of scope, since sqlite3_close refuses a connection
  // that still has open statements.
  sqlite3_finalize(s);
  EXPECT_GT(blocks, 1);
  // The games of all stored records add up to the games tallied. A record for a position that the
  // tally lacks would make held larger, even though the queries by key above could not see it.
  EXPECT_EQ(held, tallied);
  // With the default 0 the number of segments is not checked.
  if (segments > 0) {
    EXPECT_EQ(segment_ids.size(), segments);
  }
}

TEST(Database, SortedRunsAndMergesCountAsAPlainTally) {
  TempDir dir;
  std::map<std::pair<uint64_t, uint8_t>, std::array<int, 4>> tally;
  const fs::path first = dir.path() / "first.pgn";
  const fs::path second = dir.path() / "second.pgn";
  const fs::path third = dir.path() / "third.pgn";
  Write(first, RandomGames(300, 1, &tally, 60));
  Write(second, RandomGames(200, 2, &tally, 60));
  Write(third, RandomGames(30, 4, &tally, 60));
  // In memory at once; in runs of 97 entries; the second file into a database that has the first.
  const fs::path whole = dir.path() / "whole.db";
  // The same tally was passed to all three RandomGames calls and so holds the sum of the three
  // files. One run gives one segment, however many files it reads.
  Index(whole, {first, second, third});
  ExpectTally(whole, tally, 1);
  IndexOptions runs;
  // Such a small limit forces many sorted runs that have to be merged at the end. The tally and
  // the single segment must come out as in the run that fits in memory.
  runs.RunEntries = 97;
  runs.Threads = 3;
  const fs::path in_runs = dir.path() / "runs.db";
  Index(in_runs, {first, second, third}, runs);
  ExpectTally(in_runs, tally, 1);
  // The second file has grown to more than a quarter of the first: their
  // segments are merged; the third is a segment of its own.
  const fs::path merged = dir.path() / "merged.db";
  Index(merged, {first}, runs);
  const IndexSummary s = Index(merged, {second});
  EXPECT_EQ(s.Added, 200u);
  const IndexSummary t = Index(merged, {third});
  EXPECT_EQ(t.Added, 30u);
  // Two segments remain: the one merged from the first and second file, 500 games, and the 30
  // games of the third, too few against 500 to be merged with them.
  ExpectTally(merged, tally, 2);
}

// The rows of the position table, by key.
std::map<int64_t, std::string> Blocks(const fs::path& db) {
  Connection conn;
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &conn.Db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(conn.Db, "SELECT key, block FROM positions", -1, &s, nullptr);
  std::map<int64_t, std::string> out;
  while (sqlite3_step(s) == SQLITE_ROW) {
    // Assigning copies the blob before the next step makes its pointer invalid. Keys are unique in
    // the table, so no row overwrites another.
    out[sqlite3_column_int64(s, 0)].assign(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                                           static_cast<size_t>(sqlite3_column_bytes(s, 1)));
  }
  sqlite3_finalize(s);
  return out;
}

TEST(Database, AddingAFileLeavesTheStoredBlocksAsTheyAre) {
  TempDir dir;
  const fs::path big = dir.path() / "big.pgn";
  const fs::path small = dir.path() / "small.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(big, RandomGames(400, 5, nullptr, 60));
  Write(small, RandomGames(20, 6, nullptr, 60));
  Index(db, {big});
  // Taken between the two runs, as the state that the second run must not touch. The 20 games of
  // the small file against 400 stay below the share at which segments are merged, so the stored
  // blocks are not rewritten.
  const std::map<int64_t, std::string> before = Blocks(db);
  // A reader open across the run sees its segment after the commit.
  auto reader = Open(db);
  ASSERT_TRUE(reader);
  // The reader has already answered from the old state here. If it held on to the segments it knew
  // at this moment, the comparisons at the end would show the old counts.
  const std::string start_before = Summary(*reader, At(""));
  Index(db, {small});
  const std::map<int64_t, std::string> after = Blocks(db);
  // Every block stored before is there as it was; the new ones are a segment of their own.
  for (const auto& [key, bytes] : before) {
    const auto found = after.find(key);
    ASSERT_NE(found, after.end()) << key;
    EXPECT_EQ(found->second, bytes) << key;
  }
  EXPECT_GT(after.size(), before.size());
  for (const auto& [key, bytes] : after) {
    if (before.count(key) == 0) {
      // The first run wrote segment 1, so all rows that were not there before must carry 2 in the
      // upper half of their keys.
      EXPECT_EQ(key >> 32, 2) << key;
    }
  }
  // And a database of both files in one run counts the same.
  const fs::path once = dir.path() / "once.db";
  Index(once, {big, small});
  auto a = Open(db);
  auto b = Open(once);
  for (const char* moves : {"", "e4", "d4 Nf6", "e4 e5 Nf3"}) {
    EXPECT_EQ(Summary(*a, At(moves)), Summary(*b, At(moves)));
    // The reader opened before the second run answers like a database built from both files at
    // once, without being opened again.
    EXPECT_EQ(Summary(*reader, At(moves)), Summary(*b, At(moves)));
  }
  // Makes sure that the start position's text did change with the second file. Otherwise the
  // equalities above would also hold for a reader that never looked again.
  EXPECT_NE(Summary(*reader, At("")), start_before);
}

TEST(Database, BlocksReadBackAndRefuseWrongBytes) {
  // A popular position (two moves, one of mixed results), a light record at a later fingerprint.
  std::vector<PositionEntry> popular(2);
  // The upper 32 bits, 0x12, are the fingerprint that goes into the row key; the lower half tells
  // apart positions that share it.
  const uint64_t key = 0x0000001200000077ull;
  // Three games, of which one was won, one drawn and one has no result. The figures agree with
  // that: three movers of 2400 each, two opponents of 2300 each, and 3 half points from the win
  // and the draw. Of the 4 half points in two games that is 75%, which the performance below is
  // computed from.
  popular[0] = {key, 3, 3, 1, 1, 0, {101, 102, 150}, {3, 3 * 2400, 2, 2 * 2300, 3, 2019}};
  popular[1] = {key, kGameEnded, 14, 0, 0, 14, {}, {}};
  // Fourteen ids from 100 to 191 in steps of 7, one for each of the entry's 14 games. The number
  // of ids has to match Games.
  for (uint32_t i = 0; i < 14; ++i) popular[1].GameIds.push_back(100 + i * 7);
  const std::vector<uint32_t> light = {100, 199, 140000};
  // The first two arguments are the lowest and the highest game id used in this block, 100 and
  // 140000. An id outside that range would not fit the parameters.
  const BlockParameters p = ParametersFor(100, 140000, 1000);
  BlockWriter writer(7, p);
  std::vector<std::pair<int64_t, std::string>> blocks;
  // The writer does not return blocks but hands each finished one to this function, with its row
  // key. The same sink is passed to all three calls below, as a block may be finished in any of
  // them.
  const auto sink = [&](int64_t row, const std::string& bytes) { blocks.emplace_back(row, bytes); };
  writer.AddPopular(popular, sink);
  writer.AddLight(0x13, light, sink);
  // Hands out the block that is still being filled. The records were added in rising order of
  // fingerprint, 0x12 before 0x13, and both fit into one block, so exactly one arrives.
  writer.Flush(sink);
  ASSERT_EQ(blocks.size(), 1u);
  // A row is named after its segment and the first fingerprint in its block. A search for 0x13
  // thus has to take the last row whose key is not above the one it wants, as no row bears 0x13
  // itself.
  EXPECT_EQ(blocks[0].first, BlockRowKey(7, 0x12));
  const std::string& bytes = blocks[0].second;
  BlockRecords back;
  ASSERT_TRUE(DecodeBlock(bytes, blocks[0].first, back));
  ASSERT_EQ(back.Popular.size(), popular.size());
  for (size_t i = 0; i < popular.size(); ++i) {
    EXPECT_EQ(back.Popular[i].Key, popular[i].Key);
    EXPECT_EQ(back.Popular[i].Move, popular[i].Move);
    EXPECT_EQ(back.Popular[i].Games, popular[i].Games);
    EXPECT_EQ(back.Popular[i].White, popular[i].White);
    EXPECT_EQ(back.Popular[i].Draws, popular[i].Draws);
    EXPECT_EQ(back.Popular[i].Black, popular[i].Black);
    EXPECT_EQ(back.Popular[i].GameIds, popular[i].GameIds);
    EXPECT_EQ(back.Popular[i].Figures.Movers, popular[i].Figures.Movers);
    EXPECT_EQ(back.Popular[i].Figures.MoverSum, popular[i].Figures.MoverSum);
    EXPECT_EQ(back.Popular[i].Figures.OpponentSum, popular[i].Figures.OpponentSum);
    EXPECT_EQ(back.Popular[i].Figures.HalfPoints, popular[i].Figures.HalfPoints);
    EXPECT_EQ(back.Popular[i].Figures.LastYear, popular[i].Figures.LastYear);
  }
  ASSERT_EQ(back.Light.size(), 1u);
  EXPECT_EQ(back.Light[0].Fingerprint, 0x13u);
  EXPECT_EQ(back.Light[0].GameIds, light);
  // The sum 7200 over 3 movers gives 2400. The mean is taken over the rated movers, not over the
  // games that have a result.
  EXPECT_EQ(MeanElo(back.Popular[0].Figures), 2400);
  EXPECT_EQ(Performance(back.Popular[0].Figures), 2300 + 193);  // 75%
  // Only one fingerprint's records when asked for.
  ASSERT_TRUE(DecodeBlock(bytes, blocks[0].first, back, 0x13));
  EXPECT_TRUE(back.Popular.empty());
  EXPECT_EQ(back.Light.size(), 1u);
  // A block must be read to its exact end under its own key. One byte missing, one byte too many,
  // the key of the neighbouring row, bytes that are no block and an empty text all return false.
  EXPECT_FALSE(DecodeBlock(bytes.substr(0, bytes.size() - 1), blocks[0].first, back));
  EXPECT_FALSE(DecodeBlock(bytes + "x", blocks[0].first, back));
  EXPECT_FALSE(DecodeBlock(bytes, blocks[0].first + 1, back));  // under another row's key
  EXPECT_FALSE(DecodeBlock("\xff\xff\xff", 10, back));
  EXPECT_FALSE(DecodeBlock("", 10, back));
  // The facts of games read back, and refuse another chunk's key.
  const std::vector<GameFacts> facts = {{2400, 2350, 2019, 0}, {0, 0, 0, 3}, {4000, 1, 9999, 2}};
  // The facts cover an unrated game and the high values 4000 and 9999, as well as all four
  // results. The chunk is written under number 3, and reading it as number 4 must fail, so that a
  // chunk in the wrong row is noticed.
  const std::string chunk = EncodeFacts(3, facts);
  std::vector<GameFacts> read;
  ASSERT_TRUE(DecodeFacts(chunk, 3, read));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[2].WhiteRating, 4000);
  EXPECT_EQ(read[2].BlackRating, 1);
  EXPECT_EQ(read[2].Year, 9999);
  EXPECT_EQ(read[2].Result, 2);
  EXPECT_FALSE(DecodeFacts(chunk, 4, read));

  PositionEntry a{1, 2, 2, 1, 1, 0, {5, 8}, {}};
  const PositionEntry b{1, 2, 12, 0, 0, 12, {1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13, 14}, {}};
  // Merging adds the counts, 2 + 12 = 14, and weaves the two id lists into one that rises: 5 and 8
  // from the first go between 4 and 6 and between 7 and 9 of the second. Both entries must be of
  // the same position and move.
  MergeEntry(a, b);
  EXPECT_EQ(a.Games, 14u);
  EXPECT_EQ(a.Black, 12u);
  EXPECT_EQ(a.GameIds, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST(Database, AnIndexKilledOnTheWayLeavesTheDatabaseAsItWas) {
  TempDir dir;
  const fs::path first = dir.path() / "first.pgn";
  const fs::path second = dir.path() / "second.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(first, kSmallPgn);
  Write(second, RandomGames(2000, 3, nullptr, 60));
  Index(db, {first});
  const std::string before = Read(db);
  // The index runs in a child process because it is to be killed in the middle; the parent lives
  // on and looks at the file it leaves.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    IndexOptions options;
    options.RunEntries = 5000;  // runs on the temporary file too
    // Called by the index as it goes on. Once 1200 of the 2000 games are read the process kills
    // itself with a signal that cannot be caught, so no destructor, rollback or other clean-up
    // runs.
    options.Progress = [](const IndexProgress& p) {
      if (p.Games >= 1200) raise(SIGKILL);
    };
    IndexSummary summary;
    std::string why;
    IndexFiles(db.string(), {second.string()}, options, summary, why);
    // Reached only when the index ended without being killed, which the parent notices because the
    // child then exits instead of dying by a signal. _exit leaves out the destructors and exit
    // handlers of the copied test process, among them the temporary folder's.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // Compared byte for byte before the database is opened again, so that nothing an opening might
  // do to the file can hide what the killed run left.
  EXPECT_EQ(Read(db), before);
  auto ref = Open(db);
  ASSERT_TRUE(ref);
  int64_t count = 0;
  std::string why;
  ASSERT_TRUE(ref->GameCount(count, why)) << why;
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Summary(*ref, At("")), "e4 2 1/1/0, Nf3 1 0/0/1, total 3");
  ref.reset();
  // And the next index goes through.
  const IndexSummary s = Index(db, {second});
  EXPECT_EQ(s.Added, 2000u);
}

TEST(Database, AnIndexOnAFullDiskFailsAndLeavesTheDatabaseAsItWas) {
  TempDir dir;
  const fs::path first = dir.path() / "first.pgn";
  const fs::path second = dir.path() / "second.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(first, kSmallPgn);
  Write(second, RandomGames(2000, 5, nullptr, 60));
  Index(db, {first});
  const std::string before = Read(db);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No file of this process may grow past 200 KB: the disk is full for it.
    signal(SIGXFSZ, SIG_IGN);
    // The limit of 204800 bytes holds for each file of this process, and just for the child, so
    // the parent can go on. With SIGXFSZ ignored a write past it fails with an error that the
    // index can report, where the signal would otherwise end the process.
    const rlimit limit{200 * 1024, 200 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    IndexSummary summary;
    std::string why;
    const bool done = IndexFiles(db.string(), {second.string()}, {}, summary, why);
    // (Past the limit a write fails with EFBIG, where a full disk gives ENOSPC.)
    const bool said = why.find("is left as it was") != std::string::npos;
    // The exit code is the only word the parent gets: 0 when the index failed and its message says
    // that the database is left as it was, 1 when it went through or said something else.
    _exit(!done && said ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the index did not fail with a message of a full disk";
  EXPECT_EQ(Read(db), before);
  auto ref = Open(db);
  ASSERT_TRUE(ref);
  EXPECT_EQ(Summary(*ref, At("")), "e4 2 1/1/0, Nf3 1 0/0/1, total 3");
}

TEST(Database, ReadersSeeTheOldStateWhileAnIndexRunsAndTheNewAfter) {
  TempDir dir;
  const fs::path first = dir.path() / "first.pgn";
  const fs::path second = dir.path() / "second.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(first, kSmallPgn);
  Write(second, RandomGames(600, 4, nullptr, 60));
  Index(db, {first});
  IndexOptions options;
  std::vector<int64_t> seen;
  std::vector<std::string> moves;
  // Runs inside the index's own thread of events and opens a new reader each time, so each count
  // shows what another program would see at that moment. An ASSERT that fails in here leaves the
  // lambda, not the test; the missing element then shows in the checks on seen.
  options.Progress = [&](const IndexProgress&) {
    // Another reader, after each batch of the run and once at its end.
    auto reader = Open(db);
    ASSERT_TRUE(reader);
    int64_t count = 0;
    std::string why;
    ASSERT_TRUE(reader->GameCount(count, why)) << why;
    seen.push_back(count);
    moves.push_back(Summary(*reader, At("")));
  };
  Index(db, {second}, options);
  // At least two calls before the commit and one after it. With fewer, the loop below would check
  // next to nothing.
  ASSERT_GE(seen.size(), 3u);
  // Before the commit, the old state whole; after it, the new.
  for (size_t i = 0; i + 1 < seen.size(); ++i) {
    EXPECT_EQ(seen[i], 4) << i;
    EXPECT_EQ(moves[i], "e4 2 1/1/0, Nf3 1 0/0/1, total 3") << i;
  }
  // The last call comes after the commit: 4 games of the small file and 600 new ones.
  EXPECT_EQ(seen.back(), 604);
  auto after = Open(db);
  ASSERT_TRUE(after);
  int64_t count = 0;
  std::string why;
  ASSERT_TRUE(after->GameCount(count, why)) << why;
  EXPECT_EQ(count, 604);
}

TEST(Database, ForeignAndDamagedFilesAreRefused) {
  TempDir dir;
  const fs::path pgn = dir.path() / "small.pgn";
  Write(pgn, kSmallPgn);
  const fs::path good = dir.path() / "good.db";
  Index(good, {pgn});
  const std::string bytes = Read(good);

  const fs::path other = dir.path() / "other.db";  // somebody else's SQLite file
  {
    // The connection lives in a block of its own, so that it is gone before the file is examined
    // below.
    Connection conn;
    ASSERT_EQ(sqlite3_open(other.c_str(), &conn.Db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(conn.Db, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  const fs::path text = dir.path() / "notes.db";
  Write(text, "these are my notes, not a database\n");
  const fs::path empty = dir.path() / "empty.db";
  Write(empty, "");
  const fs::path cut = dir.path() / "cut.db";
  // Half the file keeps its header intact while the pages that the header counts are missing. The
  // 60 bytes of the next file are even less than SQLite's header of 100 bytes.
  Write(cut, bytes.substr(0, bytes.size() / 2));
  const fs::path header_only = dir.path() / "header.db";
  Write(header_only, bytes.substr(0, 60));
  const fs::path scrambled = dir.path() / "scrambled.db";
  std::string mixed = bytes;
  // The first 4096 bytes, with the file header and the version number, stay as they were. The file
  // still looks like one of ours at its head, and the damage shows only further in.
  for (size_t i = 4096; i < mixed.size(); ++i) mixed[i] = static_cast<char>(i * 7 + 3);
  Write(scrambled, mixed);
  const fs::path version = dir.path() / "version.db";
  std::string later = bytes;
  // SQLite keeps user_version in bytes 60 to 63 of the header, the highest byte first, so byte 63
  // alone turns the number into 9.
  later[63] = 9;  // user_version 9
  Write(version, later);

  const struct {
    fs::path file;
    const char* why;
  } cases[] = {
      {dir.path() / "missing.db", "there is no database"},
      {other, "is not a reference database"},
      {text, "is not a reference database"},
      {empty, "is empty"},
      {cut, "is damaged"},
      {header_only, "is damaged"},
      {scrambled, "is damaged"},
      {version, "is of another version"},
  };
  for (const auto& c : cases) {
    std::string why;
    auto db = ReferenceDatabase::OpenReadOnly(c.file.string(), why);
    if (db) {
      // Some damage shows only when the pages are read.
      Explored found;
      int64_t count = 0;
      // The calls are joined by &&, so the first that fails ends the chain and why keeps its
      // message. All three are needed, since each may touch other pages.
      const bool read =
          db->GameCount(count, why) && db->Explore(At(""), found, why) && db->Explore(At("e4"), found, why);
      EXPECT_FALSE(read) << c.file;
    }
    EXPECT_NE(why.find(c.why), std::string::npos) << c.file << ": " << why;
    const std::string before = fs::exists(c.file) ? Read(c.file) : "";
    // Index refuses what is not ours and leaves it alone.
    if (c.file == other || c.file == text) {
      // A run on a file that is not ours must fail with the same words as the reader and must not
      // alter a byte. Damaged files and files of another version are not tried here.
      IndexSummary summary;
      EXPECT_FALSE(IndexFiles(c.file.string(), {pgn.string()}, {}, summary, why)) << c.file;
      EXPECT_NE(why.find("is not a reference database"), std::string::npos) << why;
      EXPECT_EQ(Read(c.file), before);
    }
  }
}

TEST(Database, ExplorerRowsScoreDecidedGamesAndShowTheTagsThereAre) {
  chess::Move e4;
  ASSERT_EQ(chess::FromSan(chess::Position::Start(), "e4", e4), "");
  const struct {
    uint32_t games, white, draws, black;
    const char* text;
  } moves[] = {
      {4, 1, 1, 0, "E2-E4  e4             4  50.0%  50.0%   0.0%  #####=====  2410  2455  2021"},
      {3, 0, 0, 0, "E2-E4  e4             3  no result known                  2410  2455  2021"},
      {2, 0, 0, 2, "E2-E4  e4             2   0.0%   0.0% 100.0%  ..........     -     -     -"},
  };
  // Percentages and bar are taken over decided games, not over all. In the first case 4 games have
  // 1 win and 1 draw: 2 decided, 50% each, and a bar of ten characters with five "#" and five "=".
  // Without a decided game the text says so in place of the numbers.
  for (const auto& c : moves) {
    MoveRow row{e4, c.games, c.white, c.draws, c.black};
    // Figures where a game had them, "-" where none had.
    if (c.white + c.draws > 0 || c.games == 3) {
      // The third case skips these lines, and the zeros it keeps are printed as "-".
      row.MeanElo = 2410;
      row.Performance = 2455;
      row.LastYear = 2021;
    }
    EXPECT_EQ(MoveRowText(chess::Position::Start(), row), c.text);
  }
  const auto game = [](const char* white, const char* black, const char* event, const char* date,
                       const char* eco) {
    GameRow g;
    g.White = white;
    g.Black = black;
    g.Event = event;
    g.Date = date;
    g.Eco = eco;
    g.Result = "*";
    g.Source = "/tmp/games.pgn";
    return g;
  };
  const struct {
    GameRow game;
    const char* text;
  } games[] = {
      {game("", "", "", "", ""), "*  games.pgn"},
      {game("?", "", "Blitz", "2020.??.??", "B20"), "*  2020.??.??  Blitz  B20  games.pgn"},
      {game("Alpha", "", "?", "????.??.??", "?"), "Alpha - ?  *  games.pgn"},
  };
  for (const auto& c : games) EXPECT_EQ(GameRowText(c.game, 0), c.text);
}

TEST(Database, PositionsFromText) {
  // The second field holds the whole FEN for a text that is read, and the beginning of the message
  // for one that is refused. Moves may be written with or without numbers, in SAN, as E2-E4 or as
  // g1f3, mixed in one text.
  const struct {
    const char* text;
    const char* fen_or_why;
  } cases[] = {
      {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"e4 e5 Nf3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
      {"1. e4 e5 2. Nf3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
      {"E2-E4 E7-E5 g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
      {"1.e4 1...e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"},
      {"e4 e4", "move 1... e4 is not a legal move here"},
      {"e4 E2-E4", "move 1... E2-E4 is not a legal move here"},
      {"Nf3 Qxx", "move 1... Qxx is not a move"},
      {"4k3/8/8/8/8/8/4P3/4K3 x - - 0 1", "bad FEN: "},
      {"8/8/8/8/8/8/8/8 w - - 0 1", "bad FEN: "},
  };
  for (const auto& c : cases) {
    chess::Position pos;
    const std::string why = PositionFromText(c.text, pos);
    if (why.empty()) {
      EXPECT_EQ(pos.ToFen(), c.fen_or_why) << c.text;
    } else {
      // For errors the beginning is enough, since what follows "bad FEN: " depends on the fault. A
      // text that should have been read but was refused fails here too, as no message begins with
      // a FEN.
      EXPECT_EQ(why.rfind(c.fen_or_why, 0), 0u) << c.text << ": " << why;
    }
  }
}

TEST(Database, MainLinesReadBackThroughTheirCodes) {
  chess::Position pos = chess::Position::Start();
  std::vector<chess::Move> line;
  // The line contains pawn captures and ends in a promotion to a knight, where the piece chosen
  // has to survive the coding as well as the squares.
  for (const char* san : {"e4", "d5", "exd5", "c6", "dxc6", "Qb6", "cxb7", "Bd7", "bxa8=N"}) {
    chess::Move m;
    ASSERT_EQ(chess::FromSan(pos, san, m), "") << san;
    line.push_back(m);
    pos = pos.Play(m);
  }
  std::string bytes;
  ASSERT_TRUE(EncodeLine(chess::Position::Start(), line, bytes));
  // In this form each move takes exactly one byte. The packed form tested further below needs
  // less.
  EXPECT_EQ(bytes.size(), line.size());
  std::vector<chess::Move> back;
  ASSERT_TRUE(DecodeLine(chess::Position::Start(), bytes, back));
  EXPECT_EQ(back, line);
  // Byte 0x60 is 96, and the start position has 20 legal moves, so it stands for none of them. The
  // line is refused instead of being cut short.
  EXPECT_FALSE(DecodeLine(chess::Position::Start(), std::string(1, '\x60'), back));
}

// Places packed in mixed radix: the fewest bytes the legal moves allow,
// nothing for a forced move, and a number left over does not read.
TEST(Database, MainLinesPackIntoTheBitsTheirMovesNeed) {
  const chess::Position start = chess::Position::Start();
  const chess::Position check = At("e4 f6 d4 g5");
  const struct {
    const chess::Position* from;
    std::vector<std::string> sans;
  } lines[] = {
      {&start, {"e4", "d5", "exd5", "c6", "dxc6", "Qb6", "cxb7", "Bd7", "bxa8=N"}},
      {&start, {"h3", "a6", "h4", "a5", "h5", "a4", "h6", "a3", "hxg7", "axb2", "gxh8=Q", "bxa1=Q"}},
      {&check, {"Qh5#"}},
      {&start, {}},
  };
  for (const auto& c : lines) {
    chess::Position pos = *c.from;
    std::string places, counts;
    double bits = 0;
    chess::MoveList legal;
    for (const std::string& san : c.sans) {
      chess::Move m;
      ASSERT_EQ(chess::FromSan(pos, san, m), "") << san;
      SortedMoves(pos, legal);
      // For each ply one string receives the place of the move played and the other the number of
      // legal moves it was chosen from. Both have one byte per ply, which suffices because no
      // chess position has more than 218 legal moves.
      places += static_cast<char>(PlaceOf(legal, m));
      counts += static_cast<char>(legal.count);
      // A choice among n moves carries log2(n) bits. The first move, one of 20, costs about 4.3
      // bits instead of the 8 of a whole byte.
      bits += std::log2(legal.count);
      pos = pos.Play(m);
    }
    const std::string packed = PackPlaces(places, counts);
    // The packed line is one number smaller than the product of all the counts, so it never needs
    // more bytes than the summed bits rounded up. A line of two moves from 20 choices each, for
    // instance, has 400 possible values and fits in 2 bytes.
    EXPECT_LE(packed.size(), static_cast<size_t>(std::ceil(bits / 8))) << c.sans.size();
    std::string back;
    // The counts are not stored. Unpacking replays the line from the start position and finds them
    // again, so it needs that position and the number of plies, and the sorting of the moves must
    // never change for files already written.
    EXPECT_TRUE(UnpackPlaces(*c.from, packed, static_cast<int>(c.sans.size()), back));
    EXPECT_EQ(back, places);
    // One ply fewer leaves a number over (unless the last place was the first).
    if (!c.sans.empty() && places.back() != 0) {
      EXPECT_FALSE(UnpackPlaces(*c.from, packed, static_cast<int>(c.sans.size()) - 1, back));
    }
  }
  // A forced move (the king's one way out of check) adds nothing.
  const chess::Position forced = At("e4 e5 Qh5 Nc6 Qxf7+");
  chess::MoveList legal;
  SortedMoves(forced, legal);
  // With a single legal move the place is 0 of 1, a choice worth 0 bits. That is why the packed
  // text is empty and why one ply can still be read out of it.
  ASSERT_EQ(legal.count, 1);
  EXPECT_EQ(PackPlaces(std::string(1, '\0'), std::string(1, '\1')), "");
  std::string back;
  EXPECT_TRUE(UnpackPlaces(forced, "", 1, back));
  EXPECT_EQ(back, std::string(1, '\0'));
}

// The block that holds the position's entries, and its row's key.
std::pair<int64_t, std::string> BlockOf(const fs::path& db, const chess::Position& pos) {
  Connection conn;
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &conn.Db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  // A block's row bears the first fingerprint in it, so the wanted position is in the row with the
  // greatest key not above its own. The lower bound keeps the search inside segment 1. If there is
  // no such row, the key is 0 and the block is empty.
  sqlite3_prepare_v2(
      conn.Db, "SELECT key, block FROM positions WHERE key <= ?1 AND key >= ?2 ORDER BY key DESC LIMIT 1", -1,
      &s, nullptr);
  sqlite3_bind_int64(s, 1, BlockRowKey(1, FingerprintOf(chess::ZobristKey(pos))));
  sqlite3_bind_int64(s, 2, BlockRowKey(1, 0));
  std::pair<int64_t, std::string> out;
  if (sqlite3_step(s) == SQLITE_ROW) {
    out.first = sqlite3_column_int64(s, 0);
    out.second.assign(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                      static_cast<size_t>(sqlite3_column_bytes(s, 1)));
  }
  sqlite3_finalize(s);
  return out;
}

// Runs one statement that returns no rows, since anything but SQLITE_DONE counts as a failure. The
// blob is bound to ?1 without being copied (SQLITE_STATIC); it is the caller's string and outlives
// the step. A failed ASSERT returns from this helper, not from the test that called it.
void Execute(const fs::path& db, const std::string& sql, const std::string& blob = "") {
  Connection conn;
  ASSERT_EQ(sqlite3_open(db.c_str(), &conn.Db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(conn.Db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  if (!blob.empty()) sqlite3_bind_blob(s, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sql;
  sqlite3_finalize(s);
}

TEST(Database, EveryBitFlippedInAPositionBlockSaysDamaged) {
  TempDir dir;
  const fs::path pgn = dir.path() / "small.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, kSmallPgn);
  Index(db, {pgn});
  const auto [key, block] = BlockOf(db, At(""));
  ASSERT_FALSE(block.empty());
  // The key stays the same throughout, so each update overwrites the block of the turn before.
  const std::string update = "UPDATE positions SET block = ?1 WHERE key = " + std::to_string(key);
  for (size_t bit = 0; bit < block.size() * 8; ++bit) {
    // Starts from the intact block each time, so exactly one bit is wrong. Bit 13, for example, is
    // bit 5 of byte 1.
    std::string flipped = block;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    Execute(db, update, flipped);
    // A new reader for each flipped bit, so that no answer comes from what an earlier one had
    // read.
    auto ref = Open(db);
    ASSERT_TRUE(ref);
    Explored found;
    std::vector<GameRow> games;
    std::string why;
    EXPECT_FALSE(ref->Explore(At(""), found, why)) << "bit " << bit;
    EXPECT_NE(why.find("is damaged"), std::string::npos) << "bit " << bit << ": " << why;
    // Without clearing, the message left by Explore would satisfy the next search for "is damaged"
    // even if Games had said nothing.
    why.clear();
    EXPECT_FALSE(ref->Games(At(""), 20, games, why)) << "bit " << bit;
    EXPECT_NE(why.find("is damaged"), std::string::npos) << "bit " << bit << ": " << why;
  }
  // And the index refuses to merge into a damaged table.
  IndexSummary summary;
  std::string why;
  Write(dir.path() / "more.pgn", "[White \"X\"]\n\n1. a3 *\n");
  // The loop left the block with its last bit flipped, so the table is still damaged when this run
  // starts. The restored block below brings the old answer back, which also shows that the refused
  // run changed nothing that the start position needs.
  EXPECT_FALSE(IndexFiles(db.string(), {(dir.path() / "more.pgn").string()}, {}, summary, why));
  EXPECT_NE(why.find("is damaged"), std::string::npos) << why;
  Execute(db, update, block);
  auto ref = Open(db);
  EXPECT_EQ(Summary(*ref, At("")), "e4 2 1/1/0, Nf3 1 0/0/1, total 3");
}

TEST(Database, AFileOfTheLayoutBeforeIsRefusedByName) {
  TempDir dir;
  const fs::path pgn = dir.path() / "small.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, kSmallPgn);
  Index(db, {pgn});
  // Only the number is changed; the tables are of the present layout. The refusal must therefore
  // come from the version alone, before anything else is read.
  Execute(db, "PRAGMA user_version = 3");
  const std::string expected = "the database " + db.string() +
                               " is of another version (3, this program reads 4): index its PGN files into a "
                               "new database";
  std::string why;
  EXPECT_FALSE(ReferenceDatabase::OpenReadOnly(db.string(), why));
  EXPECT_EQ(why, expected);
  IndexSummary summary;
  // The indexer refuses with the very text of the reader, so the user gets the same advice
  // whichever is tried first.
  EXPECT_FALSE(IndexFiles(db.string(), {pgn.string()}, {}, summary, why));
  EXPECT_EQ(why, expected);
}

TEST(Database, AReaderWhoMayNotWriteExploresIt) {
  TempDir dir;
  const fs::path folder = dir.path() / "shelf";
  fs::create_directory(folder);
  const fs::path pgn = dir.path() / "small.pgn";
  const fs::path db = folder / "ref.db";
  Write(pgn, kSmallPgn);
  Index(db, {pgn});
  Index(db, {pgn});
  // Neither the file nor its folder may be written, by anybody but root;
  // the reader below is not root.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  fs::permissions(db, fs::perms::owner_read | fs::perms::others_read);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Permission bits do not hold root back, so a child running as root first becomes an
    // unprivileged user. The group has to change before the user, because afterwards the process
    // no longer has the right to do it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    // Exit code 4 says that the folder or the file can still be written, in which case the rest
    // would prove nothing. Code 3 stands for a failed change of user, 1 for a failed read and 0
    // for success.
    if (access(folder.c_str(), W_OK) == 0 || access(db.c_str(), W_OK) == 0) _exit(4);
    std::string why;
    auto ref = ReferenceDatabase::OpenReadOnly(db.string(), why);
    Explored found;
    std::vector<GameRow> games;
    const bool read = ref && ref->Explore(At("e4"), found, why) && ref->Games(At("e4"), 20, games, why);
    if (!read) std::fprintf(stderr, "%s\n", why.c_str());
    _exit(read && found.Total == 2 && games.size() == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The rights are given back before the ASSERT below can leave the test, since the temporary
  // folder cannot be emptied while this one is read-only.
  fs::permissions(folder, fs::perms::owner_all);
  fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a reader without write permission could not explore the database";
  // The rollback journal (1, 1 at bytes 18 and 19), not WAL's -shm.
  const std::string bytes = Read(db);
  EXPECT_EQ(bytes[18], 1);
  EXPECT_EQ(bytes[19], 1);
  // Counts the entries of the folder. One means the database alone: no journal and no other helper
  // file was left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

int64_t Pragma(const fs::path& db, const char* name) {
  Connection conn;
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &conn.Db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(conn.Db, (std::string("PRAGMA ") + name).c_str(), -1, &s, nullptr);
  const int64_t value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return value;
}

TEST(Database, ARunThatAddsNothingWritesNothingAndNoRunLeavesFreedPages) {
  TempDir dir;
  const fs::path db = dir.path() / "ref.db";
  std::vector<fs::path> files;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    files.push_back(dir.path() / ("f" + std::to_string(seed) + ".pgn"));
    Write(files.back(), RandomGames(150, seed + 10, nullptr, 60));
  }
  for (const fs::path& file : files) {
    // The three files go into the same database one after another, so the later turns also meet
    // segments that get merged.
    Index(db, {file});
    // Every page in use: the blocks the merge replaced are not kept.
    EXPECT_EQ(Pragma(db, "freelist_count"), 0) << file;
    // The file is exactly as long as its pages, with nothing left hanging behind the last one.
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(db)), Pragma(db, "page_count") * Pragma(db, "page_size"));
    const std::string before = Read(db);
    const auto time = fs::last_write_time(db);
    const IndexSummary again = Index(db, {file});
    EXPECT_EQ(again.Added, 0u);
    EXPECT_EQ(again.Duplicates, 150u);
    EXPECT_EQ(Read(db), before) << file;
    // Equal bytes alone would also result from writing the same content again. The unchanged time
    // of last writing speaks for a run that did not write at all.
    EXPECT_EQ(fs::last_write_time(db), time);
  }
  // The three PGN files and the database, four entries in all. A temporary file or journal left by
  // one of the six runs would be a fifth.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

TEST(Database, GamesOverTheVariationLimitsAreIndexedByTheirMainLines) {
  std::string deep = "[White \"Deep\"]\n[Result \"1-0\"]\n\n1. e4 ";
  // 250 variations opened one inside the other and closed again before Black's reply. The reader
  // must come back to the main line after the last bracket in order to find 1... e5.
  for (int i = 0; i < 250; ++i) deep += "(1. d4 ";
  for (int i = 0; i < 250; ++i) deep += ") ";
  deep += "1... e5 1-0\n\n";
  std::string wide = "[White \"Wide\"]\n[Result \"0-1\"]\n\n1. e4 ";
  // 4100 variations side by side, each with a comment that holds an unpaired "(". If that bracket
  // counted as a level, the variations would never close and 1... c5 would be lost from the main
  // line.
  for (int i = 0; i < 4100; ++i) wide += "(1. d4 {a (note}) ";
  wide += "1... c5 0-1\n";
  TempDir dir;
  const fs::path pgn = dir.path() / "big.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, deep + wide);
  const IndexSummary s = Index(db, {pgn});
  EXPECT_EQ(s.Added, 2u);
  EXPECT_EQ(s.Refused, 0u) << (s.Refusals.empty() ? "" : s.Refusals[0]);
  auto ref = Open(db);
  ASSERT_TRUE(ref);
  EXPECT_EQ(Summary(*ref, At("")), "e4 2 1/0/1, total 2");
  EXPECT_EQ(Summary(*ref, At("e4")), "c5 1 0/0/1, e5 1 1/0/0, total 2");
  EXPECT_EQ(Summary(*ref, At("d4")), "total 0");
}

TEST(Database, AGameCountsOnceInAPositionAndWithOneResult) {
  // Back to the opening position and on with another move; a Result tag
  // that the movetext's end contradicts; a tag that says no more than "*"
  // beside a movetext that ends in a result.
  constexpr const char* kGames =
      "[White \"Back\"]\n[Result \"1-0\"]\n\n1. Nf3 Nf6 2. Ng1 Ng8 3. e4 1-0\n\n"
      "[White \"Told\"]\n[Result \"1-0\"]\n\n1. d4 0-1\n\n"
      "[White \"Open\"]\n[Result \"*\"]\n\n1. c4 1/2-1/2\n";
  TempDir dir;
  const fs::path pgn = dir.path() / "g.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, kGames);
  Index(db, {pgn});
  auto ref = Open(db);
  ASSERT_TRUE(ref);
  // The first game stands in the start position twice, before Nf3 and again before e4. It is
  // counted under Nf3 alone, so no row for e4 appears and the total is the number of games, 3.
  EXPECT_EQ(Summary(*ref, At("")), "Nf3 1 1/0/0, c4 1 0/1/0, d4 1 0/0/1, total 3");
  const struct {
    const char* moves;
    const char* result;
  } cases[] = {{"d4", "0-1"}, {"c4", "1/2-1/2"}, {"Nf3", "1-0"}};
  for (const auto& c : cases) {
    std::vector<GameRow> games;
    std::string why;
    ASSERT_TRUE(ref->Games(At(c.moves), 5, games, why)) << why;
    ASSERT_EQ(games.size(), 1u) << c.moves;
    EXPECT_EQ(games[0].Result, c.result) << c.moves;
    // The game rebuilt from the row carries the settled result too, not the one in the file's tag:
    // the game tagged "1-0" whose moves end in 0-1 comes back with "0-1".
    EXPECT_EQ(StoredGame(games[0]).Result, c.result) << c.moves;
  }
}

TEST(Database, EveryGameThroughAPositionIsListedForAnyLimit) {
  TempDir dir;
  std::map<std::pair<uint64_t, uint8_t>, std::array<int, 4>> tally;
  const fs::path pgn = dir.path() / "r.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, RandomGames(120, 7, &tally, 60));
  Index(db, {pgn});
  auto ref = Open(db);
  ASSERT_TRUE(ref);
  for (const char* moves : {"", "e4 e5 Nf3 Nc6", "d4 Nf6 c4 e6", "d4"}) {
    Explored found;
    std::string why;
    ASSERT_TRUE(ref->Explore(At(moves), found, why)) << why;
    // Demands more games than kLightGames, so that the positions tried here are those with many
    // games; the smaller limits then cut the list and 1000 does not.
    ASSERT_GT(found.Total, kLightGames) << moves;
    for (const size_t limit : {size_t{5}, size_t{13}, size_t{30}, size_t{1000}}) {
      std::vector<GameRow> games;
      ASSERT_TRUE(ref->Games(At(moves), limit, games, why)) << why;
      EXPECT_EQ(games.size(), std::min<size_t>(limit, found.Total)) << moves << " " << limit;
      // Strictly rising ids mean that the list is in the order of indexing and that no game
      // appears twice.
      for (size_t i = 1; i < games.size(); ++i) EXPECT_LT(games[i - 1].Id, games[i].Id);
    }
    // The first games are the lowest ids of all that went through.
    std::vector<GameRow> all, first;
    ASSERT_TRUE(ref->Games(At(moves), 1000, all, why));
    ASSERT_TRUE(ref->Games(At(moves), 20, first, why));
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].Id, all[i].Id);
  }
}

// The game of the row read back from its file, or "" and why not.
std::string FromFile(const GameRow& row, std::string& why) {
  pgn::PgnGame game;
  // The two tags together name a game of these tests: "A 1" and "A 2" have the same players and
  // differ in the round. On failure the text is empty and why tells the reason, so a caller can
  // check both.
  return ReadSourceGame(row, game, why) ? game.Tag("White") + " " + game.Tag("Round") : "";
}

// Looks among the games that passed through the start position, so a game set up from another
// position is not found. If several have the name, the first indexed is returned; if none has it,
// the test fails and an empty row comes back.
GameRow RowOf(ReferenceDatabase& db, const std::string& white) {
  std::vector<GameRow> games;
  std::string why;
  EXPECT_TRUE(db.Games(At(""), 100, games, why)) << why;
  for (const GameRow& g : games) {
    if (g.White == white) return g;
  }
  ADD_FAILURE() << white;
  return {};
}

TEST(Database, AGameReadBackFromItsFileIsTheGameIndexed) {
  // The same players twice: only the digest tells their games apart.
  const std::string first = "[White \"A\"]\n[Black \"B\"]\n[Round \"1\"]\n\n1. e4 e5 *\n\n";
  const std::string second = "[White \"A\"]\n[Black \"B\"]\n[Round \"2\"]\n\n1. d4 d5 *\n\n";
  const std::string third = "[White \"C\"]\n[Black \"D\"]\n[Round \"3\"]\n\n1. c4 c5 *\n\n";
  const std::string added = "[White \"E\"]\n[Black \"F\"]\n[Round \"4\"]\n\n1. Nf3 Nf6 2. g3 *\n\n";
  TempDir dir;
  const fs::path pgn = dir.path() / "g.pgn";
  const fs::path db = dir.path() / "ref.db";
  Write(pgn, first + second + third);
  Index(db, {pgn});
  std::string why;
  {
    auto ref = Open(db);
    const GameRow one = RowOf(*ref, "A");
    EXPECT_EQ(FromFile(one, why), "A 1") << why;
    // A place that holds another game of the same players is not its place.
    GameRow moved = one;
    // This offset is where the second game begins, a readable game with the same White and Black.
    // It must still be refused, so comparing names at the place is not enough.
    moved.Offset = static_cast<int64_t>(first.size());
    EXPECT_EQ(FromFile(moved, why), "");
    EXPECT_EQ(why, "it is no longer in its file");
  }
  // Edited: a game in front, the third taken out, and indexed again.
  Write(pgn, added + first + second);
  // Only the new game of E against F is added. The two games still in the file are duplicates, yet
  // the searches below find them behind the inserted game, so a duplicate brings its stored place
  // up to date.
  EXPECT_EQ(Index(db, {pgn}).Added, 1u);
  {
    auto ref = Open(db);
    std::vector<GameRow> games;
    ASSERT_TRUE(ref->Games(At("d4"), 5, games, why));
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(FromFile(games[0], why), "A 2") << why;
    EXPECT_EQ(FromFile(RowOf(*ref, "E"), why), "E 4") << why;
    // The third game keeps its row although it is gone from the file. Its facts and moves remain
    // in the database; only reading it from the source fails.
    EXPECT_EQ(FromFile(RowOf(*ref, "C"), why), "");
    EXPECT_EQ(why, "it is no longer in its file");
  }
  // The third found again in another file takes that file for its place.
  const fs::path other = dir.path() / "other.pgn";
  Write(other, third);
  EXPECT_EQ(Index(db, {other}).Duplicates, 1u);
  {
    auto ref = Open(db);
    EXPECT_EQ(FromFile(RowOf(*ref, "C"), why), "C 3") << why;
  }
  // Changed since, or moved away: the stored main line, and the word why.
  std::ofstream(pgn, std::ios::app) << "\n";
  // The other file is moved after being indexed, while the first has merely gained a line end.
  // That shifts no game, but the file no longer counts as the one indexed, so its offsets are not
  // relied on.
  fs::rename(other, dir.path() / "elsewhere.pgn");
  auto ref = Open(db);
  EXPECT_EQ(FromFile(RowOf(*ref, "A"), why), "");
  EXPECT_EQ(why, "its file has changed since it was indexed");
  EXPECT_EQ(FromFile(RowOf(*ref, "C"), why), "");
  // weakly_canonical also works for a path that no longer exists, and gives the full form in which
  // the source's name was stored.
  EXPECT_EQ(why, "its file " + fs::weakly_canonical(other).string() + " is gone (moved or deleted)");
}

// The first row of a query as text, its columns joined by "|" (NULL as "-").
std::string QueryRow(const fs::path& db, const std::string& sql) {
  Connection conn;
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &conn.Db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(conn.Db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  std::string text;
  if (sqlite3_step(s) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      // SQLite gives a null pointer for NULL, shown as "-". An empty text in a column thus remains
      // distinct from a missing value.
      const unsigned char* v = sqlite3_column_text(s, i);
      text += (i == 0 ? "" : "|") + (v == nullptr ? std::string("-") : reinterpret_cast<const char*>(v));
    }
  }
  sqlite3_finalize(s);
  return text;
}

// Each tag comes back as the file wrote it, though the row keeps as text
// only what its number does not give back, and each name once.
TEST(Database, TagsComeBackAsTheFileWroteThemFromTheirNumbers) {
  const struct {
    const char* tags;
    const char* moves;
    std::array<const char*, 10> expected;  // the ten kept tags, in the games table's order
  } games[] = {
      {"[Event \"Open\"]\n[Site \"Here\"]\n[Date \"2015.03.??\"]\n[Round \"7\"]\n[White \"A\"]\n"
       "[Black \"B\"]\n[Result \"1-0\"]\n[WhiteElo \"2410\"]\n[BlackElo \"2380\"]\n[ECO \"C20\"]\n",
       "1. e4 e5 1-0",
       {"Open", "Here", "2015.03.??", "7", "A", "B", "1-0", "2410", "2380", "C20"}},
      {"[Event \"Open\"]\n[Site \"Here\"]\n[Date \"2015\"]\n[Round \"07\"]\n[White \"B\"]\n"
       "[Black \"A\"]\n[Result \"0-1\"]\n[WhiteElo \"0123\"]\n[BlackElo \"?\"]\n[ECO \"c20\"]\n",
       "1. e4 e5 2. Nf3 0-1",
       {"Open", "Here", "2015", "07", "B", "A", "0-1", "0123", "?", "c20"}},
      {"[White \"C\"]\n", "1. d4 d5 *", {"", "", "", "", "C", "", "*", "", "", ""}},
      {"[Event \"Club\"]\n[Date \"????.??.??\"]\n[Round \"1.2\"]\n[White \"A\"]\n[Black \"C\"]\n"
       "[Result \"1/2-1/2\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n",
       "1. e4 Kd7 1/2-1/2",
       {"Club", "", "????.??.??", "1.2", "A", "C", "1/2-1/2", "", "", ""}},
  };
  TempDir dir;
  const fs::path pgn = dir.path() / "tags.pgn";
  const fs::path db = dir.path() / "ref.db";
  std::string text;
  // The empty line between tags and moves is added here. The order of the cases is the order of
  // indexing, so game i has id i + 1, which the lists of ids further down count on.
  for (const auto& g : games) text += std::string(g.tags) + "\n" + g.moves + "\n\n";
  Write(pgn, text);
  EXPECT_EQ(Index(db, {pgn}).Added, 4u);
  {
    auto ref = Open(db);
    std::vector<GameRow> rows;
    std::string why;
    // A null position means all games, the empty filter lets each of them pass, and the null
    // before why says that no total count is wanted.
    ASSERT_TRUE(ref->FindGames(nullptr, GameFilter{}, GameOrder::Indexed, false, 10, rows, nullptr, why))
        << why;
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i) {
      const GameRow& r = rows[i];
      const std::array<std::string, 10> got = {r.Event, r.Site,   r.Date,     r.Round,    r.White,
                                               r.Black, r.Result, r.WhiteElo, r.BlackElo, r.Eco};
      // The expected values follow the same order as the fields gathered in got and as kKeptTags,
      // so the three must change together. The third case has no Result tag and gets "*" from the
      // end of its moves.
      for (size_t t = 0; t < got.size(); ++t) EXPECT_EQ(got[t], games[i].expected[t]) << i << " " << t;
      // The digest of what the row gives back is the file's game's.
      pgn::PgnGame game;
      // Reading the source compares digests, so it succeeds only if the tags rebuilt from numbers
      // are exactly those of the file. "07" turned into "7" would already break it.
      EXPECT_TRUE(ReadSourceGame(r, game, why)) << i << ": " << why;
      const pgn::PgnGame stored = StoredGame(r);
      for (size_t t = 0; t < got.size(); ++t) EXPECT_EQ(stored.Tag(kKeptTags[t]), got[t]) << i << " " << t;
    }
  }
  // Text only where the number differs: "2015" and the missing Date, the
  // odd Elos and ECO, the missing ECO of a classified game; "07" and "1.2"
  // as text, 7 as a number.
  EXPECT_EQ(QueryRow(db, "SELECT count(date), count(white_elo), count(black_elo), count(eco) FROM games"),
            "2|1|1|2");
  EXPECT_EQ(
      QueryRow(db, "SELECT group_concat(typeof(round), ' ') FROM (SELECT round FROM games ORDER BY id)"),
      "integer text null text");
  // Two events (Open and Club), one site, the players A, B and C, and a digest for each of the
  // four games. Names used several times are stored once, and a missing name takes no row.
  EXPECT_EQ(QueryRow(db,
                     "SELECT (SELECT count(*) FROM events), (SELECT count(*) FROM sites), (SELECT count(*) "
                     "FROM players), (SELECT count(*) FROM digests)"),
            "2|1|3|4");
  // A first run makes the filters' indexes at its end; a second adds to
  // them, and to the players' lists of games.
  const std::string indexes =
      "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema WHERE type = 'index' AND name "
      "LIKE 'games_%' ORDER BY name)";
  EXPECT_EQ(QueryRow(db, indexes), "games_day games_elo");
  Write(dir.path() / "more.pgn", "[White \"D\"]\n[Black \"A\"]\n[Date \"2001.01.01\"]\n\n1. c4 *\n");
  EXPECT_EQ(Index(db, {dir.path() / "more.pgn"}).Added, 1u);
  EXPECT_EQ(QueryRow(db, indexes), "games_day games_elo");
  // INDEXED BY makes SQLite fail the statement if that index cannot be used. The answer 1
  // therefore shows both that games_day is there and that the game added by the second run is in
  // it.
  EXPECT_EQ(QueryRow(db, "SELECT count(*) FROM games INDEXED BY games_day WHERE day = 20010101"), "1");
  auto ref = Open(db);
  // Player A has White in games 1 and 4 and Black in games 2 and 5, the last of which came with
  // the second run. With 0 for the side, both lists are joined in the order of the ids.
  const struct {
    char as;
    std::vector<int64_t> ids;
  } lists[] = {{0, {1, 2, 4, 5}}, {'w', {1, 4}}, {'b', {2, 5}}};
  for (const auto& c : lists) {
    GameFilter filter;
    // Written in lower case while the file has "A", since names are compared in their folded form.
    filter.Player = "a";
    filter.As = c.as;
    std::vector<GameRow> rows;
    std::string why;
    ASSERT_TRUE(ref->FindGames(nullptr, filter, GameOrder::Indexed, false, 10, rows, nullptr, why)) << why;
    std::vector<int64_t> ids;
    for (const GameRow& r : rows) ids.push_back(r.Id);
    EXPECT_EQ(ids, c.ids) << c.as;
  }
  // A list cut inside a number is damage, not a shorter list.
  Execute(db, "UPDATE players SET games = CAST(x'0280' AS BLOB) WHERE name = 'A'");
  GameFilter filter;
  filter.Player = "a";
  std::vector<GameRow> rows;
  std::string why;
  EXPECT_FALSE(ref->FindGames(nullptr, filter, GameOrder::Indexed, false, 10, rows, nullptr, why));
  EXPECT_NE(why.find("is damaged"), std::string::npos) << why;
}

}  // namespace
}  // namespace gambitry::database

namespace gambitry::database {
namespace {

// A small corpus for the filters: players from a pool (accents and case
// varying), ratings, dates and ECO tags present or not, a few openings.
struct CorpusGame {
  std::string White, Black, Result, Date, Eco, Event;
  // A rating of 0 and an empty Eco mean that the game has no such tag.
  int WhiteElo = 0, BlackElo = 0;
  std::vector<std::string> Moves;
};

std::vector<CorpusGame> Corpus() {
  const char* players[] = {"Müller, Jörg", "MULLER, Hans", "Łukasz Nowak",
                           "Smith, John",  "smith, anna",  "Doe"};
  // The first two lines reach the same position in different orders. The filters' tally recognises
  // a line by its number of moves, 10 for the Sicilian and 5 for the one with Bb5, so a further
  // line of either length would upset the ECO cases.
  const std::vector<std::vector<std::string>> lines = {
      {"e4", "c5", "Nf3", "d6", "d4", "cxd4", "Nxd4", "Nf6", "Nc3", "a6"},
      {"Nf3", "d6", "e4", "c5", "d4", "cxd4", "Nxd4", "Nf6", "Nc3", "a6"},
      {"e4", "e5", "Nf3", "Nc6", "Bb5"},
      {"d4", "d5", "c4", "e6"},
      {"e4", "e5"},
  };
  const char* results[] = {"1-0", "0-1", "1/2-1/2", "*"};
  std::mt19937 random(7);
  std::vector<CorpusGame> games;
  for (int i = 0; i < 80; ++i) {
    CorpusGame g;
    g.White = players[random() % 6];
    // Drawn again until it differs from White, so nobody plays himself. Each new draw uses up a
    // random number and thereby shifts all that follow.
    do g.Black = players[random() % 6];
    while (g.Black == g.White);
    g.Result = results[random() % 4];
    const int year = 2005 + static_cast<int>(random() % 15);
    // One date in five is unknown; the others have a year from 2005 to 2019, half of them with
    // month and day. Games known by year alone must pass the year filters as well.
    g.Date = random() % 5 == 0 ? "????.??.??" : std::to_string(year) + (random() % 2 ? ".05.17" : ".??.??");
    g.WhiteElo = random() % 4 == 0 ? 0 : 2000 + static_cast<int>(random() % 600);
    g.BlackElo = random() % 4 == 0 ? 0 : 2000 + static_cast<int>(random() % 600);
    g.Eco = random() % 3 == 0 ? "A45" : "";
    g.Event = random() % 2 ? "Open Zürich" : "Club";
    // Each game its own by its round: none is a duplicate.
    g.Moves = lines[random() % lines.size()];
    // A line of a few games: the position keeps all their ids.
    if (i % 16 == 0) g.Moves = {"c4", "e5", "Nc3"};
    // The c4 line replaces the drawn one for i = 0, 16, 32, 48 and 64, which makes five games. The
    // random draw was made all the same, so the sequence stays in step.
    games.push_back(g);
  }
  return games;
}

std::string CorpusPgn(const std::vector<CorpusGame>& games) {
  std::string pgn;
  for (size_t i = 0; i < games.size(); ++i) {
    const CorpusGame& g = games[i];
    pgn += "[Event \"" + g.Event + "\"]\n[Round \"" + std::to_string(i) + "\"]\n[Date \"" + g.Date +
           "\"]\n[White \"" + g.White + "\"]\n[Black \"" + g.Black + "\"]\n[Result \"" + g.Result + "\"]\n";
    // Unrated players get no tag at all, not a "0", so the database meets the missing tag as it
    // occurs in real files. The same goes for ECO.
    if (g.WhiteElo > 0) pgn += "[WhiteElo \"" + std::to_string(g.WhiteElo) + "\"]\n";
    if (g.BlackElo > 0) pgn += "[BlackElo \"" + std::to_string(g.BlackElo) + "\"]\n";
    if (!g.Eco.empty()) pgn += "[ECO \"" + g.Eco + "\"]\n";
    pgn += "\n";
    for (const std::string& m : g.Moves) pgn += m + " ";
    pgn += g.Result + "\n\n";
  }
  return pgn;
}

// The filters by hand, on the corpus's own fields.
bool Contains(const std::string& name, const std::string& part) {
  // A plain comparison of bytes, with case and accents counting. The conditions below therefore
  // name each spelling, such as "Müller" and "MULLER", and do not lean on the folding they are
  // meant to check.
  return name.find(part) != std::string::npos;
}

struct TallyCase {
  // The filter as a user would type it, next to the same condition worked out on the corpus's own
  // fields. The two must let the same games pass.
  const char* words;
  std::function<bool(const CorpusGame&)> passes;
};

int YearOf(const CorpusGame& g) {
  // An unknown date gives 0, which lies outside the year ranges of the cases and is also what
  // LastYear shows when no year is known.
  return g.Date[0] == '?' ? 0 : std::stoi(g.Date.substr(0, 4));
}

// The position after the game's first plies as a FEN without clocks:
// another way to the same position than the keys.
std::string Placement(const chess::Position& pos) {
  const std::string fen = pos.ToFen();
  // Cuts off the last two fields, the clocks, by looking for the second blank from the end. The en
  // passant square stays in, so two orders that end in different double steps would count as
  // different here though their keys may agree. The transposition used below ends in a6, a single
  // step.
  return fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1));
}

TEST(Database, FiltersCountAsAnIndependentTally) {
  TempDir dir;
  const std::vector<CorpusGame> games = Corpus();
  Write(dir.path() / "corpus.pgn", CorpusPgn(games));
  Index(dir.path() / "ref.db", {dir.path() / "corpus.pgn"});
  auto db = Open(dir.path() / "ref.db");
  const auto muller = [](const std::string& n) { return Contains(n, "Müller") || Contains(n, "MULLER"); };
  const auto smith = [](const std::string& n) { return Contains(n, "Smith") || Contains(n, "smith"); };
  const auto mean = [](const CorpusGame& g) {
    // A mean exists only if both players are rated; -1 stands for none and fails the lower bounds.
    // "elo -2300" has no lower bound, so its condition asks for at least 0 explicitly, or unrated
    // games would pass.
    return g.WhiteElo > 0 && g.BlackElo > 0 ? (g.WhiteElo + g.BlackElo) / 2.0 : -1.0;
  };
  const TallyCase cases[] = {
      {"", [](const CorpusGame&) { return true; }},
      {"player muller", [&](const CorpusGame& g) { return muller(g.White) || muller(g.Black); }},
      {"player lukasz as white", [](const CorpusGame& g) { return Contains(g.White, "Łukasz"); }},
      {"player SMITH as black", [&](const CorpusGame& g) { return smith(g.Black); }},
      {"white smith black muller", [&](const CorpusGame& g) { return smith(g.White) && muller(g.Black); }},
      {"elo 2200-", [&](const CorpusGame& g) { return mean(g) >= 2200; }},
      {"elo -2300", [&](const CorpusGame& g) { return mean(g) >= 0 && mean(g) <= 2300; }},
      {"elo 2100-2400 year 2010-2015",
       [&](const CorpusGame& g) {
         return mean(g) >= 2100 && mean(g) <= 2400 && YearOf(g) >= 2010 && YearOf(g) <= 2015;
       }},
      {"year 2012", [](const CorpusGame& g) { return YearOf(g) == 2012; }},
      {"result 1/2-1/2", [](const CorpusGame& g) { return g.Result == "1/2-1/2"; }},
      {"result * player doe",
       [](const CorpusGame& g) { return g.Result == "*" && (g.White == "Doe" || g.Black == "Doe"); }},
      {"event zurich", [](const CorpusGame& g) { return g.Event == "Open Zürich"; }},
      // The ECO tag where there is one, else the classification.
      {"eco A45", [](const CorpusGame& g) { return g.Eco == "A45"; }},
      {"eco B90-B99", [](const CorpusGame& g) { return g.Eco.empty() && g.Moves.size() == 10; }},
      {"eco C60-C69 elo 2300-",
       [&](const CorpusGame& g) { return g.Eco.empty() && g.Moves.size() == 5 && mean(g) >= 2300; }},
  };
  const struct {
    const char* moves;
    size_t plies;  // of the position in the corpus's lines
  } positions[] = {{"", 0}, {"e4", 1}, {"Nf3 d6 e4 c5 d4 cxd4 Nxd4 Nf6 Nc3 a6", 10}, {"e4 e5", 2}, {"c4", 1}};
  // For each filter the list over all games is checked first, then the move table and the list of
  // each position. The database answers are compared with counts made from the corpus without
  // using it.
  for (const TallyCase& c : cases) {
    GameFilter filter;
    ASSERT_EQ(ParseFilterWords(c.words, filter), "") << c.words;
    uint64_t count = 0;
    std::vector<GameRow> rows;
    std::string why;
    // The limit of 5 applies to the rows alone. The count tells how many games pass altogether and
    // is what the tally is compared with.
    ASSERT_TRUE(db->FindGames(nullptr, filter, GameOrder::Elo, false, 5, rows, &count, why)) << why;
    EXPECT_EQ(count, static_cast<uint64_t>(std::count_if(games.begin(), games.end(), c.passes))) << c.words;
    // Highest mean first, the unrated last.
    for (size_t i = 1; i < rows.size(); ++i) {
      const auto sum = [](const GameRow& r) {
        // The sum orders like the mean and avoids halves. A game with just one rating counts as 0
        // and so belongs to the end, as one without any does.
        return r.WhiteRating > 0 && r.BlackRating > 0 ? r.WhiteRating + r.BlackRating : 0;
      };
      EXPECT_GE(sum(rows[i - 1]), sum(rows[i])) << c.words;
    }
    for (const auto& p : positions) {
      const chess::Position pos = At(p.moves);
      // The tally: each passing game's move after the position, by SAN.
      std::map<std::string, std::array<int, 5>> tally;  // games, decided, rated movers, sum, last year
      uint64_t through = 0;
      for (const CorpusGame& g : games) {
        if (!c.passes(g)) continue;
        chess::Position at = chess::Position::Start();
        bool reached = false;
        size_t ply = 0;
        // Plays the game on until the position first arises and leaves ply at that point, so
        // Moves[ply] is the move played from it. The turn with ply equal to the number of moves
        // still compares the final position, then stops before there is a move to read.
        for (; ply <= g.Moves.size(); ++ply) {
          if (Placement(at) == Placement(pos)) {
            reached = true;
            break;
          }
          if (ply == g.Moves.size()) break;
          chess::Move m;
          ASSERT_EQ(chess::FromSan(at, g.Moves[ply], m), "");
          at = at.Play(m);
        }
        if (!reached) continue;
        ++through;
        // A game that ends in the position belongs to the total but played no move there, so it
        // gets no row.
        if (ply == g.Moves.size()) continue;
        auto& t = tally[g.Moves[ply]];
        ++t[0];
        t[1] += g.Result != "*" ? 1 : 0;
        // The rating is that of the player who is to move in the position, not White's throughout:
        // after "e4" it is Black's.
        const int mover = pos.SideToMove() == chess::kWhite ? g.WhiteElo : g.BlackElo;
        if (mover > 0) {
          ++t[2];
          t[3] += mover;
        }
        t[4] = std::max(t[4], YearOf(g));
      }
      Explored found;
      std::string why_explore;
      ASSERT_TRUE(db->ExploreFiltered(pos, filter, found, why_explore)) << why_explore;
      EXPECT_EQ(found.Total, through) << c.words << " / " << p.moves;
      ASSERT_EQ(found.Moves.size(), tally.size()) << c.words << " / " << p.moves;
      for (const MoveRow& r : found.Moves) {
        // An unknown move would be created here with zeros and then fail on the number of games.
        // Together with the equal sizes checked before, this makes the two tables the same.
        const auto& t = tally[chess::ToSan(pos, r.Move)];
        EXPECT_EQ(r.Games, static_cast<uint32_t>(t[0])) << c.words << " / " << p.moves;
        EXPECT_EQ(r.Decided(), static_cast<uint32_t>(t[1]));
        // Rounded to the nearest whole number over the rated movers only, with 0 for none. Two
        // movers of 2400 and 2301 have a mean of 2350.5 and give 2351.
        EXPECT_EQ(r.MeanElo, t[2] == 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(t[3]) / t[2])));
        EXPECT_EQ(r.LastYear, t[4]);
      }
      uint64_t listed = 0;
      ASSERT_TRUE(db->FindGames(&pos, filter, GameOrder::Date, false, 3, rows, &listed, why)) << why;
      EXPECT_EQ(listed, through) << c.words << " / " << p.moves;
      // The newest come first, and Day grows with the date: 2001.01.01 is 20010101.
      for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].Day, rows[i].Day);
    }
  }
}

// The figures a position keeps for many games are summed across runs and
// sorted runs as in one run: also where the games of a later run take an
// entry past the ids it keeps (its figures then come from its games' rows).
TEST(Database, FiguresOfSeveralRunsAreThoseOfOne) {
  TempDir dir;
  const std::vector<CorpusGame> games = Corpus();
  // Splits the corpus into 8 and 72 games. Both databases are built from these same two files, so
  // the Round tags, which start again from 0 in each, are equal on both sides.
  Write(dir.path() / "few.pgn", CorpusPgn({games.begin(), games.begin() + 8}));
  Write(dir.path() / "rest.pgn", CorpusPgn({games.begin() + 8, games.end()}));
  Index(dir.path() / "one.db", {dir.path() / "few.pgn", dir.path() / "rest.pgn"});
  Index(dir.path() / "two.db", {dir.path() / "few.pgn"});
  IndexOptions runs;
  runs.RunEntries = 50;
  // Two things differ from the other database: the second file is added to stored figures, and its
  // entries pass through sorted runs of 50.
  Index(dir.path() / "two.db", {dir.path() / "rest.pgn"}, runs);
  auto one = Open(dir.path() / "one.db");
  auto two = Open(dir.path() / "two.db");
  const auto rows = [](ReferenceDatabase& db, const chess::Position& pos) {
    Explored found;
    std::string why;
    EXPECT_TRUE(db.Explore(pos, found, why)) << why;
    std::string text;
    for (const MoveRow& r : found.Moves) {
      text += chess::ToSan(pos, r.Move) + " " + std::to_string(r.Games) + " " + std::to_string(r.MeanElo) +
              " " + std::to_string(r.Performance) + " " + std::to_string(r.LastYear) + ", ";
    }
    return text;
  };
  for (const char* moves : {"", "e4", "e4 e5", "d4 d5", "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3"}) {
    const std::string expected = rows(*one, At(moves));
    // An empty text would mean that the position has no games, and two empty answers would then
    // agree without showing anything.
    EXPECT_NE(expected, "") << moves;
    EXPECT_EQ(rows(*two, At(moves)), expected) << moves;
  }
}

TEST(Database, PerformanceIsTheOpponentsMeanAndTheScoresDifference) {
  TempDir dir;
  // White, rated 2500, scores 1.5 of 2 with 1. e4 against 2300 and 2400:
  // 75% is +193 over their mean 2350; a game without Black's rating is
  // left out of the performance, not counted as 0.
  Write(dir.path() / "p.pgn",
        "[White \"A\"]\n[Black \"B\"]\n[WhiteElo \"2500\"]\n[BlackElo \"2300\"]\n[Result \"1-0\"]\n\n1. e4 "
        "1-0\n\n"
        "[White \"A\"]\n[Black \"C\"]\n[WhiteElo \"2500\"]\n[BlackElo \"2400\"]\n[Result \"1/2-1/2\"]\n\n1. "
        "e4 e5 1/2-1/2\n\n"
        "[White \"A\"]\n[Black \"D\"]\n[WhiteElo \"2500\"]\n[Result \"0-1\"]\n\n1. e4 c5 0-1\n\n");
  Index(dir.path() / "ref.db", {dir.path() / "p.pgn"});
  auto db = Open(dir.path() / "ref.db");
  Explored found;
  std::string why;
  // An empty filter leaves all three games in, so the figures must come out as the position's own.
  ASSERT_TRUE(db->ExploreFiltered(chess::Position::Start(), {}, found, why)) << why;
  ASSERT_EQ(found.Moves.size(), 1u);
  // All three games count for the movers' mean, also the one without Black's rating, since A is
  // rated in each.
  EXPECT_EQ(found.Moves[0].MeanElo, 2500);
  EXPECT_EQ(found.Moves[0].Performance, 2350 + 193);
  // None of the games has a Date tag, so no year is known.
  EXPECT_EQ(found.Moves[0].LastYear, 0);
}

TEST(Database, OpeningNamesFindTranspositionsAndClassifyGamesWithoutEco) {
  // The Najdorf by another order of moves.
  std::vector<chess::Position> way;
  chess::Position pos;
  // The third argument collects the positions passed on the way. The name is looked up along them,
  // because the final position need not have one of its own.
  ASSERT_EQ(PositionFromText("Nf3 d6 e4 c5 d4 cxd4 Nxd4 Nf6 Nc3 a6", pos, &way), "");
  EXPECT_EQ(OpeningText(OpeningOnTheWay(way)), "B90 Sicilian, Najdorf");
  // A position past the table's lines has the name of the last named one on the way.
  ASSERT_EQ(PositionFromText("e4 e5 Qh5 Ke7 Qxe5#", pos, &way), "");
  EXPECT_EQ(OpeningText(OpeningOnTheWay(way)), "C20 KP, Patzer opening");
  // The start position has no name, so callers must expect a null pointer. An ECO code outside A
  // to E likewise gives -1 and not a number.
  EXPECT_EQ(OpeningOf(chess::ZobristKey(chess::Position::Start())), nullptr);
  EXPECT_EQ(EcoText(EcoCode("E99")), "E99");
  EXPECT_EQ(EcoCode("F00"), -1);

  TempDir dir;
  Write(dir.path() / "c.pgn",
        "[White \"X\"]\n[Black \"Y\"]\n[Result \"*\"]\n\n1. Nf3 d6 2. e4 c5 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 "
        "6. h3 *\n\n"
        "[White \"Z\"]\n[Black \"Y\"]\n[ECO \"B99\"]\n[WhiteElo \"2400\"]\n[Result \"*\"]\n\n1. e4 c5 2. Nf3 "
        "d6 3. d4 cxd4 "
        "4. Nxd4 Nf6 5. Nc3 a6 *\n\n");
  Index(dir.path() / "ref.db", {dir.path() / "c.pgn"});
  auto db = Open(dir.path() / "ref.db");
  std::vector<GameRow> rows;
  std::string why;
  ASSERT_TRUE(db->FindGames(nullptr, {}, GameOrder::Indexed, false, 5, rows, nullptr, why)) << why;
  ASSERT_EQ(rows.size(), 2u);
  // Without an ECO tag: the classification's code and name; with one, the
  // tag stays, and the name of another code is not shown beside it.
  EXPECT_EQ(rows[0].Eco, "");
  EXPECT_EQ(EcoText(rows[0].EcoCode), "B90");
  // The sixth move h3 leads one step further than the Najdorf position itself, and the deeper name
  // wins.
  EXPECT_EQ(GameRowText(rows[0], 0), "X - Y  *  B90 Sicilian, Najdorf, Adams attack  c.pgn");
  EXPECT_EQ(rows[1].Eco, "B99");
  EXPECT_EQ(GameRowText(rows[1], 0), "Z (2400) - Y  *  B99  c.pgn");
}

TEST(Database, NamesCompareWithoutCaseAndAccents) {
  EXPECT_EQ(Folded("Müller, Jörg"), "muller, jorg");
  // Some letters become two, so the folded text can have more letters than the original: "Straße"
  // turns into "strasse" and "Æsir" into "aesir".
  EXPECT_EQ(Folded("ŁUKASZ Ñoño Straße Æsir"), "lukasz nono strasse aesir");
  EXPECT_EQ(Folded("Иванов"), "Иванов");  // beyond the Latin letters, as it is
}

TEST(Database, BadFiltersAreNamed) {
  const struct {
    const char* words;
    const char* why;
  } cases[] = {
      {"elo 2400-2200", "elo needs MIN-MAX, ratings from 0 to 4000, MIN not above MAX (not \"2400-2200\")"},
      {"year abc", "year needs FROM-TO, years, FROM not after TO (not \"abc\")"},
      {"colour white", "unknown filter word \"colour\""},
      {"as white", "as needs a player"},
      {"eco Z12", "eco needs a code A00..E99 or a range A00-B99 (not \"Z12\")"},
      {"player", "player needs a text"},
  };
  for (const auto& c : cases) {
    GameFilter filter;
    // The message repeats the argument it objects to. A range turned round, a word in place of a
    // year and a code beyond E99 are refused, not put right silently.
    EXPECT_EQ(ParseFilterWords(c.words, filter), c.why) << c.words;
  }
  GameFilter filter;
  ASSERT_EQ(ParseFilterWords("Elo 2200- year 2010-2020 player Carlsen, Magnus as white", filter), "");
  // Text gives the filter back in its normal form: keywords and names in lower case, the open
  // range still open. A name may have several words and a comma; it goes on until the next filter
  // word, here "as".
  EXPECT_EQ(filter.Text(), "elo 2200- year 2010-2020 player carlsen, magnus as white");
}

// The games as the splitter cuts them: text, place and offset of each.
template <class Cutter>
std::string CutsOf(const std::string& input) {
  // Works for both cutters because they share Next and StartOffset. Line, column, offset and text
  // of each game go into one string, so a difference in any of them shows as a difference of the
  // strings.
  std::istringstream in(input);
  Cutter cutter(in);
  std::string text;
  pgn::SourcePlace start;
  std::string out;
  while (cutter.Next(text, start)) {
    out += std::to_string(start.Line) + ":" + std::to_string(start.Column) + "@" +
           std::to_string(cutter.StartOffset()) + "[" + text + "]\n";
  }
  return out;
}

TEST(Database, TheIndexCutsFilesAsTheSplitterDoes) {
  std::string long_file;
  // The comments are 0 to 699 characters long, so the games differ in length, and wherever a
  // reader's blocks end, the ends fall at changing places within the games. Every seventh comment
  // holds a byte order mark, which inside a file is ordinary text.
  for (int i = 0; i < 3000; ++i) {
    long_file += "[Event \"E" + std::to_string(i) + "\"]\r\n\r\n1. e4 {" +
                 std::string(static_cast<size_t>(i % 700), 'c') + (i % 7 == 0 ? "\xEF\xBB\xBF" : "") +
                 "} e5 (1... c5 {x) [} 2. Nf3) 1-0\r\n\r\n";
  }
  const std::string inputs[] = {
      "[Event \"A\"]\n\n1. e4 e5 1-0\n\n[Event \"B\"]\n\n1. d4 *\n",
      "\xEF\xBB\xBF[Event \"A\"]\r\n\r\n1. e4 {a \xEF\xBB\xBFmark} *\r\n\r\n[Event \"B\"]\r1. d4 0-1",
      "[Event \"A\"]\r[Site \"M\xfcnchen\"]\r\r1. e4 *\r\r[Event \"B\"]\r\r1. d4 *\r",
      "{first} [Event \"A\"]\n1. e4 {[Event \"no\"] 1-0} e5 ; 0-1 [x\n% 1-0 [y\n(1... c5 1-0) 1/2-1/2\n",
      "[Event \"a \\\"q\\\" ] \\\\\"]\n1. e4 <1-0 [ > 11-0 1-00 1-0{c}[Event \"B\"]\n*",
      "[Event \"open\n[Site \"S\"]\n1. e4 e5\n[Event \"C\"] 1. d4",
      "1. e4 e5 *  2. Nf3 1/2-1/2 \n\n  \t [Event \"D\"] *",
      "; only a comment\n\n[Event \"E\"] (1. e4) * [Event \"F\"] 1.e4 (2. d4 *) 1-0",
      long_file,
  };
  for (const std::string& input : inputs) {
    EXPECT_EQ(CutsOf<GameCutter>(input), CutsOf<pgn::PgnGameSplitter>(input)) << input.substr(0, 80);
  }
}

// A game as the full reader makes it: its main line read into the tree, then played.
bool FullForm(const std::string& text, int plies, IndexedGame& out, std::string& refusal) {
  pgn::PgnGame game;
  pgn::PgnReadError error;
  if (!pgn::ReadMainLine(text, pgn::SourcePlace{1, 1}, game, error)) {
    refusal = "not readable: " + error.Message;
    return false;
  }
  Refusal why;
  if (!IndexedForm(game, pgn::SourcePlace{1, 1}, plies, out, why)) {
    refusal = why.Reason + ": " + why.Message;
    return false;
  }
  return true;
}

std::string FormText(const IndexedGame& g) {
  // Puts the contents of a form into one text, so that one comparison covers tags, digest,
  // ratings, packed moves and entries. Bytes are written as unsigned numbers, since char may be
  // signed and the values are not printable.
  std::string text;
  for (const std::string& tag : g.Tags) text += tag + "|";
  text += g.Fen + "|" + std::to_string(g.Plies) + "|";
  for (const char c : g.Packed) text += std::to_string(static_cast<unsigned char>(c)) + ",";
  text += "|" + std::to_string(g.Plies) + "|" + std::to_string(g.Result) + "|" + std::to_string(g.Digest) +
          "|" + std::to_string(g.WhiteRating) + "|" + std::to_string(g.BlackRating) + "|" +
          std::to_string(g.Day) + "|" + std::to_string(g.EcoCode) + "|" + std::to_string(g.OpeningPly) + "|";
  for (const char c : g.Moves) text += std::to_string(static_cast<unsigned char>(c)) + ",";
  for (const IndexedEntry& e : g.Entries) {
    text += std::to_string(e.Key) + "/" + std::to_string(e.Move) + (e.BlackToMove ? "b" : "w") + " ";
  }
  return text;
}

// The index's own reader against the full one: every game it takes comes
// out the same, and it leaves to the full reader every game that reader
// refuses (and the forms it does not read itself).
TEST(Database, TheIndexReaderReadsGamesAsTheFullReader) {
  const std::string tags =
      "[Event \"E\"]\n[White \"W, A.\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[WhiteElo \"2400\"]\n"
      "[Date \"2001.02.03\"]\n\n";
  const struct {
    std::string text;
    bool quick;  // read by the index's reader itself
  } cases[] = {
      {tags + "1. e4 {a (comment) [x]} e5 ; rest of line ) (\n2. Nf3 $1 Nc6 !? 3. Bb5 a6?? 1-0", true},
      {tags + "1. e4 (1. d4 d5 (1... Nf6 {)} 2. c4) 2. c4) (1. c4) 1... e5 2. Nf3 *", true},
      {tags + "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.0-0 Nf6 5.d3 0-0 6.Kh1 d6 1/2-1/2", true},
      {tags + "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. O-O-O O-O-O 0-1", true},
      {tags + "1. e4 f5 2. exf5 g6 3. fxg6 Nc6 4. gxh7 a6 5. hxg8=Q Rxg8 6. Qh5+ *", true},
      {tags + "1. e4 f5 2. exf5 g6 3. fxg6 Nc6 4. gxh7 a6 5. hxg8N Rxg8 *", true},
      {tags + "1. f3 e5 2. g4 Qh4# 0-1", true},
      {tags + "1. e4 e6 2. e5 d5 3. exd6 *", true},
      {tags + "1. e4 e6 2. e5 d5 3. exd6e.p. *", false},
      {tags + "1. Nc3 Nc6 2. Nb5 Nb4 3. Nf3 Nf6 4. Nbd4 Nbd5 5. Nf3e5 N5f4 6. N4f5 *", true},
      {tags + "1. e4 -- 2. d4 *", false},   // a null move: refused by the full reader
      {tags + "1. e4 e5 2. Ke3 *", false},  // illegal
      {tags + "1. Nf3 Nf6 2. Nc3 Nc6 3. Ne4 Ne5 4. Ng3 Ng6 5. Ne5 Nd2 *", false},  // ambiguous, then illegal
      {tags + "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. Kg1 *", false},  // castling written as a king move
      {tags + "1. e4 $300 *", false},
      {tags + "1. e4 ) *", false},
      {tags + "1. e4 {open", false},
      {tags + "1. e4 e5\n% an escape line\n2. Nf3 *", false},
      {tags + "1. Pe4 *", false},
      {"[Event \"E\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 1-0", false},
      {"[Event \"E\"]\n[Site \"Z\xfcrich\"]\n[Result \"0-1\"]\n[Result \"1-0\"]\n[ECO \"C20\"]\n\n1. e4 e5 *",
       true},
      {"[Event \"E\"] [Round \"a \\\"b\\\" \\\\ c\"]\n1. d4 d5 2. c4 e6 3. Nc3 Nf6", true},
      {"1. e4 e5 2. Nf3 Nc6 3. Bb5", true},
      {"[Event \"E\"]\n", true},
      {"[Event \"E\" ]\n[Bad]\n1. e4 *", false},
  };
  for (const auto& c : cases) {
    // 60 is more than any of these games has, while 3 cuts the entries off inside most of them.
    // Whether the quick reader takes a game must not depend on the limit.
    for (const int plies : {60, 3, -1}) {
      IndexedGame full;
      std::string refusal;
      const bool read = FullForm(c.text, plies, full, refusal);
      IndexedGame quick;
      const bool quick_read = QuickIndexedForm(c.text, plies, quick);
      EXPECT_EQ(quick_read, c.quick) << c.text << " (" << refusal << ")";
      if (quick_read) {
        // A game that the quick reader takes must be one the full reader accepts, or the index
        // would store what it ought to refuse. The other way round is allowed: what the quick
        // reader declines is simply left to the full one.
        ASSERT_TRUE(read) << c.text << ": " << refusal;
        EXPECT_EQ(FormText(quick), FormText(full)) << c.text;
      }
    }
  }
}

// Random games played on the model: at every ply every legal move, written
// in SAN, is resolved by the index's board to the same move at the same
// place among the sorted moves, and the keys agree (castling, en passant,
// promotions and pins all come up in a few hundred games).
TEST(Database, TheIndexBoardAgreesWithTheModelOnEveryLegalMove) {
  std::mt19937 rng(12345);
  int checked = 0;
  for (int game = 0; game < 100; ++game) {
    chess::Position pos = chess::Position::Start();
    QuickBoard quick;
    for (int ply = 0; ply < 300; ++ply) {
      // Both boards are compared before each ply, so a wrong update by the last move shows at once
      // and with the position it led to.
      ASSERT_EQ(quick.Key(), chess::ZobristKey(pos)) << pos.ToFen();
      ASSERT_EQ(quick.BlackToMove(), pos.SideToMove() == chess::kBlack);
      chess::MoveList sorted;
      SortedMoves(pos, sorted);
      for (int i = 0; i < sorted.count; ++i) {
        const std::string san = chess::ToSan(pos, sorted.moves[static_cast<size_t>(i)]);
        // Each move is resolved on a copy, so that the board which follows the game is not touched
        // by the tries.
        QuickBoard copy = quick;
        chess::Move move;
        int place = -1;
        ASSERT_TRUE(copy.Resolve(san, move, place)) << san << " in " << pos.ToFen();
        // The place must equal the index in the sorted list, because the stored moves are places.
        // The same move at another place would be read back as a different one.
        ASSERT_EQ(place, i) << san << " in " << pos.ToFen();
        ASSERT_EQ(MoveCode(move), MoveCode(sorted.moves[static_cast<size_t>(i)]))
            << san << " in " << pos.ToFen();
        ++checked;
      }
      if (sorted.count == 0) break;
      // Captures and pawn moves first now and then, so that games reach promotions.
      size_t pick = std::uniform_int_distribution<size_t>(0, static_cast<size_t>(sorted.count) - 1)(rng);
      // Another turn is taken with one chance in three, so the first move is looked at in a third
      // of the cases, the second in a ninth. The last capture or pawn move among those looked at
      // replaces the pick; otherwise the even choice stands.
      for (int i = 0; i < sorted.count && rng() % 3 == 0; ++i) {
        const chess::Move& m = sorted.moves[static_cast<size_t>(i)];
        if (m.IsCapture() || chess::KindOf(pos.At(m.from)) == chess::kPawn) pick = static_cast<size_t>(i);
      }
      const chess::Move chosen = sorted.moves[pick];
      QuickBoard copy = quick;
      chess::Move move;
      int place = -1;
      ASSERT_TRUE(copy.Resolve(chess::ToSan(pos, chosen), move, place));
      // The quick board plays the move that it resolved itself and the model plays its own. A
      // mistake in resolving would thus lead to different keys at the next ply.
      quick.Play(move);
      pos = pos.Play(chosen);
    }
  }
  // Guards against a test that passes because the games broke off early: 100 games must give more
  // than 50000 resolved moves, an average above 500 each.
  EXPECT_GT(checked, 50000);
}

}  // namespace
}  // namespace gambitry::database
