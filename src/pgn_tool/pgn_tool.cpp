// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_tool/pgn_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "files/game_files.h"
#include "pgn/game_tags.h"
#include "pgn/pgn_limits.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "pgn/record_import.h"
#include "pgn_tool/game_folder.h"
#include "pgn_tool/game_list.h"
#include "pgn_tool/pgn_analyse.h"
#include "pgn_tool/pgn_database.h"
#include "pgn_tool/tool_exit.h"
#include "record/game_record.h"

namespace gambitry::pgn {
namespace fs = std::filesystem;
namespace {

// The synopsis of the commands, as both the usage message and --help give it.
std::string Synopsis() {
  // kDatabaseSynopsis must stay last: it brings its own closing newline, and the text that
  // UsageText adds after this relies on starting a new line.
  return "gambitry-pgn export NAME [-o FILE] [--no-line-marks] [--force]\n"
         "       gambitry-pgn import FILE.pgn NAME [--game K] [--force]\n"
         "       gambitry-pgn list FILE.pgn\n"
         "       " +
         std::string(kAnalyseSynopsis) + "\n       " + kDatabaseSynopsis;
}

// Options of export, import and list together. words[0] is the command itself, so export expects
// two words and import three. The optional members tell an option not given from one given an
// empty value.
struct Options {
  std::vector<std::string> words;
  std::optional<std::string> output;
  std::optional<std::string> game;  // --game K of import
  bool force = false;
  bool help = false;
  bool no_line_marks = false;
};

int Usage(std::ostream& err, const std::string& problem) {
  return pgn::Usage(err, problem, Synopsis());
}

// Does not know which command it serves: it accepts these options for any of them and leaves it to
// the commands to refuse those that belong elsewhere. The command name passes through as an
// ordinary word. Returns false with problem set at the first mistake; a repeated option keeps its
// last value.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& problem) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      options.help = true;
    } else if (a == "--force" || a == "-f") {
      options.force = true;
    } else if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) {
        problem = a + " needs a file name";
        return false;
      }
      // Takes the next argument even if it starts with a dash, which is what makes "-o -" work for
      // standard output.
      options.output = args[++i];
    } else if (a.rfind("--output=", 0) == 0) {
      // 9 is the length of "--output=", as 7 is that of "--game=" below. With nothing after the
      // sign the option counts as given, with an empty value.
      options.output = a.substr(9);
    } else if (a == "--game" || a == "-g") {
      if (i + 1 >= args.size()) {
        problem = a + " needs the number of a game";
        return false;
      }
      options.game = args[++i];
    } else if (a.rfind("--game=", 0) == 0) {
      options.game = a.substr(7);
    } else if (a == "--no-line-marks") {
      options.no_line_marks = true;
    } else if (a == "--") {
      // Runs the shared index to the end, so the outer loop stops as well and a name like "-x.pgn"
      // can be given after "--".
      for (++i; i < args.size(); ++i) options.words.push_back(args[i]);
    } else if (a.size() > 1 && a.front() == '-') {
      problem = "unknown option " + Shortened(a);
      return false;
    } else {
      // A lone "-" also lands here; import and list take it as standard input.
      options.words.push_back(a);
    }
  }
  return true;
}

std::string PlaceText(const std::string& file, SourcePlace place) {
  if (place.Line <= 0) return file + ": ";
  return file + ":" + std::to_string(place.Line) + ":" + std::to_string(place.Column) + ": ";
}

// Builds the whole PGN text in memory first and writes only once it is complete and within the
// limit, so a game that cannot be read or is too long produces no output at all.
int Export(const Options& options, const fs::path& dir, std::ostream& out, std::ostream& err) {
  if (options.words.size() != 2) return Usage(err, "export takes one game name");
  if (options.game) return Usage(err, "--game belongs to import");
  std::string why;
  const std::string base = GameBaseName(options.words[1], why);
  // An empty base name is how GameBaseName refuses a name; the reason is then in why.
  if (base.empty()) return Fail(err, why);
  auto rec = std::make_unique<RecordState>();
  CommentMap comments;
  std::string notice;
  if (!ReadSavedGame(dir, base, *rec, comments, why, &notice)) return Fail(err, why);
  // A notice is not a failure: it is shown and the export goes on.
  if (!notice.empty()) err << "gambitry-pgn: " << notice << "\n";
  const PgnGame game = SavedGameAsPgn(dir, base, *rec, comments, !options.no_line_marks, err);
  const std::string text = WritePgn(game);
  if (text.size() > kMostGameBytes) {
    return Fail(err, base + ": the game as PGN is too long, " +
                         OverLimit(kGameTextLimit, kMostGameBytes, "bytes") + "; nothing written");
  }
  // No -o and "-o -" mean the same. --force plays no part here, as no file is replaced.
  if (!options.output || *options.output == "-") {
    out << text;
    out.flush();
    // main tells why, with the cause, as for every command's output.
    return out ? kDone : kFailed;
  }
  // Like the game files on import, an existing file is kept unless forced.
  fs::path target = dir / *options.output;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing. With ec the call does not throw; if the state cannot be found out, exists gives
  // false and it is left to the write to report the trouble.
  if (!options.force && fs::exists(fs::symlink_status(target, ec))) {
    return Fail(err, *options.output + " exists already (--force replaces it)");
  }
  if (!WriteFileSafely(target, *options.output, text, why)) return Fail(err, why);
  return kDone;
}

