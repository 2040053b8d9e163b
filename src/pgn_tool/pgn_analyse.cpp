// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_tool/pgn_analyse.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "engine/analysis.h"
#include "engine/engine_lookup.h"
#include "engine/engine_position.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "pgn/recorded_move.h"
#include "pgn/san.h"
#include "pgn_tool/game_folder.h"
#include "pgn_tool/pgn_annotate.h"
#include "pgn_tool/tool_exit.h"
#include "record/game_record.h"
#include "rules/cell_moves.h"
#include "text/text.h"

namespace gambitry::pgn {
namespace fs = std::filesystem;
using engine::MarkThresholds;
namespace {

// Carries out the analyse command along two paths. Both parse the options, load the game as a PGN
// tree, check that the output can be written before an engine starts, and write text only after
// the whole analysis has succeeded. The plain path walks every line of one saved game with a
// single engine session and puts an [%eval] comment on the nodes that get a score. With
// --annotate, a saved game or the games of a PGN file go to AnnotateGames, which judges their main
// lines and can run several engines at once.
constexpr int kDefaultDepth = 18;
// A search that has said nothing for this long has hung.
constexpr double kSilentSeconds = 300;
// Games with fewer positions get no progress line when it cannot be
// rewritten in place.
constexpr int kLongGame = 20;

// An empty optional means the option was not typed. Parse needs that to refuse --depth together
// with --movetime, and the defaults are filled in only where the engine command and the job count
// are built.
struct AnalyseOptions {
  std::string name;
  std::optional<int> depth;
  std::optional<int> movetime;
  std::optional<std::string> output;
  bool force = false;
  bool annotate = false;
  std::optional<int> jobs;
  MarkThresholds thresholds;
};

// Whether path can be written, found by opening it for writing (a file
// that was not there is removed again).
bool CanWrite(const fs::path& path, std::string& why) {
  // O_EXCL makes this open succeed only when it creates the file, so the unlink below cannot
  // remove a file that was there before.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    unlink(path.c_str());
    return true;
  }
  if (errno == EEXIST) {
    // No O_TRUNC here: the old contents must survive the test, since the analysis may still fail
    // and leave the file as it was.
    const int existing = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (existing >= 0) {
      close(existing);
      return true;
    }
  }
  // errno is that of the last open that failed: the second one when the file exists, else the
  // first.
  why = std::strerror(errno);
  return false;
}

// Digits only, so signs, spaces and "1e3" are refused. At most nine digits keeps the value at
// 999999999 or less, which fits an int, so stoi cannot throw. "0" and "000" pass the digit test
// and fail the last one.
bool PositiveNumber(const std::string& text, int& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stoi(text);
  return out > 0;
}

// "0.25": a drop in winning chances, above 0 and at most 2.
bool Fraction(const std::string& text, double& out) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string::npos)
    return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // strtod stops at what it cannot use, so "0.1.2" leaves end at the second dot and is refused, as
  // is a lone ".".
  return *end == '\0' && out > 0 && out <= 2;
}

// Expects a to be one of the three threshold options: whatever is neither --inaccuracy nor
// --mistake is stored as Blunder. t keeps its old value when v is refused.
bool ParseThreshold(const std::string& a, const std::string& v, MarkThresholds& t, std::string& problem) {
  double x = 0;
  if (!Fraction(v, x)) {
    problem = a + " needs a drop in winning chances above 0 and at most 2, not " + v;
    return false;
  }
  (a == "--inaccuracy" ? t.Inaccuracy : a == "--mistake" ? t.Mistake : t.Blunder) = x;
  return true;
}

