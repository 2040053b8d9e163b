// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis.h"

#include <algorithm>
#include <cmath>

namespace gambitry::engine {
namespace {

// An engine may greet with a banner of its own before answering "uci";
// this many lines without uciok is no engine.
constexpr int kMostBannerLines = 1000;
// What of a line a message quotes.
constexpr size_t kQuoted = 40;

std::string Quoted(const std::string& line) {
  std::string text;
  for (const char c : line.substr(0, kQuoted)) {
    const auto u = static_cast<unsigned char>(c);
    text += u < 32 || u == 127 ? '?' : c;
  }
  if (line.size() > kQuoted) text += "...";
  return "\"" + text + "\"";
}

bool HasControl(const std::string& line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 32 && c != '\t') || u == 127;
  });
}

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
  for (std::string_view w = FirstWord(after, &after); !w.empty(); w = FirstWord(after, &after)) {
    if (w == "type") break;
    if (!name.empty()) name += ' ';
    name += w;
  }
  return name;
}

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

bool EngineSession::Start(const std::string& program) {
  Stop();
  failure_.clear();
  name_.clear();
  lines_.clear();
  depth_ = seldepth_ = 0;
  nodes_ = time_ms_ = 0;
  banner_lines_ = 0;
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

void EngineSession::Search(const FenFields& position, const std::string& go) {
  position_ = position;
  go_ = go;
  lines_.clear();
  depth_ = seldepth_ = 0;
  nodes_ = time_ms_ = 0;
  search_waiting_ = true;
  if (phase_ == Phase::Ready || phase_ == Phase::Finished) SendSearch();
}

void EngineSession::SendSearch() {
  search_waiting_ = false;
  lines_.assign(static_cast<size_t>(multipv_), EngineLine{});
  Send("position fen " + MakeFen(position_));
  Send(go_);
  phase_ = Phase::Searching;
  changed_ = true;
}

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
        if (name == "MultiPV") {
          offers_multipv_ = true;
          multipv_max_ = OptionMax(rest);
        }
        if (name == "UCI_AnalyseMode") offers_analyse_mode_ = true;
      } else if (word == "uciok") {
        multipv_ = offers_multipv_ ? std::clamp(settings_.MultiPv, 1, multipv_max_) : 1;
        if (offers_multipv_) Send("setoption name MultiPV value " + std::to_string(multipv_));
        if (offers_analyse_mode_) Send("setoption name UCI_AnalyseMode value true");
        Send("ucinewgame");
        Send("isready");
        phase_ = Phase::Readying;
        deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(settings_.AnswerSeconds));
        changed_ = true;
      } else if (++banner_lines_ > kMostBannerLines) {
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
      if (word == "info") {
        HandleInfo(line);
      } else if (word == "bestmove") {
        const std::string_view move = FirstWord(rest);
        if (move != "(none)" && move != "0000" && !IsUciMove(move)) {
          Fail("The chess engine's output makes no sense: " + Quoted(line));
          return;
        }
        phase_ = Phase::Finished;
        changed_ = true;
      }
      break;
    default: break;  // after the search: nothing more is read
  }
}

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
  if (!info.HasScore || info.Value.Bound) return;
  std::vector<std::string> shown;
  if (!LineInListing(position_, info.Pv, shown, why)) {
    Fail("The chess engine's output makes no sense: " + why);
    return;
  }
  if (info.MultiPv > multipv_) return;
  EngineLine& target = lines_[static_cast<size_t>(info.MultiPv - 1)];
  target.Reported = true;
  target.Depth = std::max(info.Depth, 0);
  target.Value = info.Value;
  target.Moves = info.Pv;
  changed_ = true;
}

bool EngineSession::Poll(int timeout_ms) {
  changed_ = false;
  if (phase_ == Phase::Idle || phase_ == Phase::Failed) return false;
  const bool waiting = phase_ == Phase::Greeting || phase_ == Phase::Readying;
  if (waiting) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    timeout_ms = static_cast<int>(std::clamp<long long>(left + 1, 0, timeout_ms));
  }
  std::vector<std::string> lines;
  const ReadResult result = process_.Read(timeout_ms, lines);
  for (const std::string& line : lines) {
    Handle(line);
    if (phase_ == Phase::Failed) return true;
  }
  if (result == ReadResult::TooLong) {
    Fail("The chess engine writes no UCI text: a line of more than 64 KiB");
  } else if (result == ReadResult::Closed) {
    process_.Stop(settings_.GraceSeconds);
    const std::string how = process_.EndText();
    Fail("The chess engine stopped unexpectedly" + (how.empty() ? std::string() : " (" + how + ")"));
  } else if ((phase_ == Phase::Greeting || phase_ == Phase::Readying) && Clock::now() >= deadline_) {
    Fail(std::string("The chess engine did not answer: no ") +
         (phase_ == Phase::Greeting ? "uciok" : "readyok") + " within " + Seconds(settings_.AnswerSeconds));
  }
  return changed_;
}

void EngineSession::Stop() {
  if (process_.Running()) {
    if (phase_ == Phase::Searching) Send("stop");
    process_.Stop(settings_.GraceSeconds);
  }
  if (phase_ != Phase::Failed) phase_ = Phase::Idle;
}

}  // namespace gambitry::engine
