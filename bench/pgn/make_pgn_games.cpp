// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a PGN file of many games for the speed measurement of
// gambitry-pgn: random legal games (a fixed seed, so every run writes the
// same file) with the seven-tag roster and more, variations, comments with
// accented letters and annotation symbols.
//   make_pgn_games COUNT FILE.pgn [--distinct [--from K] [--roster] | --plain PLIES]
// By default a thousand games are written again and again under other
// tags. With --distinct every game is its own: one of a few openings, each
// known in two move orders that transpose, then random legal moves, so an
// index of the file meets both common positions and a long tail of single
// games; its players come from a pool of 400 (5,000 games each in a
// million), each with a rating of their own (a game in twenty without
// them), its dates from 1990 to 2024 (one in twenty unknown), and half of
// the games have no ECO tag. --from K writes the games after the first K
// of that sequence (games that no file of K games or fewer holds: what is
// added to a database of those), --roster only the seven tags of the
// roster (no ratings, no ECO). With --plain PLIES every game is a main line
// of PLIES random legal moves (fewer where one side is mated), nothing
// else: the annotation's measurement.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pgn/pgn_writer.h"
#include "pgn/san.h"
#include "rules/notation.h"
#include "rules/position.h"

namespace {

using namespace gambitry::pgn;
namespace chess = gambitry::chess;

struct Random {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t Next(uint32_t below) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state % below);
  }
};

// A line of up to plies random legal moves from pos, as a chain of nodes
// hanging from parent; some moves carry a comment, a symbol or a variation.
void RandomLine(Random& random, chess::Position pos, int plies, int depth, PgnNode& parent) {
  PgnNode* at = &parent;
  for (int i = 0; i < plies; ++i) {
    chess::MoveList moves;
    pos.LegalMoves(moves);
    if (moves.size() == 0) return;
    const size_t chosen = random.Next(static_cast<uint32_t>(moves.size()));
    const chess::Move& move = moves.moves[chosen];
    PgnNode node;
    node.San = chess::ToSan(pos, move);
    if (random.Next(12) == 0) node.Nags.push_back(static_cast<int>(1 + random.Next(6)));
    if (random.Next(20) == 0)
      node.CommentsAfter.push_back("Der L\u00e4ufer f\u00fcr den Springer, \u00bd Punkt");
    // A variation: another move here, a few plies long.
    if (depth < 2 && moves.size() > 1 && random.Next(15) == 0) {
      const chess::Move& other =
          moves.moves[(random.Next(static_cast<uint32_t>(moves.size() - 1)) + 1 + chosen) %
                      static_cast<size_t>(moves.size())];
      PgnNode alternative;
      alternative.San = chess::ToSan(pos, other);
      RandomLine(random, pos.Play(other), static_cast<int>(2 + random.Next(6)), depth + 1, alternative);
      at->Children.push_back(std::move(node));
      at->Children.push_back(std::move(alternative));
    } else {
      at->Children.push_back(std::move(node));
    }
    at = &at->Children.front();
    pos = pos.Play(move);
  }
}

// Openings in pairs of move orders that reach the same position.
constexpr const char* kOpenings[] = {
    "e4 e5 Nf3 Nc6 Bb5", "Nf3 Nc6 e4 e5 Bb5", "d4 Nf6 c4 e6 Nc3",    "c4 e6 d4 Nf6 Nc3",
    "e4 c5 Nf3 d6 d4",   "Nf3 d6 e4 c5 d4",   "d4 d5 c4 e6 Nc3 Nf6", "c4 e6 Nc3 d5 d4 Nf6",
    "e4 e6 d4 d5",       "d4 e6 e4 d5",       "Nf3 d5 g3 Nf6 Bg2",   "g3 d5 Bg2 Nf6 Nf3",
    "e4 c6 d4 d5",       "d4 c6 e4 d5",       "c4 c5 Nc3 Nc6 g3",    "g3 c5 c4 Nc6 Nc3",
};

// The position after an opening's moves, their nodes hanging from parent;
// the last node is returned for the rest of the game.
PgnNode* PlayOpening(const char* moves, chess::Position& pos, PgnNode& parent) {
  PgnNode* at = &parent;
  std::string text(moves);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    chess::Move move;
    if (!ParseSan(pos, text.substr(start, end - start), move).empty()) break;
    PgnNode node;
    node.San = chess::ToSan(pos, move);
    at->Children.push_back(std::move(node));
    at = &at->Children.front();
    pos = pos.Play(move);
    start = end + 1;
  }
  return at;
}

// COUNT games of plies random moves each, only the moves.
int WritePlain(long count, int plies, std::ofstream& out) {
  Random random;
  for (long i = 0; i < count; ++i) {
    PgnGame game;
    chess::Position pos = chess::Position::Start();
    PgnNode* at = &game.Root;
    for (int k = 0; k < plies; ++k) {
      chess::MoveList moves;
      pos.LegalMoves(moves);
      if (moves.size() == 0) break;
      const chess::Move& move = moves.moves[random.Next(static_cast<uint32_t>(moves.size()))];
      PgnNode node;
      node.San = chess::ToSan(pos, move);
      at->Children.push_back(std::move(node));
      at = &at->Children.front();
      pos = pos.Play(move);
    }
    game.Tags = {{"Event", "Annotation bench", {}}, {"Round", std::to_string(i + 1), {}}};
    out << WritePgn(game);
  }
  out.close();
  return out ? 0 : 1;
}

