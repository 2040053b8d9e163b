// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "files/comments.h"
#include "files/game_files.h"
#include "pgn/comment_text.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "pgn/san.h"
#include "pgn_tool/pgn_tool.h"
#include "record/game_record.h"
#include "rules/board.h"
#include "rules/cell_moves.h"
#include "rules/notation.h"
#include "support/machine.h"

namespace gambitry::pgn::testing {
namespace {

// Builds game records for the PGN tests and prints records and PGN text in forms that can be
// compared. GameBuilder plays moves through BoardMove, which notes them as the board does without
// checking that they are legal, and Save writes the result as game files. Find and Play work on
// chess::Position instead and accept legal moves alone. RecordSamples supplies shared games along
// with the nodes an export must refuse. ExpectedTree walks a record and TreeOfPgn walks PGN text
// in the same order, so equal strings mean equal move trees.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  std::string w;
  while (in >> w) {
    while (!w.empty() && w.back() == ',') w.pop_back();
    // A word made of commas alone is empty by now and is dropped.
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

// Reads the first two characters without a length check, so the name must have at least two.
Square SquareOf(std::string_view name) {
  return ParseSquareName(name[0], name[1]);
}

// The board's way of recording a move: returns the node fields. En passant
// is what the board takes for it: a pawn's step from rank 5 to 6 (4 to 3)
// onto the file where the previous move, two ranks along, ended on a pawn.
NodeRecord BoardMove(BoardCells& b, std::string_view move, const NodeRecord* previous) {
  NodeRecord n;
  n.FromSquare = SquareOf(move.substr(0, 2));
  n.ToSquare = SquareOf(move.substr(2, 2));
  const Code piece = b[n.FromSquare];
  // Read before the mover overwrites the square; afterwards the captured piece would be lost.
  n.Material = b[n.ToSquare];
  n.Special = Code("RM");
  b[n.ToSquare] = piece;
  b[n.FromSquare] = kEmpty;
  const int from = n.FromSquare;
  const int to = n.ToSquare;
  // Squares are rank times ten plus file, so 15 is e1 and 85 is e8. From 15 the king-side rook
  // goes 18 to 16, the queen-side rook 11 to 14. Nothing here asks whether the king has moved
  // before or passes an attacked square, which is what lets samples hold such castlings.
  if (piece.Kind() == 'K' && (from == 15 || from == 85) && (to == from + 2 || to == from - 2)) {
    const bool king_side = to == from + 2;
    n.Special = king_side ? Code("CK") : Code("CQ");
    const int rook_from = king_side ? from + 3 : from - 4;
    const int rook_to = king_side ? from + 1 : from - 1;
    b[static_cast<size_t>(rook_to)] = b[static_cast<size_t>(rook_from)];
    b[static_cast<size_t>(rook_from)] = kEmpty;
  } else if (piece.Kind() == 'P' && previous != nullptr &&
             ((RankOf(from) == 5 && RankOf(to) == 6) || (RankOf(from) == 4 && RankOf(to) == 3)) &&
             FileOf(previous->ToSquare) == FileOf(to) && b[previous->ToSquare].Kind() == 'P' &&
             b[previous->ToSquare].Colour() != piece.Colour() &&
             std::abs(RankOf(previous->ToSquare) - RankOf(previous->FromSquare)) == 2) {
    n.Special = Code("EP");
    // The target square was empty, so Material is set again from the pawn that just passed. After
    // d7d5, e5d6 takes the pawn off d5, not d6.
    n.Material = b[previous->ToSquare];
    b[previous->ToSquare] = kEmpty;
  } else if (piece.Kind() == 'P' && (RankOf(to) == 8 || RankOf(to) == 1)) {
    // The fifth character picks the piece, in either case; without one the pawn becomes a queen.
    const char letter = move.size() > 4 ? static_cast<char>(std::toupper(move[4])) : 'Q';
    n.Special = Code('P', letter);
    b[n.ToSquare] = Code(piece.Colour(), letter);
  }
  return n;
}

}  // namespace

GameBuilder::GameBuilder() : rec(std::make_unique<RecordState>()) {
  ResetGameRecord(*rec, OpeningPosition());
}

// Replays the moves that lead to a node from the opening position. PrevIndex runs across lines,
// because a line's first node points at the move it branches from, so one chain reaches back to
// the start. A negative node gives the opening position.
BoardCells GameBuilder::BoardAfter(int16_t node) const {
  std::vector<int16_t> path;
  for (int16_t x = node; x >= 0 && x < NoNode; x = rec->NodeTable[static_cast<size_t>(x)].PrevIndex) {
    path.insert(path.begin(), x);
  }
  BoardCells b = OpeningPosition();
  const NodeRecord* previous = nullptr;
  for (const int16_t x : path) {
    const NodeRecord& n = rec->NodeTable[static_cast<size_t>(x)];
    std::string move = SquareName(n.FromSquare) + SquareName(n.ToSquare);
    // The letter must be passed on, or an underpromotion would be replayed as a queen.
    if (n.Special.c[0] == 'P') move += n.Special.c[1];
    BoardMove(b, move, previous);
    // Points into the node table, not at a copy, so it stays valid in the next turn of the loop.
    previous = &n;
  }
  return b;
}

// Adds moves to a line after the given node, -1 standing for the opening position, and returns the
// index of the last move, or the given node if there are no moves. Numbers go on from the branch:
// a line after ply 2 starts with move 3.
int16_t GameBuilder::Line(int line, int16_t after, std::string_view moves) {
  RecordState& r = *rec;
  BoardCells b = BoardAfter(after);
  int16_t prev = after;
  int16_t number = after < 0 ? int16_t{0} : r.NodeTable[static_cast<size_t>(after)].NodeNum;
  if (line != 0) {
    r.LineTable[static_cast<size_t>(line)] =
        LineRecord{kTrue, number, after < 0 ? int16_t{0} : r.NodeTable[static_cast<size_t>(after)].LineNum};
    for (size_t k = 11; k <= 88; ++k) r.LineStartBoards[static_cast<size_t>(line)][k] = b[k];
    SetStartNumber(r, line, number);
    // Raised but not lowered, so lines may be added in any order and leave gaps.
    if (line > r.HighLine) r.HighLine = static_cast<int16_t>(line);
  }
  for (const std::string& move : Words(moves)) {
    // At a branch the previous move is the parent line's, so en passant is recognised on a line's
    // first move as well.
    NodeRecord n = BoardMove(b, move, prev >= 0 ? &r.NodeTable[static_cast<size_t>(prev)] : nullptr);
    const int16_t index = line == 0 && prev < 0 ? int16_t{0} : FindFreeNode(r);
    n.NodeNum = ++number;
    n.LineNum = static_cast<int16_t>(line);
    n.NextIndex = NoNode;
    n.PrevIndex = prev;
    // The forward link is set within one line only. Linking a branch would overwrite the parent's
    // own next move and cut off the rest of that line.
    if (prev >= 0 && r.NodeTable[static_cast<size_t>(prev)].LineNum == line) {
      r.NodeTable[static_cast<size_t>(prev)].NextIndex = index;
    }
    r.NodeTable[static_cast<size_t>(index)] = n;
    prev = index;
  }
  return prev;
}

// The arguments change order here: FindNode takes the move number first, then the line.
int16_t GameBuilder::Node(int line, int node_num) const {
  return FindNode(*rec, static_cast<int16_t>(node_num), static_cast<int16_t>(line));
}

void GameBuilder::Save(const std::filesystem::path& dir, const std::string& base) const {
  std::ofstream(dir / (base + ".GAM"), std::ios::binary) << EncodeGam(*rec);
  std::ofstream(dir / (base + ".HBD"), std::ios::binary) << EncodeHbd(*rec);
  if (comments.empty()) return;
  std::filesystem::create_directory(dir / base);
  for (const auto& [key, text] : comments) {
    const std::string name = CommentFileName(base, key.first, key.second);
    // What follows the backslash is the file name inside the folder. Without a backslash npos + 1
    // wraps to 0 and the whole name is kept.
    std::ofstream(dir / base / name.substr(name.find('\\') + 1), std::ios::binary) << CommentTextToRows(text);
  }
}

std::string DescribeRecord(const RecordState& rec) {
  std::string out;
  for (int line = 0; line <= rec.HighLine; ++line) {
    if (line > 0 && rec.LineTable[static_cast<size_t>(line)].InUse == 0) continue;
    int16_t x =
        line == 0 ? (HoldsMove(rec, 0) ? int16_t{0} : NoNode) : FindNode(rec, -1, static_cast<int16_t>(line));
    if (x >= NoNode) continue;
    out += "line " + std::to_string(line);
    const int16_t branch = rec.NodeTable[static_cast<size_t>(x)].PrevIndex;
    if (line > 0) {
      out += branch < 0
                 ? " (opening position)"
                 : " (line " + std::to_string(rec.NodeTable[static_cast<size_t>(branch)].LineNum) + " move " +
                       std::to_string(rec.NodeTable[static_cast<size_t>(branch)].NodeNum) + ")";
    }
    out += ":";
    // The line check ends the walk at a link into another line, and the step limit ends it even if
    // the links form a loop.
    for (int steps = 0;
         x < NoNode && rec.NodeTable[static_cast<size_t>(x)].LineNum == line && steps < kNodeCount; ++steps) {
      const NodeRecord& n = rec.NodeTable[static_cast<size_t>(x)];
      // Appended piece by piece: "x" + text trips a false -Wrestrict of GCC 12 at -O3.
      out += ' ';
      out += std::to_string(n.NodeNum);
      out += '.';
      out += SquareName(n.FromSquare);
      out += SquareName(n.ToSquare);
      if (n.Material != kEmpty) out.append(1, 'x').append(n.Material.Str());
      if (n.Special != Code("RM")) out.append(1, '/').append(n.Special.Str());
      x = n.NextIndex;
    }
    out += "\n";
  }
  return out;
}

chess::Position PositionFrom(std::string_view pieces, bool white_to_move) {
  BoardCells board = OpeningPosition();
  // Starting from the opening board keeps its border cells; the loop empties the squares between
  // them.
  for (int s = 11; s <= 88; ++s) {
    if (board[static_cast<size_t>(s)] != kBorder) board[static_cast<size_t>(s)] = kEmpty;
  }
  const std::vector<std::string> words = Words(pieces);
  // Words come in pairs, a piece code and then its square; an odd word at the end is ignored.
  for (size_t i = 0; i + 1 < words.size(); i += 2) board[SquareOf(words[i + 1])] = Code::FromText(words[i]);
  chess::Position pos = PositionOfCells(board, white_to_move);
  pos.SetCastlingRights(chess::RightsAtHome(pos));
  return pos;
}

std::optional<chess::Move> Find(const chess::Position& pos, std::string_view square_move) {
  const Square from = SquareOf(square_move.substr(0, 2));
  const Square to = SquareOf(square_move.substr(2, 2));
  const char letter = square_move.size() > 4 ? static_cast<char>(std::toupper(square_move[4])) : '\0';
  chess::MoveList legal;
  pos.LegalMoves(legal);
  for (const chess::Move& m : legal) {
    const char made = m.promotion == chess::kNoKind ? '\0' : " PNBRQK"[m.promotion];
    // Without a letter, a plain move or a queen promotion matches: "b7a8" finds the queen, "b7a8n"
    // the knight. A letter on a move that does not promote matches nothing.
    if (m.from == Index64(from) && m.to == Index64(to) && (made == letter || (letter == '\0' && made == 'Q')))
      return m;
  }
  return std::nullopt;
}

chess::Position Play(chess::Position pos, std::string_view moves) {
  for (const std::string& move : Words(moves)) {
    const std::optional<chess::Move> m = Find(pos, move);
    // An EXPECT, because gtest's fatal checks cannot be used in a function that returns a value.
    // An illegal move is reported and the position before it returned.
    EXPECT_TRUE(m.has_value()) << move << " is not legal";
    if (!m) return pos;
    pos = pos.Play(*m);
  }
  return pos;
}

// Goes through saved files and ReadSavedGame on purpose of comparison with what a stored game
// yields, so encoding, comment rows and reading are exercised along with the writer.
std::string ExportText(const GameBuilder& game) {
  gambitry::testing::TempDir dir;
  game.Save(dir.path(), "game");
  auto rec = std::make_unique<RecordState>();
  CommentMap comments;
  std::string why;
  EXPECT_TRUE(ReadSavedGame(dir.path(), "game", *rec, comments, why)) << why;
  return WritePgn(RecordToPgn(*rec, [&](int line, int node_num) {
    const auto it = comments.find({line, node_num});
    return it == comments.end() ? std::string() : it->second;
  }));
}

}  // namespace gambitry::pgn::testing

namespace gambitry::pgn::testing {

std::vector<RecordSample> RecordSamples() {
  std::vector<RecordSample> samples;
  const auto add = [&](std::string name) -> GameBuilder& {
    samples.push_back(RecordSample{std::move(name), std::make_shared<GameBuilder>(), {}});
    // The builder lives on the heap, so this reference survives growth of the vector. A reference
    // to a RecordSample itself does not, and is used below only until the next sample is added.
    return *samples.back().game;
  };
  {
    // Four levels of lines, comments on branch positions and line starts.
    GameBuilder& g = add("nested");
    g.Line(0, -1, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");
    g.Line(1, g.Node(0, 1), "c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6");
    g.Line(2, g.Node(1, 3), "b8c6 d2d4 c5d4 f3d4 g7g6");
    g.Line(3, g.Node(2, 6), "d1d4 c6d4 f3d4");
    // Branches after move 8, so c2c3 is move 9 and g2f3 move 11, the number used for the comment
    // on this line's end.
    g.Line(4, g.Node(3, 8), "c2c3 d4f3 g2f3");
    g.Line(5, g.Node(0, 2), "d2d4 e5d4");
    g.Line(6, -1, "d2d4 d7d5");
    g.Comment(0, 0, "The opening position");
    g.Comment(0, 1, "King's pawn, where lines 1 and 5 branch off");
    g.Comment(1, 0, "Start of line 1");
    g.Comment(1, 3, "Branch position of line 2");
    g.Comment(2, 6, "Branch position of line 3, a comment long enough for several rows");
    g.Comment(3, 0, "Start of line 3");
    g.Comment(3, 8, "Branch position of line 4");
    g.Comment(4, 0, "Start of line 4, three levels down");
    g.Comment(4, 11, "End of line 4");
    g.Comment(6, 0, "Line 6 at the opening position");
    g.Comment(0, 10, "End of the main line");
  }
  {
    // Castling four ways, en passant both ways, promotion to every piece.
    GameBuilder& g = add("special");
    g.Line(0, -1, "e2e4 g8f6 e4e5 d7d5 e5d6 e7e6 g1f3 f8d6 f1c4 e8g8 e1g1 b7b5 c4b3 b5b4 c2c4 b4c3");
    g.Line(1, -1, "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8");
    g.Line(2, -1, "a2a4 h7h5 a4a5 h5h4 a5a6 h4h3 a6b7 h3g2 b7a8q g2h1n");
    g.Line(3, g.Node(2, 8), "b7a8r");
    g.Line(4, g.Node(2, 9), "g2f1b");
    g.Line(5, g.Node(2, 8), "b7c8b");
    g.Line(6, g.Node(2, 9), "g2h1r");
    g.Comment(0, 5, "En passant by White");
    g.Comment(0, 16, "En passant by Black");
    g.Comment(2, 10, "Underpromotion");
  }
  {
    // Lines after the last move of their parents: continuations.
    GameBuilder& g = add("continuations");
    g.Line(0, -1, "d2d4 d7d5 c2c4");
    g.Line(1, g.Node(0, 3), "e7e6 b1c3");
    g.Line(2, g.Node(0, 3), "c7c6");
    g.Line(3, g.Node(1, 5), "g8f6 c1g5");
    g.Line(4, g.Node(3, 7), "f8e7");
    g.Line(5, -1, "e2e4 e7e5");
    g.Comment(0, 3, "Queen's gambit");
    g.Comment(1, 0, "Start of line 1");
    g.Comment(2, 0, "Start of line 2");
    g.Comment(3, 0, "Start of line 3");
    g.Comment(1, 5, "Branch position of line 3");
    g.Comment(5, 0, "Start of line 5");
  }
  {
    // Line 0 without moves, lines 1 and 4 free: numbers kept.
    GameBuilder& g = add("gaps");
    // HighLine ends at 5 while 1 and 4 hold nothing, so a walk over the lines has to pass over
    // unused numbers.
    g.Line(2, -1, "e2e4 e7e5");
    g.Line(3, -1, "d2d4");
    g.Line(5, g.Node(2, 2), "g1f3");
    g.Comment(0, 0, "Nothing in line 0");
    g.Comment(2, 0, "Start of line 2");
  }
  {
    // The f1 square is attacked when White castles.
    RecordSample& s =
        samples.emplace_back(RecordSample{"through-check", std::make_shared<GameBuilder>(), {}});
    GameBuilder& g = *s.game;
    g.Line(0, -1, "e2e4 b7b6 g2g3 c8a6 g1f3 e7e6 f1h3 d7d6 e1g1 a7a5 d2d3");
    g.Line(1, g.Node(0, 8), "b1c3");
    g.Line(2, g.Node(0, 9), "b8c6");
    g.Line(3, g.Node(2, 10), "a2a3");
    s.refused = {g.Node(0, 9)};
  }
  {
    // White ignores a check, Black takes the king.
    RecordSample& s = samples.emplace_back(RecordSample{"king-taken", std::make_shared<GameBuilder>(), {}});
    GameBuilder& g = *s.game;
    g.Line(0, -1, "e2e4 e7e5 d2d3 f8b4 g1f3 b4e1");
    g.Line(1, g.Node(0, 4), "c2c3 b4a5");
    s.refused = {g.Node(0, 5)};
  }
  {
    // The king went out and back, the board lets it castle.
    RecordSample& s = samples.emplace_back(RecordSample{"king-moved", std::make_shared<GameBuilder>(), {}});
    GameBuilder& g = *s.game;
    g.Line(0, -1, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1f1 f8c5 f1e1 d7d6 e1g1 c8g4");
    g.Line(1, g.Node(0, 10), "b1c3");
    s.refused = {g.Node(0, 11)};
  }
  {
    // An older board's en passant after a knight's move from rank 2 to rank 4;
    // and a branch line whose very first move is refused.
    RecordSample& s =
        samples.emplace_back(RecordSample{"board-en-passant", std::make_shared<GameBuilder>(), {}});
    GameBuilder& g = *s.game;
    g.Line(0, -1, "d2d4 e7e5 b1d2 e5e4 d2c4 e4d3 c2d3");
    g.Line(1, g.Node(0, 5), "g8f6");
    g.Line(2, g.Node(0, 2), "d4e5 f8b4 a2a3");
    g.Line(3, g.Node(2, 4), "g1f3");
    g.Line(4, g.Node(2, 4), "c2c3 b4a5");
    s.refused = {g.Node(0, 6), g.Node(2, 5), g.Node(3, 5)};
  }
  return samples;
}

namespace {

// Castling stays the king's own move, such as e1g1; a promotion is told by a Special code starting
// with P and adds its letter in lower case.
std::string Uci(const NodeRecord& n) {
  std::string uci = SquareName(n.FromSquare) + SquareName(n.ToSquare);
  if (n.Special.c[0] == 'P') uci += static_cast<char>(std::tolower(n.Special.c[1]));
  return uci;
}

// Prints a record's moves as rows of depth and move. It holds references, so the record and the
// refused set must outlive it, and Text appends to out_, so one object serves for one call.
class RecordTree {
 public:
  RecordTree(const RecordState& rec, const std::set<int16_t>& refused) : rec_(rec), refused_(refused) {}

  std::string Text() {
    Visit(-1, 0);
    return out_;
  }

 private:
  std::vector<int16_t> Children(int16_t x) const {
    std::vector<int16_t> kids;
    if (x < 0) {
      if (HoldsMove(rec_, 0)) kids.push_back(0);
    } else {
      const NodeRecord& n = rec_.NodeTable[static_cast<size_t>(x)];
      if (n.NextIndex < NoNode) kids.push_back(n.NextIndex);
    }
    for (int line = 1; line <= rec_.HighLine; ++line) {
      const int16_t first = FindNode(rec_, -1, static_cast<int16_t>(line));
      if (first < NoNode && rec_.NodeTable[static_cast<size_t>(first)].PrevIndex == x) kids.push_back(first);
    }
    // Done after collecting, so when the main continuation is refused the lowest-numbered line
    // left moves to the front and takes its place.
    std::erase_if(kids, [&](int16_t k) { return refused_.count(k) > 0; });
    return kids;
  }

  void Emit(int16_t x, int depth) {
    out_ += std::to_string(depth) + " " + Uci(rec_.NodeTable[static_cast<size_t>(x)]) + "\n";
  }

  // Follows the order of PGN text: the main move, each alternative with all that follows it, then
  // the rest of the main line. For 1. e4 e5 (1... c5 2. Nf3) 2. Nc3 the depths are 1, 2, 2, 3, 3.
  void Visit(int16_t x, int depth) {
    const std::vector<int16_t> kids = Children(x);
    if (kids.empty()) return;
    Emit(kids[0], depth + 1);
    for (size_t i = 1; i < kids.size(); ++i) {
      Emit(kids[i], depth + 1);
      Visit(kids[i], depth + 1);
    }
    Visit(kids[0], depth + 1);
  }

  const RecordState& rec_;
  const std::set<int16_t>& refused_;
  std::string out_;
};

void PgnTree(const PgnNode& node, const chess::Position& pos, int depth, std::string& out) {
  if (node.Children.empty()) return;
  std::vector<chess::Position> after;
  for (const PgnNode& child : node.Children) {
    chess::Move m;
    if (!ParseSan(pos, child.San, m).empty()) {
      // ParseSan returns an error text, empty on success. For a move it cannot read, the unchanged
      // position fills the slot, so after[i] still belongs to child i.
      after.push_back(pos);
      continue;
    }
    after.push_back(pos.Play(m));
  }
  const auto emit = [&](size_t i) {
    chess::Move m;
    // An unreadable move prints as "?", so the trees differ at that row and the walk goes on.
    std::string uci = "?";
    if (ParseSan(pos, node.Children[i].San, m).empty()) uci = chess::ToUci(m);
    out += std::to_string(depth + 1) + " " + uci + "\n";
  };
  emit(0);
  for (size_t i = 1; i < node.Children.size(); ++i) {
    emit(i);
    PgnTree(node.Children[i], after[i], depth + 1, out);
  }
  PgnTree(node.Children[0], after[0], depth + 1, out);
}

}  // namespace

std::string ExpectedTree(const RecordState& rec, const std::set<int16_t>& refused) {
  return RecordTree(rec, refused).Text();
}

// Replays from the standard opening position, so the text must be a game that starts there. Text
// that cannot be read comes back as a message, which then fails the comparison.
std::string TreeOfPgn(std::string_view pgn) {
  PgnGame game;
  PgnReadError error;
  if (!ReadFirstGame(pgn, game, error)) return "unreadable: " + error.Message;
  std::string out;
  PgnTree(game.Root, chess::Position::Start(), 0, out);
  return out;
}

// Hands back status, output and errors without judging them, so a test can expect a failure as
// well as a success.
ToolRun Tool(const std::filesystem::path& dir, const std::vector<std::string>& args,
             const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunPgnTool(args, dir, in, out, err);
  return ToolRun{status, out.str(), err.str()};
}

}  // namespace gambitry::pgn::testing
