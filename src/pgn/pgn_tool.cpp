/*
 * Carries out the export and import commands of the command line and passes an analysis request on
 * to RunAnalyse. RunPgnTool is the entry: it sorts the arguments into Options, picks the command
 * from the first word and returns the exit status. Export goes from the saved files through a
 * RecordState and a PgnGame to PGN text, and Import takes the opposite way, writing only as its
 * last step. Both stop at the first failure, with the message on err and the status from Usage or
 * Fail.
 */
#include "pgn/pgn_tool.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "files/game_files.h"
#include "pgn/game_folder.h"
#include "pgn/pgn_analyse.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "pgn/record_import.h"

namespace gambitry::pgn {
namespace fs = std::filesystem;
namespace {

// The last paragraph of UsageText promises these values, so the two change together.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;

// The command itself is words[0], so export with its one name has 2 words and import 3. An unset
// output differs from "-": Export treats both as standard output, but Import refuses either
// spelling of -o once it is set.
struct Options {
  std::vector<std::string> words;
  std::optional<std::string> output;
  bool force = false;
  bool help = false;
};

int Usage(std::ostream& err, const std::string& problem) {
  err << "gambitry-pgn: " << problem << "\n"
      << "Usage: gambitry-pgn export NAME [-o FILE] [--force]\n"
      << "       gambitry-pgn import FILE.pgn NAME [--force]\n"
      << "       gambitry-pgn analyse NAME [--depth N | --movetime MS] [-o FILE]\n"
      << "Try 'gambitry-pgn --help' for more.\n";
  return kWrongUsage;
}

int Fail(std::ostream& err, const std::string& message) {
  err << "gambitry-pgn: " << message << "\n";
  return kFailed;
}

// Options may stand before, between or after the words, and a repeated -o keeps the last name. On
// false, problem is set and options may be half filled.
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
      // The next argument is taken whatever it looks like, so "-o -" works and "-o --force" names
      // a file.
      options.output = args[++i];
    } else if (a.rfind("--output=", 0) == 0) {
      options.output = a.substr(9);
    } else if (a == "--") {
      // Uses up the remaining arguments, which ends the outer loop too; names starting with "-"
      // can be given this way.
      for (++i; i < args.size(); ++i) options.words.push_back(args[i]);
    } else if (a.size() > 1 && a.front() == '-') {
      problem = "unknown option " + a;
      return false;
    } else {
      // A lone "-" also lands here because of the size test above; Import reads it as standard
      // input.
      options.words.push_back(a);
    }
  }
  return true;
}

std::string PlaceText(const std::string& file, SourcePlace place) {
  if (place.Line <= 0) return file + ": ";
  return file + ":" + std::to_string(place.Line) + ":" + std::to_string(place.Column) + ": ";
}

int Export(const Options& options, const fs::path& dir, std::ostream& out, std::ostream& err) {
  if (options.words.size() != 2) return Usage(err, "export takes one game name");
  std::string why;
  const std::string base = GameBaseName(options.words[1], why);
  if (base.empty()) return Fail(err, why);
  auto rec = std::make_unique<RecordState>();
  CommentMap comments;
  if (!ReadSavedGame(dir, base, *rec, comments, why)) return Fail(err, why);
  // Looks up with find, so a position without a comment yields an empty string and adds no entry
  // to the map.
  const PgnGame game = RecordToPgn(*rec, [&](int line, int node_num) {
    const auto it = comments.find({line, node_num});
    return it == comments.end() ? std::string() : it->second;
  });
  const std::string text = WritePgn(game);
  if (!options.output || *options.output == "-") {
    out << text;
    // Flushed before the test, since a buffered write may fail only here.
    out.flush();
    if (!out) return Fail(err, "cannot write the PGN to standard output");
    return kDone;
  }
  // Like the game files on import, an existing file is kept unless forced.
  const fs::path target = dir / *options.output;
  std::error_code ec;
  // The error_code form does not throw; on an error it returns false and leaves the outcome to the
  // opening below.
  if (!options.force && fs::exists(target, ec)) {
    return Fail(err, *options.output + " exists already (--force replaces it)");
  }
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing writes out what is buffered and sets the fail state on error, so the one test after it
  // covers opening, writing and closing.
  file.close();
  if (!file) return Fail(err, "cannot write " + *options.output);
  return kDone;
}

