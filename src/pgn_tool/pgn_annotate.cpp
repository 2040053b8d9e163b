// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_tool/pgn_annotate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <ostream>
#include <thread>

#include "pgn/san.h"
#include "rules/notation.h"
#include "rules/position.h"

namespace gambitry::pgn {
namespace {

// The main line played out: the nodes of its moves, the positions before
// each and after the last.
struct MainLine {
  // Nodes[i] is the move played from Positions[i] and leads to Positions[i + 1], so Positions has
  // one entry more. The pointers reach into the game's own tree and hold only while the Children
  // vectors that contain those nodes do not move.
  std::vector<PgnNode*> Nodes;
  std::vector<chess::Position> Positions;
};

// A game without a FEN tag starts from the opening position.
bool StartOf(const PgnGame& game, chess::Position& start, std::string& why) {
  start = chess::Position::Start();
  const std::string fen = game.Tag("FEN");
  if (fen.empty()) return true;
  if (const std::string bad = chess::Position::FromFen(fen, start); !bad.empty()) {
    why = "its FEN tag cannot be read: " + bad;
    return false;
  }
  // An en passant square without the pawn that passed it allows no capture.
  const int ep = start.EnPassant();
  const chess::Colour passed = chess::Other(start.SideToMove());
  // The pawn stands one rank beyond the square it passed: after White's e2-e4 the square is e3 and
  // the pawn is on e4, 8 higher. Without an en passant square this number means nothing, and the
  // test below checks for that before it calls At.
  const int pawn = ep + (passed == chess::kWhite ? 8 : -8);
  if (ep != chess::kNoSquare && start.At(pawn) != chess::MakePiece(passed, chess::kPawn))
    start.SetEnPassant(chess::kNoSquare);
  return true;
}

bool PlayOut(PgnGame& game, MainLine& line, std::string& why) {
  chess::Position pos;
  if (!StartOf(game, pos, why)) return false;
  line.Positions.push_back(pos);
  // The first child is the main move and the others are variations, so following front() gives the
  // main line.
  for (PgnNode* node = &game.Root; !node->Children.empty();) {
    PgnNode* next = &node->Children.front();
    chess::Move move;
    if (const std::string bad = ParseSan(pos, next->San, move); !bad.empty()) {
      why = next->San + " " + bad;
      return false;
    }
    pos = pos.Play(move);
    line.Nodes.push_back(next);
    line.Positions.push_back(pos);
    node = next;
  }
  return true;
}

// The engine's line from pos as moves of a variation (up to its first
// move that is not legal there).
PgnNode Variation(chess::Position pos, const std::vector<std::string>& uci) {
  PgnNode head;
  std::vector<PgnNode> chain;
  for (size_t k = 0; k < uci.size() && k < engine::kMostBetterPlies; ++k) {
    chess::Move move;
    if (!chess::FromUci(pos, uci[k], move).empty()) break;
    PgnNode node;
    node.San = chess::ToSan(pos, move);
    chain.push_back(std::move(node));
    pos = pos.Play(move);
  }
  // Links the moves from the tail, since moving a node takes its children along: of three moves,
  // the third goes into the second, then the second into the first. An empty chain skips the loop
  // and leaves head with an empty San, which AnnotateGame tests.
  for (size_t k = chain.size(); k-- > 1;) chain[k - 1].Children.push_back(std::move(chain[k]));
  if (!chain.empty()) head = std::move(chain.front());
  return head;
}

// An empty eval removes the old comment and adds none.
void SetEval(PgnNode& node, const std::string& eval) {
  std::erase_if(node.CommentsAfter, [](const std::string& c) { return c.rfind("[%eval ", 0) == 0; });
  if (!eval.empty()) node.CommentsAfter.push_back("[%eval " + eval + "]");
}

}  // namespace

int MainLinePlies(const PgnGame& game) {
  int n = 0;
  for (const PgnNode* node = &game.Root; !node->Children.empty(); node = &node->Children.front()) ++n;
  return n;
}

// Plays the main line out, has all its positions searched, and only then touches the tree, so a
// failure leaves game unchanged.
bool AnnotateGame(engine::EngineSession& session, PgnGame& game, const AnnotateChoices& choices,
                  const std::function<void()>& searched, std::string& why) {
  MainLine line;
  if (!PlayOut(game, line, why)) return false;
  engine::LineSearch search(session, line.Positions, choices.Go);
  for (size_t done = 0; !search.Step(1000);) {
    // One Step may finish several positions, so the callback catches up, once for each.
    for (; done < search.Done(); ++done) searched();
  }
  if (!search.Failure().empty()) {
    why = search.Failure();
    return false;
  }
  // v[i] belongs to line.Positions[i]: move i, counted from 1, is judged by v[i - 1] before it and
  // v[i] after it.
  const auto& v = search.Verdicts();
  // Variations go in last to first: a parent's children move when one is
  // added, and the nodes further down stay where they are.
  for (size_t i = line.Nodes.size(); i >= 1; --i) {
    PgnNode& node = *line.Nodes[i - 1];
    if (v[i].Known) SetEval(node, engine::VerdictEval(v[i]));
    const engine::MoveJudgement j = engine::JudgeMove(v[i - 1], v[i], choices.Thresholds);
    // A move that already has a symbol keeps it, and gets no better line either.
    if (j.Mark == 0 || !node.Nags.empty()) continue;
    node.Nags.push_back(j.Mark);
    if (j.Mark != engine::kMistakeNag && j.Mark != engine::kBlunderNag) continue;
    // Starts from the position before the judged move, so it belongs beside that move, among the
    // parent's children.
    PgnNode better = Variation(line.Positions[i - 1], v[i - 1].Best);
    PgnNode& parent = i == 1 ? game.Root : *line.Nodes[i - 2];
    // Compares with the played move and existing variations, so that no first move appears twice.
    const bool known = std::any_of(parent.Children.begin(), parent.Children.end(),
                                   [&](const PgnNode& c) { return c.San == better.San; });
    if (!better.San.empty() && !known) parent.Children.push_back(std::move(better));
  }
  return true;
}

bool AnnotateGames(std::vector<PgnGame>& games, const std::string& program, engine::EngineSettings settings,
                   int jobs, const AnnotateChoices& choices, std::ostream& err, bool terminal,
                   std::string& why) {
  long total_moves = 0;
  // A line of n plies has n + 1 positions to search, the start included.
  for (const PgnGame& g : games) total_moves += MainLinePlies(g) + 1;
  std::atomic<size_t> next{0};
  std::atomic<long> positions{0};
  std::atomic<size_t> finished{0};
  std::mutex lock;
  std::string first_failure;
  const auto started = std::chrono::steady_clock::now();
  auto progress = [&] {
    if (!terminal) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long done = positions.load();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // With 300 of 1000 positions done in 60 seconds the rate is 5, which leaves 700 / 5 = 140
    // seconds.
    const long left = rate > 0 ? std::lround(static_cast<double>(total_moves - done) / rate) : 0;
    // lock guards err and first_failure, which the workers share; the counters are atomic and need
    // no lock.
    std::lock_guard<std::mutex> hold(lock);
    err << "\rgambitry-pgn: annotating: " << finished.load() << " of " << games.size() << " games done, "
        << std::lround(rate) << " moves/s, about " << left << " s left   " << std::flush;
  };
  auto work = [&] {
    engine::EngineSession session(settings);
    bool started_engine = false;
    // next++ hands each index to one worker only, so no two threads touch the same game, and a
    // worker that is done early takes the next one waiting.
    for (size_t k = next++; k < games.size(); k = next++) {
      std::string failure;
      // The engine starts with the worker's first game and then serves its later ones.
      if (!started_engine && !session.Start(program)) {
        failure = session.Failure();
      } else {
        started_engine = true;
        PgnGame copy = games[k];
        if (AnnotateGame(
                session, copy, choices,
                [&] {
                  ++positions;
                  progress();
                },
                failure))
          games[k] = std::move(copy);
      }
      ++finished;
      progress();
      if (!failure.empty()) {
        std::lock_guard<std::mutex> hold(lock);
        // The first failure in time is kept, which need not be the lowest game number when several
        // workers run.
        if (first_failure.empty()) first_failure = "game " + std::to_string(k + 1) + ": " + failure;
      }
    }
    session.Stop();
  };
  std::vector<std::thread> threads;
  // More workers than games would have nothing to do: 8 jobs for 3 games give 3 threads. The inner
  // max keeps the upper bound at 1 for an empty list, as clamp needs it no lower than the lower
  // bound.
  const int n = std::clamp(jobs, 1, static_cast<int>(std::max<size_t>(1, games.size())));
  for (int t = 0; t < n; ++t) threads.emplace_back(work);
  // The workers hold references to this function's locals, so all must end before it returns or
  // reads first_failure.
  for (std::thread& t : threads) t.join();
  if (terminal) err << "\n";
  why = first_failure;
  return first_failure.empty();
}

}  // namespace gambitry::pgn
