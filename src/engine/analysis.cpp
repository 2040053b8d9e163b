// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace gambitry::engine {
namespace {

// An engine may greet with a banner of its own before answering "uci";
// this many lines without uciok is no engine.
constexpr int kMostBannerLines = 1000;
// What of a line a message quotes.
constexpr size_t kQuoted = 40;

// Builds the quotation used in failure messages: at most kQuoted bytes, with each control
// character shown as '?', so a message stays on one line. A line of 50 characters gives its first
// 40, then "...", all in quotation marks.
std::string Quoted(const std::string& line) {
  std::string text;
  for (const char c : line.substr(0, kQuoted)) {
    const auto u = static_cast<unsigned char>(c);
    text += u < 32 || u == 127 ? '?' : c;
  }
  if (line.size() > kQuoted) text += "...";
  return "\"" + text + "\"";
}

// Handle gives up on an engine whose line passes this test, so a tab has to be let through: Trim
// and the "id name" parsing treat it as a blank. The cast keeps bytes from 128 up out of the u <
// 32 range where char is signed.
bool HasControl(const std::string& line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 32 && c != '\t') || u == 127;
  });
}

// Whole values are taken first, so 5.0 gives "5 seconds" and 1.0 gives "1 second". Others lose
// their trailing zeros: 2.5 goes through "2.500000" to "2.5 seconds".
std::string Seconds(double s) {
  const long whole = std::lround(s);
  if (std::fabs(s - static_cast<double>(whole)) < 1e-9)
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
  std::string text = std::to_string(s);
  text.erase(text.find_last_not_of('0') + 1);
  return text + " seconds";
}

// "option name Multi PV type spin ..." gives "Multi PV".
std::string OptionName(std::string_view rest) {
  std::string_view after;
  if (FirstWord(rest, &after) != "name") return {};
  std::string name;
  // FirstWord takes the text by value and writes the remainder back, so after is both input and
  // output. An empty word means the text is used up. Words are joined by one blank, whatever stood
  // between them.
  for (std::string_view w = FirstWord(after, &after); !w.empty(); w = FirstWord(after, &after)) {
    if (w == "type") break;
    if (!name.empty()) name += ' ';
    name += w;
  }
  return name;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

// "min 1 max 1024" of a spin option; false when it is no spin.
bool SpinRange(std::string_view rest, long& min, long& max) {
  std::string_view after = rest;
  bool spin = false;
  for (std::string_view w = FirstWord(after, &after); !w.empty(); w = FirstWord(after, &after)) {
    // The word after "type" is consumed here, so it is not itself tested as "min" or "max".
    if (w == "type") spin = FirstWord(after, &after) == "spin";
    if (w == "min" || w == "max") {
      const std::string value(FirstWord(after, &after));
      char* end = nullptr;
      const long v = std::strtol(value.c_str(), &end, 10);
      // A value that is no number leaves min or max as the caller set it. Both may be filled even
      // when the result is false.
      if (end != value.c_str()) (w == "min" ? min : max) = v;
    }
  }
  return spin;
}

// The largest MultiPV the engine takes, kept within 1..500: "max 218" gives 218, "max 1000" gives
// 500, no max at all gives 500, and an unreadable or non-positive max gives 1. It must not fall
// below 1, as it is the upper end of a std::clamp that starts at 1.
int OptionMax(std::string_view rest) {
  std::string_view after = rest;
  for (std::string_view w = FirstWord(after, &after); !w.empty(); w = FirstWord(after, &after)) {
    if (w == "max") {
      const std::string value(FirstWord(after, &after));
      char* end = nullptr;
      const long v = std::strtol(value.c_str(), &end, 10);
      return end != value.c_str() && v > 0 ? static_cast<int>(std::min<long>(v, 500)) : 1;
    }
  }
  return 500;
}

}  // namespace

