// The line listing: the moves of one line as pairs of square names, one full
// move per row, in the panel (columns 62 on) or on the printer. It reads the
// record only and pauses for a key after every move of Black.
#include "listing/list_line.h"

#include <cmath>
#include <string>
#include <utility>

#include "display/panel_area.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "record/game_record.h"

namespace gambitry {
namespace {

constexpr int kWhiteMoveColumn = 66;
constexpr int kBlackMoveColumn = 74;
constexpr int kPaperBlackColumn = 20;

// "B5" for square 52: the file as a letter (A for file 1), the rank's digits.
std::string SquareName(int16_t square) {
  std::string name(1, static_cast<char>(64 + FileOf(square)));
  name += std::to_string(RankOf(square));
  return name;
}

std::string MoveText(const NodeRecord& node, std::string_view separator) {
  return SquareName(node.FromSquare) + std::string(separator) + SquareName(node.ToSquare);
}

// The line the typed text names, or -1 when it names none that can exist.
// Text beyond the 16-bit range is no line at all (rather than clamped onto
// one); negative numbers and numbers above 99 are never looked up, because
// the free records carry line -1 and their links mean nothing.
int16_t TypedLine(std::string_view text) {
  const double value = NumericValue(text);
  const double rounded = std::nearbyint(value);  // ties to even
  if (!std::isfinite(rounded) || rounded < -32768.0 || rounded > 32767.0) return -1;
  const int line = RoundToInt16(value);
  if (line < 0 || line >= kLineCount) return -1;
  return static_cast<int16_t>(line);
}

// Asking: the line's number, typed on row 1.
std::string AskLineNumber(Platform& p) {
  p.Locate(1, kPanelColumn);
  p.Print(Blanks(kPanelWidth));
  p.Locate(1, kPanelColumn);
  return p.ReadTypedLine("Line number: ");
}

// Asking: the screen or the printer, until S or P; true for the printer.
bool AskForPaper(Platform& p) {
  std::string answer;
  while (UpperCase(answer) != "S" && UpperCase(answer) != "P") {
    p.Locate(2, kPanelColumn);
    p.PrintLine(Blanks(kPanelWidth));
    p.Locate(2, kPanelColumn);
    p.Print("Screen or Printer");
    p.Locate(3, kPanelColumn);
    p.Print(Blanks(kPanelWidth));
    p.Locate(3, kPanelColumn);
    answer = p.ReadTypedLine("(S/P): ");
  }
  return UpperCase(answer) == "P";
}

// One listing on the panel or on paper: its heading, a move at a time, its
// closing.
class Listing {
 public:
  Listing(State& s, std::string line_text, bool on_paper)
      : s_(s), p_(s.P), line_text_(std::move(line_text)), on_paper_(on_paper) {}

  // False when the printer gave up.
  bool Heading() {
    if (on_paper_) {
      if (!Printed([&] { p_.PrinterPrint("Printing line number " + line_text_, true); })) return false;
      // The cleared panel left the cursor on the bottom row, where the
      // closing's line ends would scroll the whole screen, board and all, up
      // by two rows; the closing goes to the top of the panel instead.
      p_.Locate(1, kPanelColumn);
    } else {
      p_.Locate(1, kPanelColumn);
      p_.PrintLine("line number " + line_text_);
      p_.Locate(2, kPanelColumn);
      p_.Print("Press 'Q' to quit");
      p_.Locate(3, kPanelColumn);
      p_.PrintLine("other keys scroll");
    }
    return true;
  }

  // White's move opens a row, Black's ends it and waits for a key. False
  // when the listing ends here: the printer gave up, or Q was pressed.
  bool Move(const NodeRecord& move) {
    if (move.NodeNum % 2 != 0) {
      if (on_paper_) return Printed([&] { p_.PrinterPrint(MoveText(move, "-"), false); });
      const int row = p_.CursorRow();
      p_.Locate(row, kPanelColumn);
      p_.Print(std::to_string((move.NodeNum + 1) / 2) + ".");
      p_.Locate(row, kWhiteMoveColumn);
      p_.Print(MoveText(move, "-"));
      return true;
    }
    if (on_paper_) {
      if (!Printed([&] {
            p_.PrinterTab(kPaperBlackColumn);
            if (s_.Errors.DeviceUnavailable == kFalse) p_.PrinterPrint(MoveText(move, " - "), true);
          })) {
        return false;
      }
    } else {
      p_.Locate(p_.CursorRow(), kBlackMoveColumn);
      p_.PrintLine(MoveText(move, "-"));
    }
    if (UpperCase(p_.WaitKey()) == "Q") {
      if (on_paper_) p_.PrinterEndJob();
      return false;
    }
    return true;
  }

  // The paper comes out as soon as the last move is printed.
  void Closing() {
    if (on_paper_) p_.PrinterEndJob();
    p_.PrintLine();
    p_.Locate(p_.CursorRow(), kPanelColumn);
    p_.PrintLine("Any key continues");
    p_.WaitKey();
    ClearPanel(s_, 1, 24);
  }

 private:
  // A printer that is not there (or not answering) is given up after the
  // error handler's message: the listing then ends at once.
  template <typename Print>
  bool Printed(Print&& print) {
    s_.Errors.DeviceUnavailable = kFalse;
    print();
    return s_.Errors.DeviceUnavailable == kFalse;
  }

  State& s_;
  Platform& p_;
  std::string line_text_;
  bool on_paper_;
};

}  // namespace

void ListLine(State& s) {
  const RecordState& rec = s.Rec;
  const std::string line_text = AskLineNumber(s.P);
  const int16_t line = TypedLine(line_text);
  int16_t node = line < 0 ? kNodeNotFound : FindNode(rec, -1, line);
  const bool on_paper = AskForPaper(s.P);
  ClearPanel(s, 1, 24);

  Listing listing(s, line_text, on_paper);
  if (!listing.Heading()) return;
  // The walk. Record 0 before the first move of the game holds no move. A
  // line without moves (FindNode finds none) shows the heading and the
  // closing only. Any index outside the table ends the walk, and no line is
  // longer than the table, so damaged links can neither read past it nor
  // loop forever.
  auto in_table = [](int16_t index) { return index >= 0 && index < NoNode; };
  if (in_table(node) && rec.NodeTable[node].NodeNum == 0) node = rec.NodeTable[node].NextIndex;
  for (int steps = 0; in_table(node) && steps < NoNode; ++steps) {
    const NodeRecord& move = rec.NodeTable[node];
    if (!listing.Move(move)) return;
    node = move.NextIndex;
  }
  listing.Closing();
}

}  // namespace gambitry
