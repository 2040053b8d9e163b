// SPDX-License-Identifier: GPL-3.0-or-later
// What an imported game holds beyond moves and comments: its tag pairs in
// the order read, its result, and the annotation symbols of its moves.
// They are kept in TAGS.PGN in the game's comment directory, a file the
// program reads for the printed listing's symbols (its comment files are
// TXTllnnn.DAT) and changes only to drop the symbols of moves taken back,
// so saving or commenting the game in the program keeps it. The file is PGN:
// the tag pairs, then one comment "[%nag LINE MOVE N...]" per annotated
// move (line number, the move's node number, its symbols) with its
// "[%movekey ...]", then "[%mainline ...]", then the result.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/comments.h"
#include "pgn/pgn_tree.h"

namespace gambitry::pgn {

// (line, node number of the move) -> its annotation symbols.
using NagMap = std::map<std::pair<int, int>, std::vector<int>>;

// The engine's evaluation of a position of the record, kept by the
// annotation as "[%evalof LINE NODE KEY EVAL MARK BETTER]" ("-" for an
// empty EVAL or BETTER).
struct KeptEval {
  uint32_t Key = 0;    // the position's key (PositionKey) when it was judged
  std::string Eval;    // from White's side, "+0.35", "#-2"; "" for a mate given
  int Mark = 0;        // the symbol the engine gave the move to it, 0 none
  std::string Better;  // the engine's move instead, in SAN, where it marked one
};
// (line, node number of the position) -> its evaluation.
using EvalMap = std::map<std::pair<int, int>, KeptEval>;

struct GameTags {
  std::vector<PgnTag> Tags;
  std::string Result = "*";
  NagMap Nags;
  // The keys of the moves the symbols were made for, and of line 0 when the
  // result was read (files/comments.h); absent in files kept before them.
  std::map<std::pair<int, int>, uint32_t> Keys = {};
  std::optional<uint32_t> MainLine = std::nullopt;
  EvalMap Evals = {};
};

// At an import: the keys of rec's moves that carry symbols, and of its line
// 0 when the result is not "*".
void StampKeys(GameTags& tags, const RecordState& rec);

// At an export: only the symbols and evaluations of moves rec still holds
// as they were made, and the result only while line 0 is unchanged since the import
// ("*" otherwise).
void KeepWhatStillHolds(GameTags& tags, const RecordState& rec);

// Whether there is anything a game made in the program would not have (it
// exports the roster of unknown values and the open result).
bool HasAnything(const GameTags& tags);

// The text of the file.
std::string TagsFileText(const GameTags& tags);

// Reads the file's text; false and why when it is no such file.
bool ReadTagsFile(std::string_view text, GameTags& tags, std::string& why);

// The SetUp and FEN tags put to rec's start: gone for a game from the
// opening position, else [SetUp "1"] and [FEN "..."] after the roster's
// last tag (or first, without a roster): after ExportTags, right after the
// roster.
void PutStartTags(std::vector<PgnTag>& tags, const RecordState& rec);

// The tags an export writes, in the PGN standard's order: the seven-tag
// roster first, in its order, each missing one put in ("?", the date
// "????.??.??") and Result set to result; then the other stored tags in
// the order read.
std::vector<PgnTag> ExportTags(const std::vector<PgnTag>& stored, const std::string& result);

}  // namespace gambitry::pgn