// What import wrote, in one summary: which game of how many (more: standard
// input goes on beyond it, unread), then what the game holds.
void ReportImport(std::ostream& out, const std::string& base, const ImportedGame& imported,
                  const PgnGame& game, long wanted, long count, bool more) {
  int moves = 0;
  int lines = 0;
  // Counts the nodes that belong to a line (LineNum not negative) and have a number above 0; node
  // 0 of a line is not counted as a move.
  for (const NodeRecord& n : imported.Rec.NodeTable) moves += n.LineNum >= 0 && n.NodeNum > 0 ? 1 : 0;
  // HighLine is itself a line number, hence the "<=". Lines below it may be unused and are left
  // out.
  for (int line = 0; line <= imported.Rec.HighLine; ++line) {
    lines += imported.Rec.LineTable[static_cast<size_t>(line)].InUse != 0 ? 1 : 0;
  }
  int nags = 0;
  // Adds up the symbols, not the entries: one entry holding two symbols counts as two.
  for (const auto& [key, symbols] : imported.Nags) nags += static_cast<int>(symbols.size());
  const size_t tag_count = game.Tags.size();
  // When more is set the true number is unknown, so importing game 3 says "game 3 of 4 or more".
  // When standard input ended with that game, count equals wanted and it says "game 3 of 3".
  out << "game " << wanted << " of "
      << (more ? std::to_string(wanted + 1) + " or more" : std::to_string(count));
  if (const std::string label = GameLabel(game); !label.empty()) out << ": " << label;
  out << "\n";
  out << base << ": " << moves << (moves == 1 ? " move" : " moves") << " in " << lines
      << (lines == 1 ? " line" : " lines") << ", " << imported.Comments.size()
      << (imported.Comments.size() == 1 ? " comment" : " comments") << ", " << nags
      << (nags == 1 ? " annotation symbol" : " annotation symbols") << ", " << tag_count
      << (tag_count == 1 ? " tag" : " tags") << "\n";
  // Left out when nothing was replaced, so the summary normally ends with the counts.
  if (imported.Replaced > 0) {
    out << imported.Replaced << (imported.Replaced == 1 ? " character" : " characters")
        << " of the comments not in the PC character set became \"?\"\n";
  }
}

