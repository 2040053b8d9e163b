// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the PGN tests: game records made move by move the way the
// board records them (no test for check), positions from a list of pieces,
// and a description of a record to compare two records by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pgn_tool/game_folder.h"
#include "rules/position.h"
#include "state/state.h"

namespace gambitry::pgn::testing {

class GameBuilder {
 public:
  GameBuilder();

  // Plays moves in square notation ("e2e4"; "e7e8n" promotes to a knight,
  // a promotion without a letter to a queen) as line `line`, hung on record
  // `after` (-1: at the opening position; line 0 starts in record 0), the
  // way the board records them: castling by a king's two-square step from
  // its home square, en passant by a pawn's diagonal step to an empty
  // square. Returns the record of the line's last move.
  int16_t Line(int line, int16_t after, std::string_view moves);
  // The record of the move numbered node_num in line.
  int16_t Node(int line, int node_num) const;
  void Comment(int line, int node_num, std::string text) { comments[{line, node_num}] = std::move(text); }
  // The game's files in dir, comment rows as the editor writes them.
  void Save(const std::filesystem::path& dir, const std::string& base) const;

  std::unique_ptr<RecordState> rec;
  CommentMap comments;

 private:
  BoardCells BoardAfter(int16_t node) const;
};

// "line 2 (line 1 move 4): e7e5 g1f3xMT..." for every line with moves.
std::string DescribeRecord(const RecordState& rec);

// A position from "WK e1, WR h1, BK e8" (castling allowed where king and
// rook stand at home), side to move as given.
chess::Position PositionFrom(std::string_view pieces, bool white_to_move);
// The position after moves in square notation played from pos; every move
// must be legal (else the test fails and the rest is skipped).
chess::Position Play(chess::Position pos, std::string_view moves);
// The legal move from..to (with promotion letter, a queen when none) of
// pos; none when it has no such move.
std::optional<chess::Move> Find(const chess::Position& pos, std::string_view square_move);

// The PGN text a record exports to, through its files in a temporary
// directory as the tool reads them.
std::string ExportText(const GameBuilder& game);

// Record-made games for the tests: nested lines, special moves, lines at
// the end of their parents, numbering gaps, and moves the board accepts
// but standard chess refuses (their records in refused).
struct RecordSample {
  std::string name;
  std::shared_ptr<GameBuilder> game;
  std::set<int16_t> refused;
};
std::vector<RecordSample> RecordSamples();

// What one run of gambitry-pgn gave: its exit status and both outputs.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};
// gambitry-pgn run in dir with args, input on its standard input.
ToolRun Tool(const std::filesystem::path& dir, const std::vector<std::string>& args,
             const std::string& input = "");

// The tree a record's export must have, from the record alone: one node a
// line, "depth uci", in text order (a move, its variations, then what
// follows it); refused moves and all that hangs on them left out.
std::string ExpectedTree(const RecordState& rec, const std::set<int16_t>& refused);
// The same form for PGN text, moves read with ParseSan ("?" for a move it
// cannot read).
std::string TreeOfPgn(std::string_view pgn);

}  // namespace gambitry::pgn::testing