// Reads args from index 1, as args[0] is the command word itself. The checks that involve several
// options come after the loop, so the order in which options are typed does not matter. On false,
// problem holds the text for the usage message and o may be half filled.
bool Parse(const std::vector<std::string>& args, AnalyseOptions& o, std::string& problem) {
  std::vector<std::string> words;
  for (size_t i = 1; i < args.size(); ++i) {
    // "--depth=N", "--movetime=MS" and "--output=FILE" as export takes them.
    std::string a = args[i];
    std::optional<std::string> joined;
    // Only words that begin with "--" are split at "=", so a game name with "=" in it stays whole.
    if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      joined = a.substr(eq + 1);
      a.resize(eq);
    }
    // Gives the joined value if there is one, else takes the next argument and moves i past it, so
    // it must be called at most once per option. The next argument is taken whatever it looks
    // like: "--output --force" names a file "--force".
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (joined) return joined;
      if (i + 1 >= args.size()) {
        problem = a + " needs " + what;
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == "--depth" || a == "--movetime" || a == "--jobs") {
      const auto v = value(a == "--depth" ? "a depth" : a == "--jobs" ? "a number" : "milliseconds");
      int n = 0;
      if (!v) return false;
      if (!PositiveNumber(*v, n)) {
        problem = a + " needs a whole number above 0, not " + *v;
        return false;
      }
      (a == "--depth" ? o.depth : a == "--jobs" ? o.jobs : o.movetime) = n;
    } else if (a == "--inaccuracy" || a == "--mistake" || a == "--blunder") {
      const auto v = value("a drop in winning chances");
      if (!v || !ParseThreshold(a, *v, o.thresholds, problem)) return false;
    } else if (!joined && a == "--annotate") {
      // Flags are matched only when nothing was joined, so "--annotate=yes" falls through to the
      // unknown option message.
      o.annotate = true;
    } else if (a == "-o" || a == "--output") {
      const auto v = value("a file name");
      if (!v) return false;
      o.output = *v;
    } else if (!joined && (a == "--force" || a == "-f")) {
      o.force = true;
    } else if (a.size() > 1 && a.front() == '-') {
      // args[i] rather than a, so that the message shows the option as typed, with its "=" part. A
      // lone "-" has size 1 and counts as a word instead.
      problem = "unknown option " + args[i];
      return false;
    } else {
      words.push_back(a);
    }
  }
  if (words.size() != 1) {
    problem = "analyse takes one game name";
    return false;
  }
  if (o.depth && o.movetime) {
    problem = "--depth and --movetime exclude each other";
    return false;
  }
  const MarkThresholds& t = o.thresholds;
  // Compared after defaults are merged in, so one option can break the order: by the defaults the
  // help text gives, --mistake 0.4 alone is refused because it exceeds the blunder threshold of
  // 0.3.
  if (!(t.Inaccuracy <= t.Mistake && t.Mistake <= t.Blunder)) {
    problem = "the thresholds must not fall: --inaccuracy <= --mistake <= --blunder";
    return false;
  }
  if (!o.annotate && (o.jobs || t.Inaccuracy != MarkThresholds{}.Inaccuracy ||
                      t.Mistake != MarkThresholds{}.Mistake || t.Blunder != MarkThresholds{}.Blunder)) {
    problem = "--jobs and the thresholds go with --annotate";
    return false;
  }
  o.name = words.front();
  return true;
}

// Walks the tree depth first, searching each position and storing its score in the node that leads
// to it. It borrows the session and the error stream, which must outlive it, and changes the game
// in place, so a run that fails leaves the evaluations made so far in the tree.
class Analyser {
 public:
  Analyser(engine::EngineSession& session, std::string go, std::ostream& err, std::string name, bool terminal)
      : session_(session), go_(std::move(go)), err_(err), name_(std::move(name)), terminal_(terminal) {}

  // Every position: the start and the one after each move.
  int Count(const PgnNode& node) const {
    int n = 1;
    for (const PgnNode& child : node.Children) n += Count(child);
    return n;
  }

  // From the game's own start: the opening position or a set-up one, with
  // its clocks.
  bool Run(PgnGame& game, const RecordState& rec, std::string& why) {
    // Counted before the first search because Progress shows it and uses it to space its lines.
    total_ = Count(game.Root);
    const chess::Position start = StartPositionOf(rec);
    // The root node stands for the start position, so that evaluation becomes a comment on the
    // root, before the first move.
    if (!Evaluate(start, game.Root, why)) return false;
    if (!Walk(game.Root, start, why)) return false;
    if (terminal_ && total_ > 0) err_ << "\n";
    return true;
  }