// Reads comma-separated NAME=VALUE items over the defaults; a later item of the same name replaces
// an earlier one. "Threads=4,,Hash" sets Threads to 4, passes over the empty item and lists "Hash"
// in Problems. With cores 0 or 1 the Threads default is still 1.
EngineSettings EngineSettings::FromText(std::string_view text, unsigned cores) {
  EngineSettings settings;
  settings.Options = {{"Threads", std::to_string(std::max(1u, cores / 2)), false}, {"Hash", "256", false}};
  std::vector<std::string> bad;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string item = Trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    // Only the first '=' separates, so a value may contain more of them: "A=b=c" gives name A and
    // value "b=c".
    const size_t equals = item.find('=');
    const std::string name = equals == std::string::npos ? "" : Trim(item.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : Trim(item.substr(equals + 1));
    if (name.empty() || value.empty()) {
      bad.push_back("\"" + item + "\"");
      continue;
    }
    // MultiPV is kept out of Options because SetLines can change it later and it is sent on its
    // own after the greeting.
    if (Lower(name) == "multipv") {
      char* end = nullptr;
      const long v = std::strtol(value.c_str(), &end, 10);
      // The whole value has to be a number of at least 1: "3x" and "0" are reported as bad, while
      // "900" is accepted and cut to 500.
      if (end == value.c_str() || *end != '\0' || v < 1) {
        bad.push_back("\"" + item + "\"");
        continue;
      }
      settings.MultiPv = static_cast<int>(std::min<long>(v, 500));
      settings.MultiPvNamed = true;
      continue;
    }
    // Names are compared without regard to case, so "hash=512" replaces the default Hash instead
    // of adding a second entry. The replacement is marked Named, which makes SendOptions pass the
    // value unclamped and report the option if the engine lacks it.
    auto same = [&](const EngineOption& o) { return Lower(o.Name) == Lower(name); };
    const auto it = std::find_if(settings.Options.begin(), settings.Options.end(), same);
    if (it != settings.Options.end()) {
      *it = EngineOption{name, value, true};
    } else {
      settings.Options.push_back(EngineOption{name, value, true});
    }
  }
  if (!bad.empty()) {
    settings.Problems = std::string(kEngineOptionsVariable) + ": not NAME=VALUE, skipped:";
    for (const std::string& b : bad) settings.Problems += " " + b;
  }
  return settings;
}

EngineSettings EngineSettings::FromEnvironment() {
  const char* text = std::getenv(kEngineOptionsVariable);
  // hardware_concurrency may return 0 when the count is not known; FromText copes with that.
  return FromText(text != nullptr ? text : "", std::thread::hardware_concurrency());
}

void EngineSession::Notice(const std::string& text) {
  if (!notice_.empty()) notice_ += "; ";
  notice_ += text;
}

std::string EngineSession::TakeNotice() {
  std::string notice;
  notice.swap(notice_);
  return notice;
}

// Resets what belongs to one engine process, but leaves position_, go_, search_waiting_ and
// options_told_ alone. A search asked for before the start is therefore sent when readyok arrives,
// and the options' notice is not repeated. The engine is only greeted here; the rest of the
// handshake runs through Poll.
bool EngineSession::Start(const std::string& program) {
  Stop();
  program_ = program;
  failure_.clear();
  name_.clear();
  lines_.clear();
  offered_.clear();
  depth_ = seldepth_ = 0;
  nodes_ = time_ms_ = nps_ = 0;
  banner_lines_ = 0;
  open_searches_ = 0;
  stopped_ = 0;
  last_was_bestmove_ = false;
  ended_ = false;
  offers_multipv_ = offers_analyse_mode_ = false;
  multipv_ = 1;
  std::string why;
  if (!process_.Start(program, why)) {
    phase_ = Phase::Failed;
    failure_ = "The chess engine did not start: " + why;
    return false;
  }
  phase_ = Phase::Greeting;
  deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(settings_.AnswerSeconds));
  // An engine that has ended already cannot take "uci": Poll then reports
  // how it ended, as for an engine that ends later.
  Send("uci");
  return true;
}

bool EngineSession::Send(const std::string& line) {
  if (process_.Send(line)) return true;
  // It reads no more: it has ended. Poll reports how.
  return false;
}

// A running search is replaced without waiting for its bestmove: stop, position and go are sent in
// a row, leaving open_searches_ at 2 and stopped_ at 1. While the engine is still being greeted,
// only search_waiting_ is set, and the readyok case of Handle sends the search.
void EngineSession::Search(const chess::Position& position, const std::string& go) {
  position_ = position;
  go_ = go;
  lines_.clear();
  depth_ = seldepth_ = 0;
  nodes_ = time_ms_ = nps_ = 0;
  // Has to be set before StartAgain, which reads it to decide whether the new engine gets a
  // search.
  search_waiting_ = true;
  changed_ = true;
  if (ended_) {
    // A one-shot engine: a new one for the new position, greeted afresh.
    StartAgain();
    return;
  }
  if (phase_ == Phase::Searching) SendStop();
  if (phase_ == Phase::Ready || phase_ == Phase::Finished || phase_ == Phase::Searching) SendSearch();
}