// The options after --distinct; false on one it does not know.
bool Options(int argc, char** argv, long& from, bool& roster) {
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--from" && i + 1 < argc) {
      from = std::strtol(argv[++i], nullptr, 10);
    } else if (option == "--roster") {
      roster = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool distinct = argc >= 4 && std::string(argv[3]) == "--distinct";
  const bool plain = argc == 5 && std::string(argv[3]) == "--plain";
  long from = 0;
  bool roster = false;
  if ((argc != 3 && !distinct && !plain) || (distinct && !Options(argc, argv, from, roster))) {
    std::fprintf(stderr,
                 "usage: make_pgn_games COUNT FILE.pgn [--distinct [--from K] [--roster] | --plain PLIES]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10) + from;
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (plain) return WritePlain(count, static_cast<int>(std::strtol(argv[4], nullptr, 10)), out);
  // A thousand distinct games, written again and again under other tags:
  // the file reads like one of that many different games.
  Random random;
  std::vector<PgnGame> bases(1000);
  const char* results[] = {"1-0", "0-1", "1/2-1/2", "*"};
  for (PgnGame& base : bases) {
    RandomLine(random, chess::Position::Start(), static_cast<int>(40 + random.Next(80)), 0, base.Root);
    base.Result = results[random.Next(4)];
  }
  for (long i = 0; i < count; ++i) {
    PgnGame game;
    if (distinct) {
      chess::Position pos = chess::Position::Start();
      PgnNode* rest = PlayOpening(kOpenings[random.Next(std::size(kOpenings))], pos, game.Root);
      RandomLine(random, pos, static_cast<int>(30 + random.Next(80)), 0, *rest);
      game.Result = results[random.Next(4)];
    } else {
      game = bases[static_cast<size_t>(i % 1000)];
    }
    const std::string n = std::to_string(i + 1);
    if (distinct) {
      constexpr unsigned kPool = 400;
      const auto white = static_cast<unsigned>(random.Next(kPool));
      const auto black = (white + 1 + static_cast<unsigned>(random.Next(kPool - 1))) % kPool;
      const auto name = [](unsigned p) {
        // A few with accents, as real lists have them.
        return (p % 7 == 0 ? std::string("M\u00fcller-") : std::string("Player ")) + std::to_string(p) +
               ", " + static_cast<char>('A' + p % 26) + ".";
      };
      const auto rating = [](unsigned p) { return std::to_string(1800 + (p * 37) % 1000); };
      const bool rated = random.Next(20) != 0;
      const bool dated = random.Next(20) != 0;
      const auto two = [](unsigned v) {
        // Appended: GCC 12 warns of an overlap in "x" + std::string&&.
        std::string text(v < 10 ? "0" : "");
        text += std::to_string(v);
        return text;
      };
      game.Tags = {{"Event", "Bench open " + std::to_string(i / 1000 + 1), {}},
                   {"Site", "Z\u00fcrich", {}},
                   {"Date",
                    dated ? std::to_string(1990 + random.Next(35)) + "." +
                                two(1 + static_cast<unsigned>(random.Next(12))) + "." +
                                two(1 + static_cast<unsigned>(random.Next(28)))
                          : "????.??.??",
                    {}},
                   {"Round", n, {}},
                   {"White", name(white), {}},
                   {"Black", name(black), {}},
                   {"Result", game.Result, {}}};
      // The same random numbers drawn either way: the games stay those of the sequence.
      if (random.Next(2) == 0 && !roster) game.Tags.push_back({"ECO", "C" + std::to_string(10 + i % 90), {}});
      if (rated && !roster) {
        game.Tags.push_back({"WhiteElo", rating(white), {}});
        game.Tags.push_back({"BlackElo", rating(black), {}});
      }
      if (i >= from) out << WritePgn(game);
      continue;
    }
    game.Tags = {
        {"Event", "Bench open " + std::to_string(i / 1000 + 1), {}},
        {"Site", "Z\u00fcrich", {}},
        {"Date",
         std::to_string(1900 + i % 120) + ".0" + std::to_string(1 + i % 9) + ".1" + std::to_string(i % 10),
         {}},
        {"Round", n, {}},
        {"White", "Player " + std::to_string(i % 977) + ", A.", {}},
        {"Black", "Player " + std::to_string(i % 983) + ", B.", {}},
        {"Result", game.Result, {}},
        {"ECO", "C" + std::to_string(10 + i % 90), {}},
        {"WhiteElo", std::to_string(2000 + i % 700), {}},
        {"BlackElo", std::to_string(2000 + i % 650), {}}};
    out << WritePgn(game);
  }
  out.close();
  return out ? 0 : 1;
}