 private:
  // pos is the position before each of node's children. Play returns a new position and leaves pos
  // alone, so the main move and its variations all start from the same one.
  bool Walk(PgnNode& node, const chess::Position& pos, std::string& why) {
    for (PgnNode& child : node.Children) {
      chess::Move move;
      if (const std::string bad = ParseSan(pos, child.San, move); !bad.empty()) {
        why = child.San + " " + bad;  // the export writes only legal moves
        return false;
      }
      const chess::Position next = pos.Play(move);
      if (!Evaluate(next, child, why)) return false;
      if (!Walk(child, next, why)) return false;
    }
    return true;
  }

  bool Evaluate(const chess::Position& pos, PgnNode& node, std::string& why) {
    // Counted before the test for impossible positions, so that skipped ones still bring the count
    // up to total_.
    ++done_;
    Progress();
    const bool white_to_move = pos.SideToMove() == chess::kWhite;
    // A position the engine should not be given is passed over without an evaluation; the walk
    // goes on to the moves after it.
    if (!engine::ImpossibleReason(CellsOf(pos), white_to_move).empty()) return true;
    session_.Search(pos, go_);
    Notices();
    auto heard = std::chrono::steady_clock::now();
    using Phase = engine::EngineSession::Phase;
    while (session_.CurrentPhase() != Phase::Finished) {
      // Each Poll that brings something restarts the silence clock. The limit is thus on the
      // engine's silence and not on the length of a search, which may run longer than
      // kSilentSeconds while it keeps reporting.
      if (session_.Poll(1000)) heard = std::chrono::steady_clock::now();
      Notices();
      if (session_.CurrentPhase() == Phase::Failed) {
        why = session_.Failure();
        return false;
      }
      if (std::chrono::steady_clock::now() - heard > std::chrono::duration<double>(kSilentSeconds)) {
        why = "The chess engine did not answer for five minutes";
        return false;
      }
    }
    const auto& lines = session_.Lines();
    // Without a reported score there is nothing to store, and an evaluation the node already has
    // stays.
    if (lines.empty() || !lines.front().Reported) return true;
    // The side to move goes along because the text gives the score from White's side.
    const std::string eval = engine::EvalText(lines.front().Value, white_to_move);
    // A game annotated in the program has its evaluations already: this
    // search's replaces them.
    std::erase_if(node.CommentsAfter, [](const std::string& c) { return c.rfind("[%eval ", 0) == 0; });
    if (!eval.empty()) node.CommentsAfter.push_back("[%eval " + eval + "]");
    return true;
  }

  // What the engine lacks of GAMBITRY_ENGINE_OPTIONS, said once.
  void Notices() {
    if (const std::string notice = session_.TakeNotice(); !notice.empty()) {
      // Ends the progress line that is being rewritten in place, so the warning starts on a line
      // of its own.
      if (terminal_ && done_ > 0) err_ << "\n";
      err_ << "gambitry-pgn: warning: " << notice << "\n";
    }
  }

  // A terminal gets one line rewritten through "\r". Elsewhere a long game gets a line at the
  // first position and whenever another tenth is reached: with 50 positions at 1, 5, 10 and so on
  // to 50, since 5 * 10 / 50 is 1 while 4 * 10 / 50 is 0.
  void Progress() {
    if (terminal_) {
      err_ << "\rgambitry-pgn: analysing " << name_ << ": position " << done_ << " of " << total_
           << std::flush;
    } else if (total_ >= kLongGame && (done_ == 1 || done_ * 10 / total_ != (done_ - 1) * 10 / total_)) {
      err_ << "gambitry-pgn: analysing " << name_ << ": position " << done_ << " of " << total_ << "\n";
    }
  }

  engine::EngineSession& session_;
  std::string go_;
  std::ostream& err_;
  std::string name_;
  bool terminal_;
  int total_ = 0;
  int done_ = 0;
};

// Decides between a PGN file and a saved game by the ending, in upper or lower case. A name that
// is just ".pgn" has only four characters and counts as a saved game.
bool IsPgnFile(const std::string& name) {
  return name.size() > 4 && UpperCase(name.substr(name.size() - 4)) == ".PGN";
}

