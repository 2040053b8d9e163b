// SPDX-License-Identifier: GPL-3.0-or-later
// The index's cutting of a PGN file into games: the same cuts, places,
// offsets and texts as pgn::PgnGameSplitter (the tests compare them), at
// a few operations a byte, so that the one thread that cuts keeps up with
// the threads that parse.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "pgn/pgn_tree.h"

namespace gambitry::database {

class GameCutter {
 public:
  explicit GameCutter(std::istream& in);

  // As PgnGameSplitter::Next: the next game's text (read as Windows-1252
  // when it is not UTF-8) and where it starts; false at the end.
  bool Next(std::string& text, pgn::SourcePlace& start);
  bool Failed() const { return failed_; }
  uint64_t StartOffset() const { return start_offset_; }

  struct CutState;  // where the cut stands between two bytes

 private:
  bool Cut(std::string& text, pgn::SourcePlace& start);
  void RunOf(CutState& s, std::string& text, size_t& length);
  bool Byte(CutState& s, int c, bool column_one, std::string& text, size_t& length);
  void Refill();
  int Peek();
  void Take(int c);
  void Run(std::string& text, size_t& length, uint8_t stop, CutState* symbol);

  std::istream& in_;
  std::vector<char> buffer_;
  size_t at_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool after_cr_ = false;
  int line_ = 1;
  int column_ = 1;
  uint64_t offset_ = 0;
  uint64_t start_offset_ = 0;
};

}  // namespace gambitry::database
