// SPDX-License-Identifier: GPL-3.0-or-later
// A PGN game as a tree of moves, between the reader, the writer and the
// record conversions.
#pragma once

#include <string>
#include <vector>

namespace gambitry::pgn {

// Where a token was read: line and column from 1; 0 for a tree that was not read.
struct SourcePlace {
  int Line = 0;
  int Column = 0;
};

struct PgnNode {
  std::string San;  // the move that leads here; empty at the root
  SourcePlace Place;
  // Comments between "(" and the move: only on a variation's first move.
  std::vector<std::string> CommentsBefore;
  // Comments on the position the move leads to (at the root: before the
  // first move).
  std::vector<std::string> CommentsAfter;
  // Annotation symbols on the move ($1 for "!", ...), in the order read.
  std::vector<int> Nags;
  // [0] continues this line; the others are variations, alternatives to [0].
  std::vector<PgnNode> Children;
};

struct PgnTag {
  std::string Name;
  std::string Value;
  SourcePlace Place;
};

struct PgnGame {
  std::vector<PgnTag> Tags;  // in file order
  PgnNode Root;
  std::string Result = "*";

  // The value of a tag, "" when absent.
  std::string Tag(const std::string& name) const {
    for (const PgnTag& tag : Tags) {
      if (tag.Name == name) return tag.Value;
    }
    return "";
  }
};

}  // namespace gambitry::pgn
