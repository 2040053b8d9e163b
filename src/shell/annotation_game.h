// SPDX-License-Identifier: GPL-3.0-or-later
// What annotating a line does to the game, apart from the screen: its
// evaluations and marks into TAGS.PGN as the game holds it, the better
// lines of mistakes into the record, and the plies the graph shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/annotation.h"
#include "files/comments.h"
#include "pgn/game_tags.h"
#include "state/state.h"

namespace gambitry::annotation {

inline const std::string kTagsLeaf{kTagsFileName};
inline constexpr int kClipCp = 500;       // the graph's edge: five pawns
inline constexpr int kLossClipCp = 1000;  // beyond ten pawns a game is won

// One ply of the graph; ply 0 is the line's start.
struct GraphPly {
  int16_t Node = -1;
  std::string Move;  // "12... Qxd5"
  bool Known = false;
  std::string Eval;
  int WhiteCp = 0;    // for the graph: clipped to five pawns
  int LossBasis = 0;  // for the mean loss: to ten pawns, as the marks count
  std::string Symbol;
  std::string Better;
  bool WhiteMoved = false;
};

// What annotating found that the record should get: a better line from
// the position before the move of index Ply (1 up).
struct BetterLine {
  size_t Ply = 0;
  std::vector<std::string> Moves;
};

// The game's TAGS.PGN as it holds it; false with why when it holds one
// that cannot be read.
bool ReadTags(State& s, pgn::GameTags& tags, std::string& why);
// Every position of the line has its evaluation kept in tags.
bool Annotated(const RecordState& rec, const pgn::GameTags& tags, int line, const engine::LinePositions& lp);
// The graph's plies of line, from the kept evaluations and the symbols of
// tags_text.
std::vector<GraphPly> GraphOf(const RecordState& rec, const pgn::GameTags& tags, const std::string& tags_text,
                              int line, const engine::LinePositions& lp);
// The verdicts of the line's positions into tags; the better lines to add.
std::vector<BetterLine> Judge(const RecordState& rec, int line, const engine::LinePositions& lp,
                              const std::vector<engine::PositionVerdict>& v, const engine::MarkThresholds& t,
                              pgn::GameTags& tags);
// The better lines played as new lines of the record; how many found no
// free line.
int AddLines(State& s, int line, const std::vector<BetterLine>& lines);
// Back on line at the move of node index node (-1: the line's start), the
// panel drawn.
void GoToMove(State& s, int line, int16_t node);

}  // namespace gambitry::annotation
