// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "record/game_fixture.h"
#include "rules/board.h"
#include "rules/special_moves.h"

namespace gambitry {
namespace {

using testing::EmptyBoard;
using testing::Frame;
using testing::FrameOf;
using testing::Game;
using testing::With;

// Cells are numbered rank times ten plus file, so 11 is a1 and 88 is h8. The run from 11 to 88
// also passes over border cells between the ranks, such as 19 and 20, and these must agree on both
// boards too.
void ExpectInStep(const Game& g) {
  for (int k = 11; k <= 88; ++k) EXPECT_EQ(g.s.Pos.DisplayBoard[k], g.s.Pos.Board[k]) << "cell " << k;
}

// The drop f3 to g5 is made by hand instead of through Play: the display is changed first, the two
// cells are copied to Board, and only then is AppendMove called. That leaves the test free to put
// a cell out of step just before the append.
TEST(SpecialMoveTest, OrdinaryCaptureKeepsMaterialAndDoesNotCopyTheDisplay) {
  Game g;
  g.SetPosition(With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {36, "WN"}, {57, "BB"}}));
  const Code code = g.At(36);
  ShowMove(g.s, 36, 57, code, kFalse);
  ShowMove(g.s, 57, 57, code, kTrue);
  g.s.Pos.Board[36] = g.s.Pos.DisplayBoard[36];
  g.s.Pos.Board[57] = g.s.Pos.DisplayBoard[57];
  g.s.Pos.DisplayBoard[44] = Code("XX");  // a cell out of step stays out of step
  ASSERT_TRUE(AppendMove(g.s, 36, 57));
  EXPECT_EQ(g.s.Rec.NodeBuffer.Special, Code("RM"));
  EXPECT_EQ(g.s.Rec.NodeBuffer.Material, Code("BB"));
  EXPECT_EQ(g.Node(0).Material, Code("BB"));
  // A copy of the whole Board onto DisplayBoard would have wiped this marker, since no piece was
  // put on d4 in Board.
  EXPECT_EQ(g.s.Pos.DisplayBoard[44], Code("XX"));
}

// Cells by square name: "WK e1 BK e8 WR h1".
std::vector<std::pair<int, Code>> Cells(const std::string& text) {
  std::vector<std::pair<int, Code>> out;
  // An entry is five characters and a blank, hence the step of six. Adding 5 to i, rather than
  // taking it from size(), keeps short text from wrapping the unsigned size. "WK e1 BK e8" has 11
  // characters: i = 0 gives 15 with WK, i = 6 just fits and gives 85 with BK, and i = 12 ends the
  // loop.
  for (size_t i = 0; i + 5 <= text.size(); i += 6) {
    out.emplace_back(ParseSquareName(text[i + 3], text[i + 4]), Code(text[i], text[i + 1]));
  }
  return out;
}

// A board of the pieces given by square name; "" is the opening position.
BoardCells Pieces(const std::string& text) {
  if (text.empty()) return OpeningPosition();
  BoardCells board = EmptyBoard();
  // Squares the text leaves out stay empty, and a square named twice keeps the later piece.
  for (const auto& [square, code] : Cells(text)) board[square] = code;
  return board;
}

// Moves as "e2-e4", one after another, separated by blanks.
std::vector<std::pair<int, int>> Moves(const std::string& text) {
  std::vector<std::pair<int, int>> out;
  // Same layout as in Cells, with the dash skipped unread: "e2-e4 a7-a6" gives 25 to 45, then 71
  // to 61.
  for (size_t i = 0; i + 5 <= text.size(); i += 6) {
    out.emplace_back(ParseSquareName(text[i], text[i + 1]), ParseSquareName(text[i + 3], text[i + 4]));
  }
  return out;
}

// The last move of moves played on pieces (the ones before it stand): the
// special code and the capture it records, and the cells after it ("WR f1
// MT h1"). A refused move (special "") changes nothing at all.
struct SpecialCase {
  const char* name;
  const char* pieces;
  // The side to move before the first of the moves, not before the last one.
  bool white;
  const char* moves;
  const char* key;  // the promotion's answer
  const char* special;
  // "MT" when nothing was taken. For en passant it is the pawn beside the capturer, although the
  // square moved to was empty.
  const char* captured;
  // Only the squares named here are compared one by one. After e5-d6 en passant these are d5 and
  // e5, now empty, and d6 with the white pawn.
  const char* after;
};