// open_searches_ is not lowered here, because the bestmove of the stopped search is still to come.
// In the greeting phases this only withdraws the waiting search.
void EngineSession::Halt() {
  search_waiting_ = false;
  lines_.clear();
  depth_ = seldepth_ = 0;
  nodes_ = time_ms_ = nps_ = 0;
  changed_ = true;
  if (phase_ == Phase::Searching) {
    SendStop();
    phase_ = Phase::Finished;  // its bestmove is passed over when it comes
  }
}

void EngineSession::SetLines(int count) {
  const int wanted = std::max(1, count);
  settings_.MultiPv = wanted;
  // Before uciok it is not known what the engine offers, so the number is just stored; the uciok
  // case of Handle clamps and sends it.
  if (phase_ == Phase::Idle || phase_ == Phase::Greeting || phase_ == Phase::Failed) return;
  const int lines = offers_multipv_ ? std::min(wanted, multipv_max_) : 1;
  // An unchanged number must not interrupt the running search.
  if (lines == multipv_) return;
  multipv_ = lines;
  const bool searching = phase_ == Phase::Searching || (phase_ == Phase::Readying && search_waiting_);
  // The stop goes first because UCI engines take setoption only while they are not searching.
  if (phase_ == Phase::Searching) SendStop();
  Send("setoption name MultiPV value " + std::to_string(multipv_));
  if (searching || phase_ == Phase::Finished) {
    lines_.clear();
    depth_ = seldepth_ = 0;
    nodes_ = time_ms_ = nps_ = 0;
    // During Readying the search has not been sent yet; readyok will send it with the new number
    // of lines.
    if (phase_ != Phase::Readying) SendSearch();
  }
  changed_ = true;
}

void EngineSession::SendSearch() {
  search_waiting_ = false;
  // Gives lines_ exactly multipv_ empty entries, the size HandleInfo relies on when it indexes by
  // the engine's multipv number.
  lines_.assign(static_cast<size_t>(multipv_), EngineLine{});
  Send("position fen " + MakeFen(position_));
  Send(go_);
  ++open_searches_;
  phase_ = Phase::Searching;
  changed_ = true;
}

void EngineSession::SendStop() {
  Send("stop");
  // The deadline belongs to the oldest unanswered stop. Further stops only raise the count, so
  // quick changes of position cannot keep postponing the time-out.
  if (stopped_++ == 0) {
    stop_deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(settings_.StopSeconds));
  }
}

void EngineSession::StartAgain() {
  // Searching or waiting to: the newest position is still wanted.
  const bool wanted = search_waiting_ || open_searches_ > stopped_;
  const std::string notice = notice_;
  // Start zeroes both search counters, so wanted has to be worked out before this call. With 2
  // open and 1 stopped a search is still wanted; with 1 open and 1 stopped, as after Halt, none
  // is.
  if (!Start(program_)) return;
  notice_ = notice;
  search_waiting_ = wanted;
  changed_ = true;
}

// Runs once per started engine, after uciok, when offered_ is complete. Options are matched
// without regard to case but sent in the engine's own spelling.
void EngineSession::SendOptions() {
  auto offered = [&](const std::string& name) -> const Offered* {
    for (const Offered& o : offered_) {
      if (Lower(o.Name) == Lower(name)) return &o;
    }
    return nullptr;
  };
  std::vector<std::string> missing;
  for (const EngineOption& option : settings_.Options) {
    const Offered* o = offered(option.Name);
    if (o == nullptr) {
      if (option.Named) missing.push_back(option.Name);
      continue;
    }
    std::string value = option.Value;
    if (o->Spin && !option.Named) {
      // The program's own default within what the engine allows.
      const long v = std::strtol(value.c_str(), nullptr, 10);
      // A default Hash of 256 becomes 128 for an engine whose maximum is 128. The inner max keeps
      // the upper bound from lying below the lower one, which std::clamp does not allow.
      value = std::to_string(std::clamp(v, o->Min, std::max(o->Min, o->Max)));
    }
    Send("setoption name " + o->Name + " value " + value);
  }
  if (settings_.MultiPvNamed && !offers_multipv_) missing.emplace_back("MultiPV");
  std::string notice = settings_.Problems;
  if (!missing.empty()) {
    if (!notice.empty()) notice += "; ";
    notice += "the engine has no option";
    for (size_t i = 0; i < missing.size(); ++i) notice += (i == 0 ? " " : ", ") + missing[i];
    notice += ": skipped";
  }
  // Once a session, however often the engine is started again.
  if (!notice.empty() && !options_told_) {
    notice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(notice[0])));
    Notice(notice);
    options_told_ = true;
  }
}

// The first failure is the one kept: later calls return at once, so a follow-up error cannot
// replace the original reason. The engine process is ended too.
void EngineSession::Fail(const std::string& why) {
  if (phase_ == Phase::Failed) return;
  phase_ = Phase::Failed;
  failure_ = why;
  changed_ = true;
  process_.Stop(settings_.GraceSeconds);
}