// Every game of a PGN file; false with why for a file that cannot be read
// or a game that is no PGN.
bool ReadPgnFile(const fs::path& file, const std::string& shown, std::vector<PgnGame>& games,
                 std::string& why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot read " + shown + ": " + std::strerror(errno);
    return false;
  }
  PgnGameSplitter splitter(in);
  std::string text;
  SourcePlace start;
  while (splitter.Next(text, start)) {
    PgnGame game;
    PgnReadError error;
    // One bad game refuses the whole file, even when the games before it were read well.
    if (!ReadGame(text, start, game, error)) {
      why = shown + ":" + std::to_string(error.Place.Line) + ": " + error.Message;
      return false;
    }
    games.push_back(std::move(game));
  }
  // Next returns false at the end of the input and on a read error alike; Failed tells them apart,
  // so a file cut short by an error is not taken for complete.
  if (splitter.Failed()) {
    why = "cannot read " + shown;
    return false;
  }
  if (games.empty()) {
    why = shown + " holds no game";
    return false;
  }
  return true;
}

// The engine's settings for annotating: one line, and one thread an
// engine when the user names none (engines run side by side instead).
engine::EngineSettings AnnotateSettings() {
  engine::EngineSettings settings = engine::EngineSettings::FromEnvironment();
  // A value the user named is kept, here and for Threads below.
  if (!settings.MultiPvNamed) settings.MultiPv = 1;
  for (engine::EngineOption& option : settings.Options) {
    if (option.Name == "Threads" && !option.Named) option.Value = "1";
  }
  return settings;
}

// target is used only when a file was named; without -o, or with "-", the text goes to out.
int Write(const AnalyseOptions& o, const fs::path& target, const std::string& text, std::ostream& out,
          std::ostream& err) {
  std::string why;
  if (!o.output || *o.output == "-") {
    out << text;
    // Flushed before out is tested, so that a write that fails only on leaving the buffer still
    // gives kFailed.
    out.flush();
    // main tells why, with the cause, as for every command's output.
    return out ? kDone : kFailed;
  }
  if (!WriteFileSafely(target, *o.output, text, why)) return Fail(err, why);
  return kDone;
}

// Both kinds of input end up in games, a saved game as its single entry, so the rest need not know
// where they came from.
int RunAnnotate(const AnalyseOptions& o, const fs::path& dir, std::ostream& out, std::ostream& err) {
  std::string why;
  std::vector<PgnGame> games;
  std::string shown = o.name;
  if (IsPgnFile(o.name)) {
    if (!ReadPgnFile(dir / o.name, o.name, games, why)) return Fail(err, why);
  } else {
    const std::string base = GameBaseName(o.name, why);
    if (base.empty()) return Fail(err, why);
    auto rec = std::make_unique<RecordState>();
    CommentMap comments;
    if (!ReadSavedGame(dir, base, *rec, comments, why)) return Fail(err, why);
    games.push_back(SavedGameAsPgn(dir, base, *rec, comments, true, err));
    shown = base;
  }
  // The "-" only fills the path when no file was named; to_file guards each use of it here, and
  // Write looks at o.output again.
  const fs::path target = dir / o.output.value_or("-");
  const bool to_file = o.output && *o.output != "-";
  std::error_code ec;
  // The overload with ec does not throw; if the lookup fails the file counts as absent, and
  // CanWrite then has its say.
  if (to_file && !o.force && fs::exists(target, ec)) {
    return Fail(err, *o.output + " exists already (--force replaces it)");
  }
  if (to_file && !CanWrite(target, why)) return Fail(err, "cannot write " + *o.output + ": " + why);
  const engine::FoundEngine found = engine::FindEngine(engine::EngineSearch::FromEnvironment());
  if (found.Program.empty()) return Fail(err, found.Message);
  AnnotateChoices choices;
  choices.Go = o.movetime ? "go movetime " + std::to_string(*o.movetime)
                          : "go depth " + std::to_string(o.depth.value_or(kDefaultDepth));
  choices.Thresholds = o.thresholds;
  // hardware_concurrency may return 0 when the count is unknown, and one core halves to 0, so the
  // maximum keeps at least one job; 8 cores give 4.
  const int jobs = o.jobs.value_or(static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2)));
  // isatty looks at the process's standard error, so err must also be that very stream: a caller
  // that passes another stream gets no in-place progress.
  const bool terminal = &err == &std::cerr && isatty(STDERR_FILENO) == 1;
  // A single failed game stops the output of all of them, including those annotated well.
  if (!AnnotateGames(games, found.Program, AnnotateSettings(), jobs, choices, err, terminal, why))
    return Fail(err, why + "; nothing written");
  std::string text;
  for (const PgnGame& game : games) text += WritePgn(game);
  return Write(o, target, text, out, err);
}

}  // namespace

