// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "display/display_fixture.h"
#include "display/pictures.h"
#include "display/show_move.h"

namespace gambitry::testing {
namespace {

Pixel C(int square) {
  return CentreOf(square);
}
// The casts are required, since brace initialisation does not allow an int variable to be narrowed
// to int16_t.
Pixel At(int x, int y) {
  return Pixel{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// A code that no case moves or captures. It is put into CapturedCode before each call, so finding
// it afterwards proves that the call did not write there.
const Code kUntouched{"ZZ"};

// One ShowMove call on the opening position.
struct MoveCase {
  const char* name;
  // Without a value the piece is placed on the target and no source square is cleared.
  std::optional<Pixel> source;
  Pixel target;
  Code code;
  // When this is kTrue the picture of the dropped piece is not drawn, since dragging has already
  // put it there. Only the picture of a captured piece is toggled away.
  int16_t drop;
  std::vector<std::pair<int, Code>> board_before;  // Board cells set (not drawn) before the call
  std::vector<std::pair<int, Code>> shown_before;  // DisplayBoard cells set before the call
  // Differences from the state after shown_before, not from the opening position. Cells not listed
  // must stay unchanged.
  std::vector<std::pair<int, Code>> shown_after;   // DisplayBoard cells that end up different
  Code captured;                                   // CapturedCode afterwards
  // Toggles are xor, so an entry equal to an opening picture removes it, and the same entry given
  // twice has no effect.
  std::vector<Toggle> drawn;                       // pictures toggled beyond the opening position
  int refused;                                     // puts refused for leaving the view
};

// GoogleTest finds this function by its argument type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

// A move clears its source to MT if Board holds the moved code there, and otherwise copies Board's
// code: WN moved off square 25 leaves WP, replacing the XX. The target is written last, so a move
// within one square ends with the piece on it. A drop takes CapturedCode from Board with leading
// blanks moved behind, " P" giving "P ". At column 480 a pawn would start at 480 + 19 = 499,
// outside the view, so that put is refused while the source is still cleared.
const MoveCase kMoveCases[] = {
    {"MoveFromItsOwnSquare",
     C(25),
     C(35),
     "WP",
     kFalse,
     {},
     {},
     {{25, "MT"}, {35, "WP"}},
     kUntouched,
     {{"WP", 25}, {"WP", 35}},
     0},
    {"MoveFromTheA8Origin",
     At(0, 0),
     At(0, 50),
     "BR",
     kFalse,
     {},
     {},
     {{81, "MT"}, {61, "BR"}},
     kUntouched,
     {{"BR", 81}, {"BR", 61}},
     0},
    {"MoveOfMTDrawsNothing",
     C(25),
     C(35),
     "MT",
     kFalse,
     {},
     {{25, "XX"}},
     {{25, "WP"}, {35, "MT"}},
     kUntouched,
     {},
     0},
    {"MoveWithinOneSquareLeavesTheScreen",
     C(25),
     At(240, 150),
     "WP",
     kFalse,
     {},
     {},
     {{25, "WP"}},
     kUntouched,
     {{"WP", 25}, {"WP", 25}},
     0},
    {"MoveOffAnotherPieceOfTheSameCode",
     C(24),
     C(35),
     "WP",
     kFalse,
     {},
     {},
     {{24, "MT"}, {35, "WP"}},
     kUntouched,
     {{"WP", 24}, {"WP", 35}},
     0},
    {"MoveOffAnotherKindOfPieceCopiesBoard",
     C(25),
     C(35),
     "WN",
     kFalse,
     {},
     {{25, "XX"}},
     {{25, "WP"}, {35, "WN"}},
     kUntouched,
     {{"WN", 25}, {"WN", 35}},
     0},
    {"MoveOffAnEmptySquare",
     C(45),
     C(55),
     "WQ",
     kFalse,
     {},
     {},
     {{45, "MT"}, {55, "WQ"}},
     kUntouched,
     {{"WQ", 45}, {"WQ", 55}},
     0},
    {"PlaceOnAnEmptySquare",
     std::nullopt,
     C(45),
     "WQ",
     kFalse,
     {},
     {},
     {{45, "WQ"}},
     kUntouched,
     {{"WQ", 45}},
     0},
    {"PlaceOnItsOwnPictureRemovesIt",
     std::nullopt,
     C(75),
     "BP",
     kFalse,
     {},
     {},
     {},
     kUntouched,
     {{"BP", 75}},
     0},
    {"PlaceOfANonPieceDrawsNothing",
     std::nullopt,
     C(45),
     "XX",
     kFalse,
     {},
     {},
     {{45, "XX"}},
     kUntouched,
     {},
     0},
    {"DropOnAnEmptySquare", C(45), C(45), "WP", kTrue, {}, {}, {{45, "WP"}}, "MT", {}, 0},
    {"DropOnAPieceRemovesItsPicture", C(74), C(74), "WP", kTrue, {}, {}, {{74, "WP"}}, "BP", {{"BP", 74}}, 0},
    {"DropOnTheA8Origin", At(0, 0), At(0, 0), "WQ", kTrue, {}, {}, {{81, "WQ"}}, "BR", {{"BR", 81}}, 0},
    {"DropTrimsTheCapturedCode", C(45), C(45), "WP", kTrue, {{45, " P"}}, {}, {{45, "WP"}}, "P ", {}, 0},
    {"MoveIntoColumn480IsRefusedThere",
     C(28),
     At(480, 160),
     "WP",
     kFalse,
     {},
     {},
     {{28, "MT"}, {29, "WP"}},
     kUntouched,
     {{"WP", 28}},
     1},
    {"PlaceOnTheBorderIsRefused",
     std::nullopt,
     At(480, 0),
     "BR",
     kFalse,
     {},
     {},
     {{89, "BR"}},
     kUntouched,
     {},
     1},
};

// The fixture is built anew for each case, so every call starts from a freshly drawn opening
// position.
class ShowMoveCase : public DisplayTest, public ::testing::WithParamInterface<MoveCase> {
 protected:
  ShowMoveCase() {
    RunSetUpSequence(s(), true);
    s().Pics.CapturedCode = kUntouched;
  }
};

TEST_P(ShowMoveCase, UpdatesDisplayBoardAndTheScreen) {
  const MoveCase& c = GetParam();
  // These cells change without any drawing, so the screen still shows the opening position when
  // the call is made.
  for (const auto& [cell, code] : c.board_before) s().Pos.Board[static_cast<size_t>(cell)] = code;
  for (const auto& [cell, code] : c.shown_before) s().Pos.DisplayBoard[static_cast<size_t>(cell)] = code;
  // Taken after the case's own changes, so the later comparison covers only what ShowMove does.
  const BoardCells board = s().Pos.Board;
  BoardCells expected_shown = s().Pos.DisplayBoard;
  for (const auto& [cell, code] : c.shown_after) expected_shown[static_cast<size_t>(cell)] = code;
  // The pointer must be visible beforehand, or the last check could not tell whether it was shown
  // again.
  m.platform.ShowPointer();

  ShowMoveAt(s(), c.source, c.target, c.code, c.drop);

  EXPECT_EQ(s().Pos.Board, board) << "ShowMove never writes Board";
  for (int cell = 0; cell < 100; ++cell) {
    EXPECT_EQ(s().Pos.DisplayBoard[static_cast<size_t>(cell)], expected_shown[static_cast<size_t>(cell)])
        << "DisplayBoard cell " << cell;
  }
  EXPECT_EQ(s().Pics.CapturedCode, c.captured);
  // The opening pictures and the case's toggles form one list. A pawn moved from 25 to 35 appears
  // twice on 25, which cancels, and once on 35, where it stays.
  std::vector<Toggle> toggles = OpeningToggles();
  toggles.insert(toggles.end(), c.drawn.begin(), c.drawn.end());
  EXPECT_EQ(screen().Bits(), ReferenceScreen(toggles).Bits());
  EXPECT_EQ(Count(5), c.refused);
  // Together with the count above this proves that no error other than 5 was raised.
  EXPECT_EQ(errors.size(), static_cast<size_t>(c.refused));
  // Drawn with the pointer hidden, shown again afterwards.
  for (const bool visible : pointer_visible_at_error) EXPECT_FALSE(visible);
  EXPECT_TRUE(m.backend.pointer_visible);
}

INSTANTIATE_TEST_SUITE_P(Calls, ShowMoveCase, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& param) { return param.param.name; });

// --- whole moves as the board input and replaying make them ------------------

class ShowMoveSequence : public DisplayTest {
 protected:
  ShowMoveSequence() { RunSetUpSequence(s(), true); }

  // The opening position with pieces taken off and put on.
  static std::vector<Toggle> Position(const std::vector<int>& removed, const std::vector<Toggle>& added) {
    std::vector<Toggle> toggles;
    for (const Toggle& t : OpeningToggles()) {
      // Pieces are taken off by square, not by code. An added piece may stand on a square just
      // emptied, as the queen on 74 does after the capture.
      if (std::find(removed.begin(), removed.end(), t.square) == removed.end()) toggles.push_back(t);
    }
    toggles.insert(toggles.end(), added.begin(), added.end());
    return toggles;
  }
};

TEST_F(ShowMoveSequence, DraggingAPawnSquareBySquareAndDroppingIt) {
  ShowMoveAt(s(), C(25), C(35), "WP", kFalse);
  // The second step leaves 35 empty again because Board, which the first step did not change,
  // holds MT there.
  ShowMoveAt(s(), C(35), C(45), "WP", kFalse);
  ShowMoveAt(s(), C(45), C(45), "WP", kTrue);
  EXPECT_EQ(s().Pics.CapturedCode, Code("MT"));
  EXPECT_EQ(s().Pos.DisplayBoard[25], Code("MT"));
  EXPECT_EQ(s().Pos.DisplayBoard[35], Code("MT"));
  EXPECT_EQ(s().Pos.DisplayBoard[45], Code("WP"));
  EXPECT_EQ(screen().Bits(), ReferenceScreen(Position({25}, {{"WP", 45}})).Bits());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ShowMoveSequence, ACaptureLeavesOnlyTheCapturingPiece) {
  // After this move the queen and the pawn lie over each other on 74. The drop toggles the pawn's
  // picture once more, which leaves the queen alone.
  ShowMoveAt(s(), C(14), C(74), "WQ", kFalse);
  ShowMoveAt(s(), C(74), C(74), "WQ", kTrue);
  EXPECT_EQ(s().Pics.CapturedCode, Code("BP"));
  EXPECT_EQ(s().Pos.DisplayBoard[14], Code("MT"));
  EXPECT_EQ(s().Pos.DisplayBoard[74], Code("WQ"));
  EXPECT_EQ(screen().Bits(), ReferenceScreen(Position({14, 74}, {{"WQ", 74}})).Bits());
}

TEST_F(ShowMoveSequence, PassingOverAPieceShowsItAgainUnchanged) {
  // The rook on a1 dragged over the pawn on a2 to a3: the pawn's picture
  // reappears once the rook has passed.
  ShowMoveAt(s(), C(11), C(21), "WR", kFalse);
  // Board still holds WP on 21, so DisplayBoard gets the pawn back as the rook leaves. On the
  // screen the rook's second toggle on 21 uncovers the pawn without redrawing it.
  ShowMoveAt(s(), C(21), C(31), "WR", kFalse);
  EXPECT_EQ(s().Pos.DisplayBoard[11], Code("MT"));
  EXPECT_EQ(s().Pos.DisplayBoard[21], Code("WP"));
  EXPECT_EQ(s().Pos.DisplayBoard[31], Code("WR"));
  EXPECT_EQ(screen().Bits(), ReferenceScreen(Position({11}, {{"WR", 31}})).Bits());
}

TEST_F(ShowMoveSequence, TogglePieceTwiceRestoresAndNonPiecesDrawNothing) {
  const auto before = screen().Bits();
  TogglePiece(s(), "BK", 45);
  EXPECT_NE(screen().Bits(), before);
  TogglePiece(s(), "BK", 45);
  EXPECT_EQ(screen().Bits(), before);
  // An empty square, the border, blanks and a lower-case code have no picture. They must be passed
  // over in silence, as the check for errors at the end confirms.
  for (const Code code : {Code("MT"), Code("KO"), Code("  "), Code("wp")}) {
    TogglePiece(s(), code, 45);
    EXPECT_EQ(screen().Bits(), before) << code.Str();
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace gambitry::testing
