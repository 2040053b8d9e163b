// SPDX-License-Identifier: GPL-3.0-or-later
// A PGN file read as a stream of games: the text of one game at a time, so
// that a file of any size takes the memory of its largest game, and a
// caller that wants game K reads no further than its end.
#pragma once

#include <istream>
#include <string>

#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

// Cuts the input where the reader would end a game: after the result that
// ends its movetext (outside every variation), or before the tag pair that
// starts the next game. Comments, escape lines and tag values are seen
// through, so a "[" or a result inside them cuts nothing; a comment before
// the tag pairs belongs to the game they start. Lines may end in LF, CRLF
// or CR; byte order marks are dropped wherever they stand. A game whose
// text is not UTF-8 is read as Windows-1252 (so a file may mix the two,
// game by game). Of a game longer than kMostGameBytes only the first
// kMostGameBytes + 1 bytes are kept, which the reader refuses.
class PgnGameSplitter {
 public:
  explicit PgnGameSplitter(std::istream& in) : in_(in) {}

  // The next game's text and the place in the file where it starts; false
  // at the end of the input (Failed() tells a read error from the end).
  bool Next(std::string& text, SourcePlace& start);
  // The same without keeping the text: to count games.
  bool Skip();
  // Whether anything but blanks follows the last game returned.
  bool MoreFollows();
  bool Failed() const { return failed_; }
  // Whether a game returned so far was not UTF-8 and was read as Windows-1252.
  bool ReadAsLatin1() const { return latin1_; }

 private:
  bool Cut(std::string* text, SourcePlace& start);
  int Get();   // the next byte, -1 at the end
  int Peek();  // the same without taking it
  void Count(int c);

  std::istream& in_;
  char buffer_[1 << 16];
  size_t at_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool latin1_ = false;
  bool after_cr_ = false;  // the last byte taken was a CR
  int line_ = 1;
  int column_ = 1;
};

// What a tool says, once per file, of one read as Windows-1252: "NAME is
// not UTF-8; read as Latin-1 (Windows-1252)".
std::string Latin1Notice(const std::string& shown);

}  // namespace gambitry::pgn