std::string AnalyseUsageText() {
  return R"(  analyse NAME       Writes the game as export does, with a chess engine's
                     evaluation of every position of every line in a
                     comment: [%eval +0.35] in pawns, [%eval #3] for a mate,
                     from White's side. The engine is the program named by
                     GAMBITRY_ENGINE, else stockfish on the PATH or in
                     /usr/games, with the options of GAMBITRY_ENGINE_OPTIONS
                     ("Threads=4,Hash=512"). The tags, the result and the
                     annotation symbols are kept. --depth N searches each
                     position N plies deep (18 unless told), --movetime MS
                     for MS milliseconds. Progress goes to standard error.
  analyse --annotate NAME | FILE.pgn
                     Annotates the main line of the saved game NAME, or of
                     every game of FILE.pgn: each move's evaluation as
                     [%eval], ?! ? ?? on a move whose drop in the mover's
                     winning chances (the score through the logistic curve,
                     on -1..1) reaches --inaccuracy (0.1), --mistake (0.2)
                     or --blunder (0.3) unless it has a symbol already, and
                     for ? and ?? the engine's better line (ten plies at
                     most) as a variation. --jobs N runs N engines side by
                     side, one game each (half the cores unless told; each
                     engine gets Threads=1 unless GAMBITRY_ENGINE_OPTIONS
                     names Threads); a terminal shows the games done, the
                     moves a second and the time left.
)";
}

// Settles everything that can be refused cheaply, such as options, game name and output file,
// before it looks for the engine. RunAnnotate takes over as soon as --annotate is seen and makes
// the same output checks itself.
int RunAnalyse(const std::vector<std::string>& args, const fs::path& dir, std::ostream& out,
               std::ostream& err) {
  AnalyseOptions o;
  std::string problem;
  if (!Parse(args, o, problem)) return Usage(err, problem, std::string(kAnalyseSynopsis) + "\n");
  if (o.annotate) return RunAnnotate(o, dir, out, err);
  std::string why;
  const std::string base = GameBaseName(o.name, why);
  if (base.empty()) return Fail(err, why);
  auto rec = std::make_unique<RecordState>();
  CommentMap comments;
  // A set-up game whose folder is gone is analysed from its pair, as export reads it.
  std::string notice;
  if (!ReadSavedGame(dir, base, *rec, comments, why, &notice)) return Fail(err, why);
  if (!notice.empty()) err << "gambitry-pgn: " << notice << "\n";
  const fs::path target = dir / o.output.value_or("-");
  const bool to_file = o.output && *o.output != "-";
  std::error_code ec;
  if (to_file && !o.force && fs::exists(target, ec)) {
    return Fail(err, *o.output + " exists already (--force replaces it)");
  }
  // Found out now, not after an hour of analysis.
  if (to_file && !CanWrite(target, why)) return Fail(err, "cannot write " + *o.output + ": " + why);
  PgnGame game = SavedGameAsPgn(dir, base, *rec, comments, true, err);

  const engine::FoundEngine found = engine::FindEngine(engine::EngineSearch::FromEnvironment());
  if (found.Program.empty()) return Fail(err, found.Message);
  engine::EngineSettings settings = engine::EngineSettings::FromEnvironment();
  // One line is all an evaluation needs, unless the user asks for more.
  if (!settings.MultiPvNamed) settings.MultiPv = 1;
  engine::EngineSession session(settings);
  if (!session.Start(found.Program)) return Fail(err, session.Failure());
  const std::string go = o.movetime ? "go movetime " + std::to_string(*o.movetime)
                                    : "go depth " + std::to_string(o.depth.value_or(kDefaultDepth));
  const bool terminal = &err == &std::cerr && isatty(STDERR_FILENO) == 1;
  Analyser analyser(session, go, err, base, terminal);
  if (!analyser.Run(game, *rec, why)) {
    // The progress line has no newline yet; Run adds one only when it succeeds.
    if (terminal) err << "\n";
    return Fail(err, why + "; nothing written");
  }
  session.Stop();

  return Write(o, target, WritePgn(game), out, err);
}

}  // namespace gambitry::pgn