// Works in stages: check the arguments, cut the wanted game out of the input, parse it, turn it
// into a record, test that the record loads, and only then write. Each stage returns on failure,
// so nothing before WriteSavedGame touches the saved game. Keep the writing last when adding
// checks, as their messages promise "nothing written".
int Import(const Options& options, const fs::path& dir, std::istream& in, std::ostream& out,
           std::ostream& err) {
  if (options.words.size() != 3) return Usage(err, "import takes a PGN file and a game name");
  if (options.output) return Usage(err, "-o belongs to export");
  if (options.no_line_marks) return Usage(err, "--no-line-marks belongs to export");
  const std::string& pgn_name = options.words[1];
  std::string why;
  const std::string base = GameBaseName(options.words[2], why);
  if (base.empty()) return Fail(err, why);

  // Stays 1, the first game, without --game.
  long wanted = 1;
  if (options.game && !GameNumber(*options.game, wanted)) {
    return Usage(err, "--game needs the number of a game, from 1 (not \"" + Shortened(*options.game) + "\")");
  }
  const std::string shown = pgn_name == "-" ? "standard input" : pgn_name;
  // Declared here because input may point to it: OpenPgn sets input to the stream to read, and the
  // splitter goes on reading it until the games are counted.
  std::ifstream file;
  std::istream* input = nullptr;
  if (!OpenPgn(pgn_name, dir, in, file, input, why)) return Fail(err, why);

  // Game by game, no further than the one wanted.
  PgnGameSplitter games(*input);
  // After the loop below these hold the last game cut, which is the wanted one. start is its place
  // in the file, so errors found while reading the text can name lines of the file and not of the
  // cut-out piece. The loop tests count first and so does not read a further game over it.
  std::string text;
  SourcePlace start;
  long count = 0;
  while (count < wanted && games.Next(text, start)) ++count;
  if (games.ReadAsLatin1()) err << "gambitry-pgn: " << Latin1Notice(shown) << "\n";
  // Tested before the count, because a read error ends the loop just as the end of the file does
  // and would otherwise be reported as a file with too few games.
  if (games.Failed()) return Fail(err, "cannot read " + shown);
  if (count == 0) return Fail(err, shown + ": there is no game in the file; nothing written");
  if (count < wanted) {
    return Fail(err, shown + " holds " + std::to_string(count) + (count == 1 ? " game" : " games") +
                         "; there is no game " + std::to_string(wanted) + "; nothing written");
  }
  // A named file is counted to its end by the same cuts, moves unread;
  // standard input is read no further than the game.
  bool more = false;
  if (pgn_name == "-") {
    // Only asks whether something follows; the number of games beyond stays unknown and count
    // stays at wanted.
    more = games.MoreFollows();
  } else {
    while (games.Skip()) ++count;
    // A read error after the wanted game refuses the import as well, although the text of that
    // game is already complete.
    if (games.Failed()) return Fail(err, "cannot read " + shown);
  }

  PgnGame game;
  PgnReadError read_error;
  // Errors in the PGN text itself end here, with line and column; what parses but does not fit the
  // record is refused by PgnToRecord below.
  if (!ReadGame(text, start, game, read_error)) {
    return Fail(err, PlaceText(shown, read_error.Place) + read_error.Message + "; nothing written");
  }
  auto imported = std::make_unique<ImportedGame>();
  ImportError import_error;
  if (!PgnToRecord(game, *imported, import_error)) {
    return Fail(err, PlaceText(shown, import_error.Place) + import_error.Message + "; nothing written");
  }
  // The files must read back as the program reads them.
  auto check = std::make_unique<RecordState>();
  // The start position is handed over separately, and only for a game with a set-up start; the
  // empty text stands for the ordinary one.
  const std::string start_fen = imported->Rec.Start.SetUp != 0 ? StartFen(imported->Rec) : "";
  // Encodes the record to the bytes of both files and decodes them into a scratch record that is
  // then dropped. An empty answer means that the game loads; any other text is the reason it does
  // not.
  if (const std::string bad =
          DecodeGame(EncodeGam(imported->Rec), EncodeHbd(imported->Rec), *check, start_fen);
      !bad.empty()) {
    return Fail(err, shown + ": the game would not load (" + bad + "); nothing written");
  }
  // The only step that changes the saved game. force is passed on, so the decision about existing
  // files is made there.
  if (!WriteSavedGame(dir, base, *imported, options.force, why)) return Fail(err, why + "; nothing written");

  ReportImport(out, base, *imported, game, wanted, count, more);
  return kDone;
}

// Opens the input and leaves reading and printing to ListGames, which also gets err; a false
// result becomes the exit status with no further message here.
int List(const Options& options, const fs::path& dir, std::istream& in, std::ostream& out,
         std::ostream& err) {
  if (options.words.size() != 2) return Usage(err, "list takes a PGN file");
  if (options.output || options.game) return Usage(err, "list takes no -o or --game");
  std::ifstream file;
  std::istream* input = nullptr;
  std::string why;
  if (!OpenPgn(options.words[1], dir, in, file, input, why)) return Fail(err, why);
  // Only for messages: the file is opened by its full name, while a long one is shortened for
  // display.
  const std::string shown = options.words[1] == "-" ? "standard input" : Shortened(options.words[1]);
  return ListGames(*input, shown, out, err) ? kDone : kFailed;
}

}  // namespace

