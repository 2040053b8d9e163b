// SPDX-License-Identifier: GPL-3.0-or-later
// Comments on positions: one file of 16-byte rows per position, in a
// directory named after the game. The names and the row layout; the editor
// is the shell's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/state.h"

namespace gambitry {

// A position of the record, named as its comment file names it: the line
// and the node number of the move that leads to it (0 for the line's start).
using CommentPosition = std::pair<int, int>;

// The row layout of a comment file, for the editor and gambitry-pgn alike.
// Record k is text row k: 16 PC character codes, no line ends.
inline constexpr int kCommentRowWidth = 16;
// Rows of a file that are shown and kept; more is no comment.
inline constexpr int kMostCommentRows = 30000;
// A cell never typed into shows as this filler, and a row the file does not
// hold (past its end, or unreadable) as a row of it.
inline constexpr char kCommentFiller = '*';
inline constexpr std::string_view kUnwrittenCommentRow = "****************";
static_assert(kUnwrittenCommentRow.size() == kCommentRowWidth);

// Row k (1 up) as the editor shows it while the file does not hold it, n
// the rows the editor opened the file with: the filler within those, blank
// in the extension typed beyond them. The editor writes such a row like
// this when it writes a later one, so the file holds what the screen shows.
std::string UnwrittenCommentRow(int k, int n);

// A row read from a file as the editor shows it: zero bytes (the gaps older
// versions left before a row written further down) show as the filler,
// being cells never typed into.
std::string ShownCommentRow(std::string_view row);

// The whole rows of a comment file's bytes, each as ShownCommentRow gives
// it; a final part row is not a row (the editor never shows it).
std::vector<std::string> CommentFileRows(std::string_view file_bytes);

// What was typed into a shown row: the row without the filler at its end.
std::string_view TypedPartOfRow(std::string_view row);

// The rows of a comment file for text of PC character codes typed in one
// go: cut into rows, the last filled up with the filler. "" for "".
std::string CommentRowsFor(std::string_view pc_text);

// The directory a game name gives: its part before the first ".".
std::string CommentDirectory(std::string_view game_name);
// The message of a comment the disk will not take (a read-only directory,
// a full disk); what was typed stays on screen until the editor closes.
inline constexpr std::string_view kCommentNotWritten = "Comment cannot be written";

// The name of the comment file of line (0..99) and node_num (0..999, 0 the
// line's start), and its inverse:
// "TXTllnnn.DAT", the file's name in the comment directory;
std::string CommentLeafName(int line, int node_num);
// "BASE\TXTllnnn.DAT" for a game name (CommentDirectory, then the leaf).
std::string CommentFileName(std::string_view game_name, int line, int node_num);
// The line and node number a leaf name (any case) gives; none for any other
// name (TAGS.PGN, a name with a folder, too few or other characters).
std::optional<CommentPosition> ParseCommentName(std::string_view leaf);

// The most bytes a file of a comment directory (a comment file, TAGS.PGN)
// is read with when a save under a new name takes it along; a larger one
// is no file of this program's.
inline constexpr size_t kMostCommentFolderFileBytes = size_t{16} << 20;

// Beside the comment files an imported game keeps TAGS.PGN, whose
// "[%nag LINE NODE N...]" commands give the annotation symbols of a move.
inline constexpr std::string_view kTagsFileName = "TAGS.PGN";
// Tags and symbols of one game; far more than that is no file of ours.
inline constexpr size_t kMostTagsBytes = size_t{16} << 20;
// The numbers of the first such command in text (with "$" before a number
// allowed); false when there is none, it holds fewer than three, or a
// symbol is not one of $0 to $255.
bool ParseNagCommand(std::string_view text, std::vector<int>& numbers);

// A game from a set-up position keeps its start in TAGS.PGN as the
// standard tags [SetUp "1"] and [FEN "..."]; the placement is also line 0's
// start board in the HBD file. A game from the opening position has neither.
// The FEN tag's value, "" when the text has none.
std::string StartFenTag(std::string_view tags_text);
// The text with its SetUp and FEN tags set to rec's start: removed for a
// game from the opening position, else put after the other tags (a text
// with no tags at all becomes a file of the two). Anything else stays as
// it was, byte for byte.
std::string WithStartTags(std::string_view tags_text, const RecordState& rec);
// The first line of TAGS.PGN.
inline constexpr std::string_view kTagsFileHead =
    "; The tags, result and annotation symbols of this game, kept by gambitry-pgn.\n";

// What an imported game kept for PGN belongs to the moves it was made for,
// not to whatever the record holds under the same numbers later (a move
// taken back and replaced, a game saved over the name). So TAGS.PGN keeps,
// beside the symbols of a move, a key of that move:
//   [%movekey LINE NODE K]  K the key of the move and the moves before it;
//   [%mainline K]           K the key of line 0 as a whole, for the result.
// A key is a 32-bit hash of the squares (and promotion) of every move on
// the way from the game's start; equal keys mean the same moves.
std::optional<uint32_t> MoveKey(const RecordState& rec, int line, int node_num);
// The key of line 0 (its last move's; the empty path's for no move).
uint32_t MainLineKey(const RecordState& rec);
std::string MoveKeyCommand(int line, int node_num, uint32_t key);
std::string MainLineCommand(uint32_t key);
// The commands in text: every [%movekey ...] by its position, and the
// first [%mainline ...] (none when absent or damaged).
std::map<std::pair<int, int>, uint32_t> MoveKeyCommands(std::string_view text);
std::optional<uint32_t> MainLineCommandOf(std::string_view text);
// Whether the symbols kept for (line, node_num) still belong to the move the
// record holds there: it holds one, and its key is the one kept (a file
// kept without keys, from before them, is taken at its word).
bool StillTheMove(const RecordState& rec, const std::map<std::pair<int, int>, uint32_t>& keys, int line,
                  int node_num);

// A key of the position (line, node_num) and of the way to it: the move's
// key (MoveKey) for a move, for a line's start the key of its branch move;
// none when rec holds no such position. Equal keys in two records: the
// comment of one belongs to the same position in the other.
std::optional<uint32_t> PositionKey(const RecordState& rec, int line, int node_num);

// The positions of before that after no longer has: every move deleted,
// and the start of every line freed. Their comments and annotation symbols
// belong to nothing any more (a move recorded later under the same numbers
// is another move).
std::vector<CommentPosition> PositionsGone(const RecordState& before, const RecordState& after);

// The text of TAGS.PGN without the commands ("[%nag ...]" and the like)
// that name one of the positions gone; a brace comment left empty goes too.
std::string WithoutCommandsOf(std::string_view text, const std::vector<CommentPosition>& gone);

}  // namespace gambitry
