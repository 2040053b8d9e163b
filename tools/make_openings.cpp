// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the opening table eco.pgn (one game per named position: its ECO
// code, opening and variation names, and the moves that reach it) into C++
// source: the positions' Zobrist keys, sorted, with their codes and names,
// so that any order of moves that reaches a position finds its name.
//   make_openings eco.pgn OUT.cpp
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "rules/notation.h"
#include "rules/zobrist.h"

namespace {

using namespace gambitry;

struct Named {
  int Code = 0;
  std::string Name;
  int Plies = 0;
};

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// "B90" as 190: the letter's hundreds and the number.
int CodeOf(const std::string& eco) {
  if (eco.size() != 3 || eco[0] < 'A' || eco[0] > 'E' || eco[1] < '0' || eco[1] > '9' || eco[2] < '0' ||
      eco[2] > '9') {
    return -1;
  }
  return (eco[0] - 'A') * 100 + (eco[1] - '0') * 10 + (eco[2] - '0');
}

// The position the game's moves reach and how many plies; false on a move
// that does not play.
bool Reached(const pgn::PgnGame& game, chess::Position& pos, int& plies) {
  pos = chess::Position::Start();
  plies = 0;
  chess::MoveList legal;
  for (const pgn::PgnNode* node = &game.Root; !node->Children.empty(); node = &node->Children.front()) {
    chess::Move move;
    pos.LegalMoves(legal);
    if (!chess::FromSan(pos, legal, node->Children.front().San, move).empty()) return false;
    pos = pos.Play(move);
    ++plies;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_openings eco.pgn OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_openings: cannot open %s\n", argv[1]);
    return 1;
  }
  pgn::PgnGameSplitter games(in);
  std::string text;
  pgn::SourcePlace start;
  // The first name of a position stays: the table lists the main names first.
  std::map<uint64_t, Named> named;
  int deepest = 0;
  while (games.Next(text, start)) {
    pgn::PgnGame game;
    pgn::PgnReadError error;
    if (!pgn::ReadMainLine(text, start, game, error)) {
      std::fprintf(stderr, "make_openings: %s:%d: %s\n", argv[1], error.Place.Line, error.Message.c_str());
      return 1;
    }
    chess::Position pos;
    int plies = 0;
    const int code = CodeOf(game.Tag("ECO"));
    if (code < 0 || !Reached(game, pos, plies) || plies == 0) {
      std::fprintf(stderr, "make_openings: %s:%d: not an opening of the table\n", argv[1], start.Line);
      return 1;
    }
    std::string name = game.Tag("Opening");
    if (const std::string variation = game.Tag("Variation"); !variation.empty()) name += ", " + variation;
    named.emplace(chess::ZobristKey(pos), Named{code, name, plies});
    deepest = std::max(deepest, plies);
  }
  if (games.Failed() || named.empty()) {
    std::fprintf(stderr, "make_openings: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << "// Made by make_openings from " << argv[1] << ": do not edit.\n"
      << "#include \"database/openings.h\"\n\nnamespace gambitry::database {\n\n"
      << "extern const OpeningEntry kOpeningTable[] = {\n";
  for (const auto& [key, n] : named) {
    out << "    {0x" << std::hex << key << std::dec << "ull, " << n.Code << ", " << n.Plies << ", "
        << Quoted(n.Name) << "},\n";
  }
  out << "};\nextern const size_t kOpeningCount = " << named.size() << ";\n"
      << "extern const int kOpeningMostPlies = " << deepest << ";\n\n}  // namespace gambitry::database\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_openings: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