const SpecialCase kSpecialCases[] = {
    {"white castles king side", "WK e1 BK e8 WR h1", true, "e1-g1", "", "CK", "MT",
     "MT e1 WR f1 WK g1 MT h1"},
    {"white castles queen side", "WK e1 BK e8 WR a1", true, "e1-c1", "", "CQ", "MT",
     "MT a1 MT b1 WK c1 WR d1 MT e1"},
    {"black castles king side", "WK e1 BK e8 BR h8", false, "e8-g8", "", "CK", "MT",
     "MT e8 BR f8 BK g8 MT h8"},
    {"black castles queen side", "WK e1 BK e8 BR a8", false, "e8-c8", "", "CQ", "MT",
     "MT a8 MT b8 BK c8 BR d8 MT e8"},
    // Nothing remembers that king or rook moved: back home, they castle.
    {"white castles after king and rook went and came back", "WK e1 WR h1 BK e8 BR a8", true,
     "e1-f1 e8-d8 f1-e1 d8-e8 h1-h2 a8-a7 h2-h1 a7-a8 e1-g1", "", "CK", "MT", "WR f1 WK g1 MT h1"},
    {"black castles after king and rook went and came back", "WK e1 WR h1 BK e8 BR a8", true,
     "e1-f1 e8-d8 f1-e1 d8-e8 h1-h2 a8-a7 h2-h1 a7-a8 e1-g1 e8-c8", "", "CQ", "MT", "MT a8 BK c8 BR d8"},
    {"the king one step right", "WK e1 BK e8 WR a1 WR h1", true, "e1-f1", "", "RM", "MT", "WK f1 WR h1"},
    {"the king one step left", "WK e1 BK e8 WR a1 WR h1", true, "e1-d1", "", "RM", "MT", "WK d1 WR a1 WR h1"},
    {"the king from f1 to g1", "WK f1 BK e8 WR h1", true, "f1-g1", "", "RM", "MT", "WK g1 WR h1"},
    // A king dropped on a castling square the table does not list is an
    // ordinary king move, refused: no rook moved, nothing lost.
    {"castling without a rook in the corner", "WK e1 BK e8", true, "e1-g1", "", "", "", ""},
    {"castling over a bishop", "WK e1 BK e8 WB f1 WR h1", true, "e1-g1", "", "", "", ""},
    {"castling queen side over a knight", "WK e1 BK e8 WN b1 WR a1", true, "e1-c1", "", "", "", ""},
    {"black castling out of turn", "WK e1 BK e8 BR h8", true, "e8-g8", "", "", "", ""},
    {"white takes en passant", "", true, "e2-e4 a7-a6 e4-e5 d7-d5 e5-d6", "", "EP", "BP",
     "MT d5 WP d6 MT e5"},
    {"black takes en passant", "", true, "b2-b3 e7-e5 b3-b4 e5-e4 d2-d4 e4-d3", "", "EP", "WP",
     "MT d4 BP d3 MT e4"},
    {"a straight step from rank five is no en passant", "", true, "e2-e4 d7-d5 e4-e5 f7-f5 e5-e6", "", "RM",
     "MT", "BP d5 WP e6 BP f5"},
    {"white promotes to a queen", "WK a1 BK h8 WP b7 BR c8 WN f1", true, "b7-b8", "Q", "PQ", "MT",
     "MT b7 WQ b8 BR c8"},
    {"white promotes to a knight, capturing", "WK a1 BK h8 WP b7 BR c8 WN f1", true, "b7-c8", "n", "PN", "BR",
     "MT b7 WN c8"},
    {"black promotes to a rook", "WK a1 BK h8 BP g2 BR c8 WN f1", false, "g2-g1", "r", "PR", "MT",
     "MT g2 BR g1 WN f1"},
    {"black promotes to a bishop, capturing", "WK a1 BK h8 BP g2 BR c8 WN f1", false, "g2-f1", "B", "PB",
     "WN", "MT g2 BB f1"},
};

