// SPDX-License-Identifier: GPL-3.0-or-later
// A PGN file read as a stream of games: the text of one game at a time, so
// that a file of any size takes the memory of its largest game, and a
// caller that wants game K reads no further than its end.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

// Cuts the input where the reader would end a game: after the result that
// ends its movetext, or before the tag pair that starts the next game.
// Comments, escape lines and tag values are seen through, so a "[" or a
// result inside them cuts nothing.
class PgnGameSplitter {
 public:
  explicit PgnGameSplitter(std::istream& in) : in_(in) {}

  // The next game's text and the place in the file where it starts; false
  // at the end of the input (Failed() tells a read error from the end).
  bool Next(std::string& text, SourcePlace& start);
  // Whether anything but blanks follows the last game returned.
  bool MoreFollows();
  bool Failed() const { return failed_; }
  // The byte offset in the input of the last game returned, and of what
  // has been read so far.
  uint64_t StartOffset() const { return start_offset_; }
  uint64_t Offset() const { return offset_; }

 private:
  enum class Mode { Between, Tags, TagPair, TagValue, Movetext, Brace, ToLineEnd, Reserved };

  int Get();   // the next byte, -1 at the end
  int Peek();  // the same without taking it
  void Count(int c);

  std::istream& in_;
  char buffer_[1 << 16];
  size_t at_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool started_ = false;
  int line_ = 1;
  int column_ = 1;
  uint64_t offset_ = 0;
  uint64_t start_offset_ = 0;
};

}  // namespace gambitry::pgn
