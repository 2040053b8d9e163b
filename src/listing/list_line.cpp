// SPDX-License-Identifier: GPL-3.0-or-later
// The line listing: the moves of one line as pairs of square names, one full
// move per row, in the panel (columns 62 on) or on the printer. It reads the
// record only and pauses for a key after every move of Black.
#include "listing/list_line.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/panel_area.h"
#include "files/comments.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "text/text.h"

namespace gambitry {
namespace {

constexpr int kWhiteMoveColumn = 66;
constexpr int kBlackMoveColumn = 74;
constexpr int kPaperBlackColumn = 20;

std::string MoveText(const NodeRecord& node, std::string_view separator) {
  return ListingMove(node.FromSquare, node.ToSquare, 0, separator);
}

// The panel's columns 62..80: typed answers may reach column 80, so a clear
// covers it too, and line ends keep the listing inside these columns.
void ClearListing(State& s) {
  ClearPanel(s, 1, 24, true);
}

// A line end that, past the bottom row, scrolls only the panel: the board
// beside it stays where it is.
void PanelLineEnd(Platform& p, std::string_view text = {}) {
  p.PrintLineWithin(kPanelColumn, kPanelLastColumn, text);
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

// The glyphs of the game on the board, read without a word when there are
// none (the file is gambitry-pgn's, and most games have none): its TAGS.PGN
// as the game holds it in memory, else in the folder of s.GameName.
std::map<std::pair<int, int>, std::string> GlyphsOf(State& s) {
  if (const auto own = s.Folder.Own.find(std::string(kTagsFileName)); own != s.Folder.Own.end())
    return own->second ? MoveGlyphs(*own->second, &s.Rec) : std::map<std::pair<int, int>, std::string>();
  const std::string dir = CommentDirectory(s.GameName);
  if (dir.empty() || UpperCase(dir) == s.Folder.ForeignFolder) return {};
  const std::string file = dir + "\\" + std::string(kTagsFileName);
  std::string bytes;
  if (!s.P.files().Exists(file) || s.P.files().ReadAll(file, bytes) != 0) return {};
  return MoveGlyphs(bytes, &s.Rec);
}

// Asking: the line's number, typed on row 1. The answers take only what
// fits in the panel's row.
std::string AskLineNumber(Platform& p) {
  p.Locate(1, kPanelColumn);
  p.Print(Blanks(kPanelFullWidth));
  p.Locate(1, kPanelColumn);
  return p.ReadTypedLine("Line number: ", kPanelLastColumn);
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
    p.Print(Blanks(kPanelFullWidth));
    p.Locate(3, kPanelColumn);
    answer = p.ReadTypedLine("(S/P): ", kPanelLastColumn);
  }
  return UpperCase(answer) == "P";
}

// One listing on the panel or on paper: its heading, a move at a time, its
// closing. On paper a move carries the glyph gambitry-pgn kept for it.
class Listing {
 public:
  Listing(State& s, std::string line_text, bool on_paper)
      : s_(s), p_(s.P), line_text_(std::move(line_text)), on_paper_(on_paper) {
    if (on_paper_) glyphs_ = GlyphsOf(s_);
  }

  // False when the printer gave up.
  bool Heading() {
    if (on_paper_) {
      if (!Printed([&] { p_.PrinterPrint("Printing line number " + line_text_, true); })) return false;
      // The cleared panel left the cursor on the bottom row; the closing goes
      // to the top of the panel instead of scrolling it.
      p_.Locate(1, kPanelColumn);
    } else {
      p_.Locate(1, kPanelColumn);
      PanelLineEnd(p_, "line number " + line_text_);
      p_.Locate(2, kPanelColumn);
      p_.Print("Press 'Q' to quit");
      p_.Locate(3, kPanelColumn);
      PanelLineEnd(p_, "other keys scroll");
    }
    return true;
  }