void EngineSession::Handle(const std::string& line) {
  if (HasControl(line)) {
    Fail("The chess engine writes no UCI text: " + Quoted(line));
    return;
  }
  std::string_view rest;
  const std::string_view word = FirstWord(line, &rest);
  // Cleared for each line, so at the end of the output it tells whether bestmove was the very last
  // thing said. Poll uses this to tell an engine that finished from one that broke off.
  last_was_bestmove_ = false;
  switch (phase_) {
    case Phase::Greeting:
      if (word == "id") {
        std::string_view value;
        if (FirstWord(rest, &value) == "name") {
          const size_t start = value.find_first_not_of(" \t");
          name_ = start == std::string_view::npos ? "" : std::string(value.substr(start));
          changed_ = true;
        }
      } else if (word == "option") {
        const std::string name = OptionName(rest);
        Offered o;
        o.Name = name;
        o.Spin = SpinRange(rest, o.Min, o.Max);
        if (!name.empty()) offered_.push_back(o);
        if (name == "MultiPV") {
          offers_multipv_ = true;
          multipv_max_ = OptionMax(rest);
        }
        if (name == "UCI_AnalyseMode") offers_analyse_mode_ = true;
      } else if (word == "uciok") {
        // Set before anything is sent, since SendSearch later sizes lines_ by it. isready comes
        // last, so readyok confirms that the engine has worked through all the options.
        multipv_ = offers_multipv_ ? std::clamp(settings_.MultiPv, 1, multipv_max_) : 1;
        SendOptions();
        if (offers_multipv_) Send("setoption name MultiPV value " + std::to_string(multipv_));
        if (offers_analyse_mode_) Send("setoption name UCI_AnalyseMode value true");
        Send("ucinewgame");
        Send("isready");
        phase_ = Phase::Readying;
        deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(settings_.AnswerSeconds));
        changed_ = true;
      } else if (++banner_lines_ > kMostBannerLines) {
        // Only lines that are neither id, option nor uciok are counted; the 1001st of them ends
        // the attempt.
        Fail("The chess engine does not speak UCI: " + Quoted(line));
      }
      break;
    case Phase::Readying:
      if (word == "readyok") {
        phase_ = Phase::Ready;
        changed_ = true;
        if (search_waiting_) SendSearch();
      }
      break;
    case Phase::Searching:
    case Phase::Finished:
      if (word == "info") {
        // Only the newest search's lines count; an older one was stopped.
        if (phase_ == Phase::Searching && open_searches_ <= 1) HandleInfo(line);
      } else if (word == "bestmove") {
        const std::string_view move = FirstWord(rest);
        // "(none)" and "0000" are what engines answer when there is no move to play, so they count
        // as a proper end of the search. The move itself is not stored.
        if (move != "(none)" && move != "0000" && !IsUciMove(move)) {
          Fail("The chess engine's output makes no sense: " + Quoted(line));
          return;
        }
        last_was_bestmove_ = true;
        // Bestmoves come in the order the searches were sent, so this one belongs to the oldest.
        // With 2 open and 1 stopped, the first bestmove leaves 1 and 0 and the phase stays
        // Searching; the second leaves 0 open and the phase becomes Finished.
        if (open_searches_ > 0) --open_searches_;
        if (stopped_ > 0 && --stopped_ > 0) {
          // The engine answers: the next stopped search has its own time.
          stop_deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(settings_.StopSeconds));
        }
        if (open_searches_ == 0 && phase_ == Phase::Searching) {
          phase_ = Phase::Finished;
          changed_ = true;
        }
      }
      break;
    default: break;
  }
}

