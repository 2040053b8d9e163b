// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_tool/pgn_database.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <ostream>

#include "database/explorer_text.h"
#include "database/indexer.h"
#include "database/move_codes.h"
#include "database/openings.h"
#include "database/reference_db.h"
#include "pgn/pgn_reader.h"
#include "pgn_tool/tool_exit.h"

namespace gambitry::pgn {
namespace fs = std::filesystem;
namespace {

// Runs the index, explore and games commands on the reference database. RunDatabaseCommand has
// Parse sort the arguments into DatabaseOptions, then hands them to Index, Explore or Games. Index
// passes PGN files to the database; the other two build a filter with FilterOf, and OpenFor gives
// them the position and a read-only database before they print what a query found. Results go to
// out and messages to err, and the value returned is the exit status. Option values stay text
// until the command that uses them checks them.
constexpr size_t kDefaultLimit = 20;

// The command line as typed. An empty string means that the option was not given, so "--limit="
// behaves like no --limit at all.
struct DatabaseOptions {
  std::string command;
  // What is left besides options: the PGN files of index, or the pieces of the FEN or move list of
  // explore and games.
  std::vector<std::string> words;
  std::string db;
  std::string plies;
  std::string limit;
  std::vector<std::pair<std::string, std::string>> filters;  // name without dashes, value
  std::string sort;
  bool reverse = false;
  bool count = false;
  bool help = false;
};

// Names with their dashes, as Parse matches them. The name without the dashes is what
// database::SetFilter receives, so an entry added here needs a name known there.
constexpr const char* kFilterOptions[] = {"--player", "--white", "--black", "--elo", "--year",
                                          "--result", "--eco",   "--event", "--as"};

// The call is qualified because this two-argument Usage hides the three-argument one of the
// enclosing namespace.
int Usage(std::ostream& err, const std::string& problem) {
  return pgn::Usage(err, problem, kDatabaseSynopsis);
}

// "--db X" and "--db=X".
bool Valued(const std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value,
            std::string& problem) {
  const std::string& a = args[i];
  if (a == name) {
    // The value must be a further argument; as the last one, "--db" has none and is refused.
    if (i + 1 >= args.size()) {
      problem = name + " needs a value";
      return false;
    }
    // Moves the caller's index onto the value, so that Parse's loop goes on after it. The value is
    // taken whatever it looks like: "--db --count" names a database "--count".
    value = args[++i];
    return true;
  }
  // The caller has already matched "name=", so the value starts one past the name: for
  // "--elo=2200-" the name has 5 characters and substr(6) gives "2200-". Nothing after the sign
  // gives an empty value.
  value = a.substr(name.size() + 1);
  return true;
}

// Needs at least one argument, since the first is taken as the command without a test. Stops at
// the first problem. When an option is repeated the last value counts, except for filters, which
// are all kept. --help does not end the loop, so a wrong option after it is still reported.
bool Parse(const std::vector<std::string>& args, DatabaseOptions& o, std::string& problem) {
  o.command = args.front();
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Matches the whole name or the name followed by "=", so "--dbx" is not taken for "--db".
    // Searching backwards from position 0 tests the start of the argument only.
    auto is = [&](const std::string& name) { return a == name || a.rfind(name + "=", 0) == 0; };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (is("--db")) {
      if (!Valued(args, i, "--db", o.db, problem)) return false;
    } else if (is("--plies")) {
      if (o.command != "index") {
        problem = "--plies belongs to index";
        return false;
      }
      if (!Valued(args, i, "--plies", o.plies, problem)) return false;
    } else if (is("--limit")) {
      if (o.command != "games") {
        problem = "--limit belongs to games";
        return false;
      }
      if (!Valued(args, i, "--limit", o.limit, problem)) return false;
    } else if (const auto* filter = std::find_if(std::begin(kFilterOptions), std::end(kFilterOptions),
                                                 [&](const char* n) { return is(n); });
               filter != std::end(kFilterOptions)) {
      if (o.command == "index") {
        // Cuts the value off for the message: "--elo=2200-" is named as "--elo". Without a "="
        // find gives npos and the whole argument stays.
        problem = a.substr(0, a.find('=')) + " belongs to explore and games";
        return false;
      }
      std::string value;
      if (!Valued(args, i, *filter, value, problem)) return false;
      // Appended in the order typed, with the two dashes cut off; FilterOf applies them in this
      // order.
      o.filters.emplace_back(std::string(*filter).substr(2), value);
    } else if (is("--sort") || a == "--reverse" || a == "--count") {
      if (o.command != "games") {
        problem = a.substr(0, a.find('=')) + " belongs to games";
        return false;
      }
      // --reverse and --count take no value and are compared whole, so "--count=5" does not get
      // here but ends as an unknown option.
      if (a == "--reverse") {
        o.reverse = true;
      } else if (a == "--count") {
        o.count = true;
      } else if (!Valued(args, i, "--sort", o.sort, problem)) {
        return false;
      }
    } else if (a == "--") {
      // Uses up the rest of the arguments with the outer loop's own index, so that loop ends too
      // and names beginning with a dash stay names.
      for (++i; i < args.size(); ++i) o.words.push_back(args[i]);
    } else if (a.size() > 1 && a.front() == '-' &&
               !(a.size() > 1 && std::isdigit(static_cast<unsigned char>(a[1])))) {
      problem = "unknown option " + Shortened(a);
      return false;
    } else {
      // Also reached by a lone "-" and by a dash followed by a digit, which are not treated as
      // options.
      o.words.push_back(a);
    }
  }
  return true;
}

// Reads a plain decimal number: no sign, no space. At most 9 digits are let through, so std::stol
// cannot overflow even a 32-bit long. A number outside low to high returns false but has already
// been stored in out, so callers must not use out after a failure.
bool Count(const std::string& text, long low, long high, long& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stol(text);
  return out >= low && out <= high;
}

// A relative --db is taken from dir, not from the process's working directory. The result can be
// empty when there is no default place, which the callers test before opening.
std::string DatabasePath(const DatabaseOptions& o, const fs::path& dir) {
  if (!o.db.empty()) return fs::path(o.db).is_absolute() ? o.db : (dir / o.db).string();
  return database::DefaultDatabasePath();
}

// Minutes and two-digit seconds, rounded to the nearest second: 125.4 gives "2:05". Hours are not
// split off, so 3725 gives "62:05".
std::string Clock(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Checks the words, the plies and the database path before IndexFiles is called. Refused games are
// reported but do not make the command fail; only IndexFiles returning false does.
int Index(const DatabaseOptions& o, const fs::path& dir, std::ostream& out, std::ostream& err,
          bool progress) {
  if (o.words.empty()) return Usage(err, "index takes one or more PGN files");
  database::IndexOptions options;
  // Without --plies the default of IndexOptions stays.
  if (!o.plies.empty()) {
    long plies = 0;
    if (!Count(o.plies, 1, 1000, plies)) {
      return Usage(err,
                   "--plies needs a number of plies from 1 to 1000 (not \"" + Shortened(o.plies) + "\")");
    }
    options.Plies = static_cast<int>(plies);
  }
  const std::string db = DatabasePath(o, dir);
  if (db.empty()) return Fail(err, "no place for the database: give --db DB or set GAMBITRY_DATABASE");
  std::vector<std::string> files;
  for (const std::string& w : o.words) files.push_back(fs::path(w).is_absolute() ? w : (dir / w).string());
  bool shown = false;
  if (progress) {
    // The callback holds references to err and shown, which is sound because IndexFiles is called
    // while both are still alive here. The lambda is mutable because it keeps the time of the last
    // output between calls; that starts at the clock's epoch, so the first report normally shows
    // at once.
    options.Progress =
        [&, last = std::chrono::steady_clock::time_point()](const database::IndexProgress& p) mutable {
          // A few times a second is enough for the eye.
          const auto now = std::chrono::steady_clock::now();
          if (now - last < std::chrono::milliseconds(200)) return;
          last = now;
          const double rate = p.Seconds > 0 ? static_cast<double>(p.Games) / p.Seconds : 0;
          // With no bytes to read the work counts as finished, which avoids a division by zero.
          const double done =
              p.TotalBytes == 0 ? 1.0 : static_cast<double>(p.Bytes) / static_cast<double>(p.TotalBytes);
          // Assumes the rest goes as fast as the part done: 30 seconds for a quarter gives 30 *
          // 0.75 / 0.25 = 90 seconds, shown as "1:30". Before the first byte it shows "0:00".
          const double left = done > 0 ? p.Seconds * (1 - done) / done : 0;
          // The carriage return writes over the previous report, and the trailing blanks cover
          // what a slightly longer one left behind.
          err << "\r" << p.Games << " games, " << static_cast<long>(rate) << " games/s, "
              << static_cast<int>(done * 100) << "%, " << Clock(left) << " left   " << std::flush;
          shown = true;
        };
  }
  database::IndexSummary summary;
  std::string why;
  const bool done = database::IndexFiles(db, files, options, summary, why);
  // Blanks the progress line before any message follows, on failure too, or the message would run
  // into its remains.
  if (shown) err << "\r" << std::string(60, ' ') << "\r" << std::flush;
  if (!done) return Fail(err, why);
  for (const std::string& refusal : summary.Refusals) err << "gambitry-pgn: refused: " << refusal << "\n";
  // Refusals can hold fewer texts than there were refused games. With 12 refused and 10 texts this
  // adds "and 2 more games refused"; the test keeps the subtraction from going below zero.
  if (summary.Refused > summary.Refusals.size()) {
    err << "gambitry-pgn: and "
        << Plural(summary.Refused - summary.Refusals.size(), "more game", "more games") << " refused\n";
  }
  out << "index: " << Plural(summary.Added, "game added", "games added") << ", " << summary.Duplicates
      << " skipped as " << (summary.Duplicates == 1 ? "a duplicate" : "duplicates") << ", " << summary.Refused
      << " refused";
  if (!summary.Reasons.empty()) {
    out << " (";
    bool first = true;
    for (const auto& [reason, n] : summary.Reasons) {
      out << (first ? "" : ", ") << n << " " << reason;
      first = false;
    }
    out << ")";
  }
  out << "\n";
  return kDone;
}

// The filter of the options: "" or why not.
std::string FilterOf(const DatabaseOptions& o, database::GameFilter& filter) {
  // Stops at the first filter that SetFilter refuses and returns its text; later ones are not
  // looked at.
  for (const auto& [name, value] : o.filters) {
    if (std::string why = database::SetFilter(name, value, "--" + name, filter); !why.empty()) return why;
  }
  // Tested only after the loop, because --as may stand before --player on the command line.
  if (filter.As != 0 && filter.Player.empty()) return "--as needs --player";
  return "";
}

// The database and the position of explore and games.
std::unique_ptr<database::ReferenceDatabase> OpenFor(const DatabaseOptions& o, const fs::path& dir,
                                                     chess::Position& pos, std::vector<chess::Position>& way,
                                                     std::ostream& err, int& status) {
  // A null result comes with the failure's status here and its message already on err, so callers
  // just return status. Otherwise status stays kDone.
  status = kDone;
  std::string text;
  // Joined with single blanks, so a FEN in quotes and one typed as separate arguments give the
  // same text.
  for (const std::string& w : o.words) text += (text.empty() ? "" : " ") + w;
  // The position is read before the database is opened, so a mistyped move is reported even when
  // there is no database.
  if (const std::string why = database::PositionFromText(text, pos, &way); !why.empty()) {
    status = Fail(err, why);
    return nullptr;
  }
  const std::string path = DatabasePath(o, dir);
  if (path.empty()) {
    status = Fail(err, "no database: give --db DB or set GAMBITRY_DATABASE");
    return nullptr;
  }
  std::string why;
  auto db = database::ReferenceDatabase::OpenReadOnly(path, why);
  int64_t games = 0;
  // When the count fails the database is dropped, and the reason in why goes out through the
  // common Fail below.
  if (db && !db->GameCount(games, why)) db.reset();
  if (db && games == 0) {
    why = "the database " + path + " holds no games (gambitry-pgn index fills it)";
    db.reset();
  }
  if (!db) status = Fail(err, why);
  return db;
}

// Filter, position and database are checked in that order, and the query is run before the first
// line of output, so a failure there leaves out untouched.
int Explore(const DatabaseOptions& o, const fs::path& dir, std::ostream& out, std::ostream& err) {
  database::GameFilter filter;
  if (const std::string why = FilterOf(o, filter); !why.empty()) return Fail(err, why);
  chess::Position pos;
  std::vector<chess::Position> way;
  int status = kDone;
  auto db = OpenFor(o, dir, pos, way, err, status);
  if (!db) return status;
  database::Explored found;
  std::string why;
  if (!db->ExploreFiltered(pos, filter, found, why)) return Fail(err, why);
  out << "FEN " << pos.ToFen() << "\n";
  if (const std::string name = database::OpeningText(database::OpeningOnTheWay(way)); !name.empty()) {
    out << "Opening " << name << "\n";
  }
  if (!filter.Empty()) out << "Filter " << filter.Text() << "\n";
  out << Plural(found.Total, "game", "games") << "\n";
  if (!found.Moves.empty()) {
    out << "   " << database::MoveHeading() << "\n";
    int n = 0;
    for (const database::MoveRow& row : found.Moves) {
      ++n;
      std::string number = std::to_string(n);
      // Pads the number to the three columns that stand blank before the heading. resize would
      // also cut a longer number, but a chess position has far fewer than 1000 legal moves.
      number.resize(3, ' ');
      out << number << database::MoveRowText(pos, row) << "\n";
    }
  }
  // Flushed before the test, because a full disk or closed pipe may show only when the buffer is
  // really written.
  out.flush();
  return out ? kDone : Fail(err, "cannot write to standard output");
}

// Lists or counts games. The checks on --limit, the filters and --sort come before the database is
// opened.
int Games(const DatabaseOptions& o, const fs::path& dir, std::ostream& out, std::ostream& err) {
  long limit = static_cast<long>(kDefaultLimit);
  // Accepts 1 to 100000; without --limit the default set above stays.
  if (!o.limit.empty() && !Count(o.limit, 1, 100000, limit)) {
    return Usage(err, "--limit needs a number of games from 1 (not \"" + Shortened(o.limit) + "\")");
  }
  database::GameFilter filter;
  if (const std::string why = FilterOf(o, filter); !why.empty()) return Fail(err, why);
  database::GameOrder order = database::GameOrder::Indexed;
  if (o.sort == "elo") {
    order = database::GameOrder::Elo;
  } else if (o.sort == "date") {
    order = database::GameOrder::Date;
  } else if (o.sort == "white") {
    order = database::GameOrder::White;
  } else if (o.sort == "black") {
    order = database::GameOrder::Black;
  } else if (!o.sort.empty()) {
    return Fail(err, "--sort needs elo, date, white or black (not \"" + Shortened(o.sort) + "\")");
  }
  chess::Position pos;
  std::vector<chess::Position> way;
  int status = kDone;
  auto db = OpenFor(o, dir, pos, way, err, status);
  if (!db) return status;
  // Without a position, every game of the database.
  const chess::Position* through = o.words.empty() ? nullptr : &pos;
  std::vector<database::GameRow> games;
  uint64_t total = 0;
  std::string why;
  // With --count the limit passed is 0 and only total is used afterwards.
  if (!db->FindGames(through, filter, order, o.reverse, o.count ? 0 : static_cast<size_t>(limit), games,
                     &total, why)) {
    return Fail(err, why);
  }
  if (o.count) {
    out << total << "\n";
  } else {
    if (through != nullptr) out << "FEN " << pos.ToFen() << "\n";
    if (!filter.Empty()) out << "Filter " << filter.Text() << "\n";
    out << Plural(total, "game", "games");
    // Added only when the list was cut short, as in "57 games, 20 listed".
    if (games.size() < total) out << ", " << games.size() << " listed";
    out << "\n";
    for (const database::GameRow& g : games) out << database::GameRowText(g, 0) << " @" << g.Offset << "\n";
  }
  out.flush();
  return out ? kDone : Fail(err, "cannot write to standard output");
}

}  // namespace

// Looks at the first argument only, so the command must come before its options. A name added here
// also needs its branch in RunDatabaseCommand.
bool IsDatabaseCommand(const std::vector<std::string>& args) {
  return !args.empty() && (args.front() == "index" || args.front() == "explore" || args.front() == "games");
}

// Call it only when IsDatabaseCommand(args) holds: Parse reads the first argument untested, and a
// command that is neither index nor explore is run as games.
int RunDatabaseCommand(const std::vector<std::string>& args, const fs::path& dir, std::ostream& out,
                       std::ostream& err, bool progress) {
  DatabaseOptions o;
  std::string problem;
  if (!Parse(args, o, problem)) return Usage(err, problem);
  if (o.help) {
    out << "Usage: " << kDatabaseSynopsis << DatabaseUsageText();
    return kDone;
  }
  if (o.command == "index") return Index(o, dir, out, err, progress);
  if (o.command == "explore") return Explore(o, dir, out, err);
  return Games(o, dir, out, err);
}

// Used by --help of these commands and, between other parts, by the tool's full help, hence the
// indented start and the newline at the end. The 20 games named in it are kDefaultLimit written
// out by hand, so change both together.
std::string DatabaseUsageText() {
  return R"(  index FILE...      Adds the games of the PGN files to the reference
                     database: for every position up to ply N (--plies,
                     60 by default) of each main line, the moves played
                     there with their games, White wins, draws and Black
                     wins; per game its tags, its moves, its file and
                     place, and the opening it is classified as (the
                     deepest named position of its main line). Only main
                     lines are read. A game indexed twice counts once.
                     Shows its progress on a terminal and ends with one
                     line: games added, skipped as duplicates, refused
                     and why. An index that is interrupted leaves the
                     database as it was.
  explore [POS]      The position (a FEN, or moves from the opening
                     position in SAN or square notation: "e4 e5 Nf3",
                     "E2-E4 E7-E5"; the opening position when none), its
                     opening's ECO code and name (of the position, or of
                     the deepest named one on the way to it), its games,
                     and one row per move, most played first: the move as
                     squares and in SAN, games, White / draw / Black
                     percentages of the decided games ("no result known"
                     when none was decided) and a bar (# White, = draws,
                     . Black); then the mean Elo of the players who made
                     the move, their performance (their opponents' mean
                     Elo and the score's difference) and the last year it
                     was played, of the games with ratings or dates only.
                     With filters, only the games that pass them count;
                     --player NAME is that player's own tree, with
                     --as white or --as black only the games where the
                     player had that colour.
  games [POS]        The games through the position, or every game of the
                     database without one, that pass the filters: White
                     and Elo, Black and Elo, result, date, event, ECO code
                     (the file's, else the classification's) and opening
                     name, source file and the byte where the game starts.
                     First indexed first, or by --sort elo (the highest
                     mean Elo first), date (the newest first), white or
                     black (by name); --reverse turns the order. 20
                     games without --limit; --count prints their number
                     alone.
  Filters (together: a game passes all of them):
    --player NAME    a player of either colour whose name contains NAME
                     (case and accents ignored); --white, --black the same
                     for one colour
    --elo MIN-MAX    the mean of both players' Elo (either end may be left
                     out: 2200-); games without both ratings fail it
    --year FROM-TO   the year of the Date tag (the same form)
    --result R       1-0, 0-1, 1/2-1/2 or *
    --eco A00-B99    an ECO code or a range: the file's ECO tag, else the
                     opening the game was classified as when indexed
    --event TEXT     an event whose name contains TEXT
                     The database is DB (--db), else GAMBITRY_DATABASE, else
                     $XDG_DATA_HOME/gambitry/reference.db; explore and games
                     never write it.
)";
}

}  // namespace gambitry::pgn