// A fresh Game for each case plays the lead-up, copies the state, then plays the last move and
// compares. A refused move is held against the copies, an accepted one against its record, the
// boards and the screen.
TEST(SpecialMoveTest, EachKindAsTheRecordKeepsIt) {
  for (const SpecialCase& c : kSpecialCases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.SetPosition(Pieces(c.pieces), c.white);
    const std::vector<std::pair<int, int>> moves = Moves(c.moves);
    ASSERT_FALSE(moves.empty());
    // Stops one short of the end, so the last move is left for the checks. The lead-up is played
    // without a key and must stand in full, or the case would test another position.
    for (size_t i = 0; i + 1 < moves.size(); ++i) {
      ASSERT_TRUE(g.Play(moves[i].first, moves[i].second)) << "move " << i + 1;
    }
    const auto [from, to] = moves.back();
    // These are copies, not references, because Play changes the game in place and a refusal is
    // judged against the state before it.
    const BoardCells board = g.s.Pos.Board;
    const Frame frame = g.Screen();
    const auto nodes = g.s.Rec.NodeTable;
    const int16_t white_to_move = g.s.Pos.WhiteToMove;
    const bool stands = g.Play(from, to, c.key);
    // Checked ahead of the branch, so it holds for refused moves as well as accepted ones.
    EXPECT_EQ(g.Invariants(), "");
    if (*c.special == '\0') {
      EXPECT_FALSE(stands);
      EXPECT_EQ(g.s.Pos.Board, board);
      // Compared with the earlier Board, so the display must both be restored and agree with the
      // position.
      EXPECT_EQ(g.s.Pos.DisplayBoard, board);
      EXPECT_EQ(g.Screen(), frame);
      EXPECT_EQ(g.s.Pos.WhiteToMove, white_to_move);
      EXPECT_TRUE(g.s.Rec.NodeTable == nodes) << "a move was recorded";
      // The checks below read the record of the current move, and a refused move has none of its
      // own.
      continue;
    }
    ASSERT_TRUE(stands);
    const NodeRecord& n = g.Node(g.s.Rec.CurrentNode);
    EXPECT_EQ(n.Special, Code::FromText(c.special));
    EXPECT_EQ(g.s.Rec.NodeBuffer.Special, n.Special);
    EXPECT_EQ(n.Material, Code::FromText(c.captured));
    EXPECT_EQ(g.s.Rec.NodeBuffer.Material, n.Material);
    EXPECT_EQ(g.At(from), kEmpty);
    for (const auto& [square, code] : Cells(c.after)) EXPECT_EQ(g.At(square), code) << SquareName(square);
    ASSERT_NE(g.Scripted(), nullptr);
    // Promotion codes are the ones starting with P, and they ask for the piece exactly once.
    // Castling, en passant and ordinary moves must not ask at all. The count covers the lead-up
    // moves too.
    EXPECT_EQ(g.Scripted()->asked, c.special[0] == 'P' ? 1 : 0);
    ExpectInStep(g);
    EXPECT_EQ(g.Screen(), FrameOf(g.s.Pos.Board));
  }
}

TEST(SpecialMoveTest, WithoutACurrentNodeRecord1000StaysFree) {
  Game g;
  g.SetPosition(With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {18, "WR"}}));
  // NoNode can still be used as an index into the records, so a write through CurrentNode without
  // a check would land in this one. The copy shows whether that happened.
  const NodeRecord none = g.Node(NoNode);
  ShowMove(g.s, 15, 17, Code("WK"), kFalse);
  ShowMove(g.s, 17, 17, Code("WK"), kTrue);
  g.s.Pos.Board[15] = kEmpty;
  g.s.Pos.Board[17] = Code("WK");
  g.s.Rec.CurrentNode = NoNode;
  g.s.Rec.NodeBuffer.FromSquare = 15;
  g.s.Rec.NodeBuffer.ToSquare = 17;
  // Starts as an ordinary move. ApplySpecialMove has to find the castling from the king's 15 to
  // 17, change the code to CK and bring the rook from h1 to f1.
  g.s.Rec.NodeBuffer.Special = Code("RM");
  ApplySpecialMove(g.s);
  EXPECT_EQ(g.s.Rec.NodeBuffer.Special, Code("CK"));
  EXPECT_EQ(g.At(16), Code("WR"));
  EXPECT_EQ(g.Node(NoNode), none);
}

TEST(PredictSpecialTest, MatchesWhatTheMoveDoes) {
  Game g;
  g.SetPosition(With(EmptyBoard(), {{15, "WK"}, {85, "BK"}, {18, "WR"}, {72, "WP"}}));
  // The king is put on g1 before the question is asked, so the prediction is made on the board as
  // it stands after the drop. The rook is still on h1.
  g.s.Pos.Board[15] = kEmpty;
  g.s.Pos.Board[17] = Code("WK");
  EXPECT_EQ(PredictSpecial(g.s, 15, 17, -1), Code("CK"));
  g.s.Pos.Board[72] = kEmpty;
  g.s.Pos.Board[82] = Code("WP");
  // The pawn has reached b8 but no piece has been chosen yet, so the second letter is left open as
  // "?".
  EXPECT_EQ(PredictSpecial(g.s, 72, 82, -1), Code("P?"));
  EXPECT_EQ(PredictSpecial(g.s, 18, 28, -1), Code("RM"));
}

}  // namespace
}  // namespace gambitry