// Counters are taken from any info line that has them, a negative value meaning the field was
// absent. A line of moves is stored only if it has an exact score and fits position_.
void EngineSession::HandleInfo(const std::string& line) {
  Info info;
  std::string why;
  if (!ParseInfo(line, info, why)) {
    Fail("The chess engine's output makes no sense: " + why);
    return;
  }
  if (info.IsString) return;
  if (info.Depth >= 0 && info.Depth != depth_) {
    depth_ = info.Depth;
    changed_ = true;
  }
  if (info.SelDepth >= 0) seldepth_ = info.SelDepth;
  if (info.Nodes >= 0) nodes_ = info.Nodes;
  if (info.TimeMs >= 0) time_ms_ = info.TimeMs;
  if (info.Nps >= 0) {
    nps_ = info.Nps;
  } else if (info.Nodes >= 0 && info.TimeMs > 0) {
    // Worked out when the engine gives no nps: 50000 nodes in 250 ms make 200000 per second. The
    // test for TimeMs above 0 prevents a division by zero.
    nps_ = info.Nodes * 1000 / info.TimeMs;
  }
  // A score that is only a bound is passed over, so the last exact score and its moves stay on
  // show.
  if (!info.HasScore || info.Value.Bound) return;
  std::vector<std::string> shown;
  // The moves are checked against position_, which is already the newest position. Info of an
  // older search must therefore be held back in Handle, or a sound engine would be failed here.
  if (!LineInListing(position_, info.Pv, shown, why)) {
    Fail("The chess engine's output makes no sense: " + why);
    return;
  }
  // Keeps the index below within lines_, which has multipv_ entries.
  if (info.MultiPv > multipv_) return;
  EngineLine& target = lines_[static_cast<size_t>(info.MultiPv - 1)];
  target.Reported = true;
  target.Depth = std::max(info.Depth, 0);
  target.Value = info.Value;
  target.Moves = info.Pv;
  changed_ = true;
}

// Drives the whole session: reads lines, lets Handle advance the phase, then looks at how the read
// ended and at the deadlines. Nothing the engine says takes effect between calls.
bool EngineSession::Poll(int timeout_ms) {
  // What changed since the last poll, by a call in between too (Search).
  const auto changed = [this] {
    const bool c = changed_;
    changed_ = false;
    return c;
  };
  if (phase_ == Phase::Idle || phase_ == Phase::Failed || ended_) return changed();
  const bool waiting = phase_ == Phase::Greeting || phase_ == Phase::Readying;
  if (waiting || stopped_ > 0) {
    const auto until = waiting ? deadline_ : stop_deadline_;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    // The cast to milliseconds drops the fraction, so one is added to avoid waking just before the
    // deadline: 0.4 ms left waits 1 ms, not 0. A deadline already past gives a read that does not
    // wait. timeout_ms must not be negative, as it is the upper bound.
    timeout_ms = static_cast<int>(std::clamp<long long>(left + 1, 0, timeout_ms));
  }
  std::vector<std::string> lines;
  const ReadResult result = process_.Read(timeout_ms, lines);
  for (const std::string& line : lines) {
    Handle(line);
    if (phase_ == Phase::Failed) {
      // The return value already reports the failure, so the flag is cleared to keep the next poll
      // from reporting it again.
      changed_ = false;
      return true;
    }
  }
  if (result == ReadResult::TooLong) {
    Fail("The chess engine writes no UCI text: a line of more than 64 KiB");
  } else if (result == ReadResult::Closed) {
    // The lines read together with the close were handled above, so a final bestmove has already
    // been counted when the ending is judged.
    process_.Stop(settings_.GraceSeconds);
    if (phase_ == Phase::Finished && open_searches_ == 0 && process_.EndText().empty()) {
      // Its search ended with bestmove, then the engine did: done, as a
      // one-shot engine is. Another search starts it again.
      ended_ = true;
      return changed();
    }
    if (last_was_bestmove_ && process_.EndText().empty() &&
        (phase_ == Phase::Searching || phase_ == Phase::Finished)) {
      // It answered stop and ended, before the newer search it was given:
      // a new engine for that one.
      StartAgain();
      return changed();
    }
    const std::string how = process_.EndText();
    Fail("The chess engine stopped unexpectedly" + (how.empty() ? std::string() : " (" + how + ")"));
  } else if ((phase_ == Phase::Greeting || phase_ == Phase::Readying) && Clock::now() >= deadline_) {
    // Checked after the lines are handled: an answer that arrived with this read has already moved
    // the phase or the deadline on and is not called late.
    Fail(std::string("The chess engine did not answer: no ") +
         (phase_ == Phase::Greeting ? "uciok" : "readyok") + " within " + Seconds(settings_.AnswerSeconds));
  } else if (stopped_ > 0 && Clock::now() >= stop_deadline_) {
    // It goes on with a search it was told to stop, and so never reaches
    // the newer one: a new engine, and a word of why.
    Notice("The chess engine did not answer stop within " + Seconds(settings_.StopSeconds) +
           ": started again");
    StartAgain();
  }
  return changed();
}

void EngineSession::Stop() {
  if (process_.Running()) {
    if (phase_ == Phase::Searching) Send("stop");
    process_.Stop(settings_.GraceSeconds);
  }
  // A failed session stays Failed, so Failure() can still be read after the engine is gone; only
  // Start leaves that phase.
  if (phase_ != Phase::Failed) phase_ = Phase::Idle;
}

}  // namespace gambitry::engine