int Import(const Options& options, const fs::path& dir, std::istream& in, std::ostream& out,
           std::ostream& err) {
  if (options.words.size() != 3) return Usage(err, "import takes a PGN file and a game name");
  if (options.output) return Usage(err, "-o belongs to export");
  const std::string& pgn_name = options.words[1];
  std::string why;
  const std::string base = GameBaseName(options.words[2], why);
  if (base.empty()) return Fail(err, why);

  std::string text;
  if (pgn_name == "-") {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    // Binary, so that line ends reach the reader unchanged. An absolute pgn_name replaces dir
    // altogether.
    std::ifstream file(dir / pgn_name, std::ios::binary);
    if (!file) return Fail(err, "cannot read " + pgn_name);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) return Fail(err, "cannot read " + pgn_name);
  }
  const std::string shown = pgn_name == "-" ? "standard input" : pgn_name;

  PgnGame game;
  PgnReadError read_error;
  if (!ReadFirstGame(text, game, read_error)) {
    return Fail(err, PlaceText(shown, read_error.Place) + read_error.Message + "; nothing written");
  }
  auto imported = std::make_unique<ImportedGame>();
  ImportError import_error;
  if (!PgnToRecord(game, *imported, import_error)) {
    return Fail(err, PlaceText(shown, import_error.Place) + import_error.Message + "; nothing written");
  }
  // The files must read back as the program reads them.
  auto check = std::make_unique<RecordState>();
  // An empty string from DecodeGame means the encoded bytes were accepted; the decoded copy itself
  // is then dropped.
  if (const std::string bad = DecodeGame(EncodeGam(imported->Rec), EncodeHbd(imported->Rec), *check);
      !bad.empty()) {
    return Fail(err, shown + ": the game would not load (" + bad + "); nothing written");
  }
  if (!WriteSavedGame(dir, base, *imported, options.force, why)) return Fail(err, why + "; nothing written");

  int moves = 0;
  int lines = 0;
  // Entries with a negative LineNum or with NodeNum 0 are not counted: (0,0), (0,1), (0,2), (1,1)
  // and (-1,3) make 3 moves.
  for (const NodeRecord& n : imported->Rec.NodeTable) moves += n.LineNum >= 0 && n.NodeNum > 0 ? 1 : 0;
  for (int line = 0; line <= imported->Rec.HighLine; ++line) {
    lines += imported->Rec.LineTable[static_cast<size_t>(line)].InUse != 0 ? 1 : 0;
  }
  out << base << ": " << moves << (moves == 1 ? " move" : " moves") << " in " << lines
      << (lines == 1 ? " line" : " lines") << ", " << imported->Comments.size()
      << (imported->Comments.size() == 1 ? " comment" : " comments") << "\n";
  return kDone;
}

}  // namespace

std::string UsageText() {
  return R"(Usage: gambitry-pgn export NAME [-o FILE] [--force]
       gambitry-pgn import FILE.pgn NAME [--force]
       gambitry-pgn analyse NAME [--depth N | --movetime MS] [-o FILE]
       gambitry-pgn --help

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
  import FILE NAME   Makes the saved game NAME from the first game in FILE
                     ("-" reads standard input): its variations become lines,
                     its comments comment files. A game from a set-up
                     position (FEN tag), with an illegal or ambiguous move,
                     or beyond the record's 1000 moves and lines 0 to 99, is
                     refused with the place named, and nothing is written.
)" + AnalyseUsageText() +
         R"(
Options:
  -o FILE, --output FILE   export to FILE instead of standard output
  --force                  replace files that exist: the game's files and
                           comments on import, FILE on export
  -h, --help               show this text

Exit status: 0 when done, 1 when refused or failed, 2 on wrong usage.
)";
}

int RunPgnTool(const std::vector<std::string>& args, const fs::path& dir, std::istream& in, std::ostream& out,
               std::ostream& err) {
  // Tested before ParseOptions, which would refuse --depth as unknown. Only the first argument
  // counts here, so options cannot precede this command.
  if (!args.empty() && (args.front() == "analyse" || args.front() == "analyze")) {
    return RunAnalyse(args, dir, out, err);
  }
  Options options;
  std::string problem;
  if (!ParseOptions(args, options, problem)) return Usage(err, problem);
  // Help needs no command, but an unknown option beside it is still wrong usage, as parsing comes
  // first.
  if (options.help) {
    out << UsageText();
    return kDone;
  }
  if (options.words.empty()) return Usage(err, "no command given");
  const std::string& command = options.words.front();
  if (command == "export") return Export(options, dir, out, err);
  if (command == "import") return Import(options, dir, in, out, err);
  return Usage(err, "unknown command " + command);
}

}  // namespace gambitry::pgn