  // White's move opens a row, Black's ends it and waits for a key. False
  // when the listing ends here: the printer gave up, or Q was pressed.
  // The side and the move number follow the game's start: a game set up
  // with Black to move opens its first row with the number and "..." in
  // White's place.
  bool Move(const NodeRecord& move) {
    // (A variation that begins with Black's move goes on from its parent's
    // row, as it always did.)
    const bool first = first_ && move.LineNum == 0;
    first_ = false;
    if (WhiteMoves(s_.Rec, move.NodeNum)) {
      if (on_paper_) return Printed([&] { p_.PrinterPrint(MoveText(move, "-") + Glyph(move), false); });
      const int row = p_.CursorRow();
      p_.Locate(row, kPanelColumn);
      p_.Print(MoveNumberText(MoveNumberOf(s_.Rec, move.NodeNum), true));
      p_.Locate(row, kWhiteMoveColumn);
      p_.Print(MoveText(move, "-"));
      return true;
    }
    if (first && !on_paper_) {
      const int row = p_.CursorRow();
      p_.Locate(row, kPanelColumn);
      // The number column reads "12." on every row; "..." stands in
      // White's column.
      p_.Print(MoveNumberText(MoveNumberOf(s_.Rec, move.NodeNum), true));
      p_.Locate(row, kWhiteMoveColumn);
      p_.Print("...");
    } else if (first && !Printed([&] { p_.PrinterPrint("...", false); })) {
      return false;
    }
    if (on_paper_) {
      if (!Printed([&] {
            p_.PrinterTab(kPaperBlackColumn);
            if (s_.Errors.DeviceUnavailable == kFalse && s_.Errors.DiskFull == kFalse)
              p_.PrinterPrint(MoveText(move, " - ") + Glyph(move), true);
          })) {
        return false;
      }
    } else {
      p_.Locate(p_.CursorRow(), kBlackMoveColumn);
      PanelLineEnd(p_, MoveText(move, "-"));
    }
    if (UpperCase(p_.WaitKey()) == "Q") {
      if (on_paper_) p_.PrinterEndJob();
      // Nothing of the listing stays between the panel's labels.
      ClearListing(s_);
      return false;
    }
    return true;
  }

  // The paper comes out as soon as the last move is printed.
  void Closing() {
    if (on_paper_) p_.PrinterEndJob();
    PanelLineEnd(p_);
    p_.Locate(p_.CursorRow(), kPanelColumn);
    PanelLineEnd(p_, "Any key continues");
    p_.WaitKey();
    ClearListing(s_);
  }

 private:
  std::string Glyph(const NodeRecord& move) const {
    const auto it = glyphs_.find({move.LineNum, move.NodeNum});
    return it == glyphs_.end() ? std::string() : it->second;
  }

  // A printer that is not there (or not answering, or paper on a full
  // disk) is given up after the error handler's message: the listing then
  // ends at once.
  template <typename Print>
  bool Printed(Print&& print) {
    s_.Errors.DeviceUnavailable = kFalse;
    s_.Errors.DiskFull = kFalse;  // paper that is a file on a full disk
    print();
    return s_.Errors.DeviceUnavailable == kFalse && s_.Errors.DiskFull == kFalse;
  }

  State& s_;
  Platform& p_;
  std::string line_text_;
  bool on_paper_;
  bool first_ = true;
  std::map<std::pair<int, int>, std::string> glyphs_;
};

}  // namespace

std::map<std::pair<int, int>, std::string> MoveGlyphs(std::string_view text, const RecordState* rec) {
  static const char* const kGlyphs[] = {"!", "?", "!!", "??", "!?", "?!"};
  std::map<std::pair<int, int>, std::string> glyphs;
  const std::map<std::pair<int, int>, uint32_t> keys = MoveKeyCommands(text);
  std::vector<int> numbers;
  for (size_t at = text.find("[%nag"); at != std::string_view::npos; at = text.find("[%nag", at + 1)) {
    if (!ParseNagCommand(text.substr(at), numbers)) continue;
    if (rec != nullptr && !StillTheMove(*rec, keys, numbers[0], numbers[1])) continue;
    for (size_t i = 2; i < numbers.size(); ++i) {
      if (numbers[i] >= 1 && numbers[i] <= 6) {
        glyphs[{numbers[0], numbers[1]}] = kGlyphs[numbers[i] - 1];
        break;
      }
    }
  }
  return glyphs;
}

void ListLine(State& s) {
  const RecordState& rec = s.Rec;
  const std::string line_text = AskLineNumber(s.P);
  const int16_t line = TypedLine(line_text);
  int16_t node = line < 0 ? kNodeNotFound : FindNode(rec, -1, line);
  const bool on_paper = AskForPaper(s.P);
  ClearListing(s);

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