std::string UsageText() {
  // Joined from the synopsis, this text and the parts of the analysis and database commands, in
  // that order. The limits and defaults in it are written out by hand, so a changed constant, such
  // as the database's default limit of 20, has to be changed here too.
  return "Usage: " + Synopsis() + R"(       gambitry-pgn --help | --version

Converts between saved games and PGN. The saved game NAME is the pair of
files NAME.GAM and NAME.HBD in the current directory, with the comments on
its positions in the directory NAME beside them. NAME may be given with or
without its extension.

  export NAME        Writes the game as PGN to standard output (with -o, to
                     FILE): line 0 as the main line, every other line as a
                     variation at its branch move, each position's comment
                     as a comment on the move that led there. The first
                     move of every line but line 0 carries [%line N], so
                     that an import numbers the lines as before.
                     A move standard chess does not allow (the board accepts
                     moves without testing for check) ends its line there,
                     with a comment that says so.
  import FILE NAME   Makes the saved game NAME from game K of FILE (the
                     first without --game; "-" reads standard input): its
                     variations become lines, its comments comment files.
                     Its tags, result and annotation symbols ($1, !, ?! ...)
                     are kept in NAME/TAGS.PGN and come back on export,
                     each symbol while its move stays, the result while
                     line 0 stays as imported. Comment characters
                     outside the PC character set become "?" (the summary
                     says how many). A game from a set-up position (SetUp
                     and FEN tags) starts line 0 there; one whose FEN names
                     no position a game can start from, with an illegal,
                     ambiguous or null move, or beyond the record's 1000
                     moves and lines 0 to 99, is refused with the place
                     named, and nothing is written; an import that fails
                     leaves the old game as it was.
  list FILE          One row per game of FILE: number, White, Black, Event,
                     Date, Result, moves of the main line, and for a game
                     from a set-up position its side to move and move
                     number ("set-up: Black to move at move 40").
)" + AnalyseUsageText() +
         DatabaseUsageText() +
         R"(
Options (a value also as --output=FILE, --game=K, --db=DB and so on):
  -o FILE, --output FILE   export or analyse to FILE instead of standard
                           output ("-" is standard output)
  --no-line-marks          export without [%line N] (for readers that show
                           unknown commands as text); an import then numbers
                           the lines in the order of the variations
  -g K, --game K           import game K of the file (from 1)
  -f, --force              replace files that exist: the game's files and
                           comments on import, FILE on export and analyse
  --depth N                analyse each position N plies deep (18 unless told)
  --movetime MS            analyse each position for MS milliseconds
  --db DB                  the reference database of index, explore, games
  --plies N                index the positions up to ply N (60 unless told)
  --limit K                games lists at most K games (20 unless told)
  -h, --help               show this text
  --version                show the version
  --                       what follows are names, not options

Exit status: 0 when done, 1 when refused or failed, 2 on wrong usage.
)";
}

// Chooses the command by the first argument. The analysis and database commands get the untouched
// arguments, because they have options of their own that ParseOptions would refuse as unknown;
// they must therefore be branched off before it runs. Export, import and list then share
// ParseOptions. Returns the exit status.
int RunPgnTool(const std::vector<std::string>& args, const fs::path& dir, std::istream& in, std::ostream& out,
               std::ostream& err) {
  // An import or a save cut short is made whole before any command looks
  // at the games.
  static const std::vector<std::string> kCommands = {"export", "import", "list", "analyse", "analyze"};
  // The database commands are not in the list, so they start without this step. A repair is
  // reported on err and does not stop the command.
  if (!args.empty() && std::find(kCommands.begin(), kCommands.end(), args.front()) != kCommands.end()) {
    for (const std::string& line : RecoverCutShortImports(dir)) err << "gambitry-pgn: " << line << "\n";
  }
  if (!args.empty() && (args.front() == "analyse" || args.front() == "analyze")) {
    return RunAnalyse(args, dir, out, err);
  }
  if (IsDatabaseCommand(args)) {
    // The progress line only on a terminal (the tool's own standard error).
    const bool progress = &err == &std::cerr && isatty(STDERR_FILENO) != 0;
    return RunDatabaseCommand(args, dir, out, err, progress);
  }
  Options options;
  std::string problem;
  if (!ParseOptions(args, options, problem)) return Usage(err, problem);
  // Help comes before the test for a command, so "--help" alone works, and so does "export --help"
  // without a game name.
  if (options.help) {
    out << UsageText();
    return kDone;
  }
  // Must come before words.front(), which is undefined on an empty vector. It is reached with no
  // arguments, or with options only.
  if (options.words.empty()) return Usage(err, "no command given");
  const std::string& command = options.words.front();
  if (command == "export") return Export(options, dir, out, err);
  if (command == "import") return Import(options, dir, in, out, err);
  if (command == "list") return List(options, dir, in, out, err);
  return Usage(err, "unknown command " + Shortened(command));
}

}  // namespace gambitry::pgn
