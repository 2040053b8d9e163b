// SPDX-License-Identifier: GPL-3.0-or-later
// The line listing: the moves of one line as pairs of square names, one full
// move per row, in the panel (columns 62 on) or on the printer. It reads the
// record only and pauses for a key after every move of Black.
#include "listing/list_line.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "record/game_record.h"
#include "shell/platform/platform.h"
#include "shell/platform/text.h"

namespace gambitry {
namespace {

constexpr int kPanelColumn = 62;
constexpr int kWhiteMoveColumn = 66;
constexpr int kBlackMoveColumn = 74;
constexpr int kPaperBlackColumn = 20;
// The panel's columns 62..80: typed answers may reach column 80, so a clear
// covers it too, and line ends keep the listing inside these columns.
constexpr int kLastColumn = 80;
constexpr int kPanelWidth = kLastColumn - kPanelColumn + 1;

// "B5" for square 52: the file as a letter (A for file 1), the rank's digits.
std::string SquareName(int16_t square) {
  std::string name(1, static_cast<char>(64 + FileOf(square)));
  name += std::to_string(RankOf(square));
  return name;
}

std::string MoveText(const NodeRecord& node, std::string_view separator) {
  return SquareName(node.FromSquare) + std::string(separator) + SquareName(node.ToSquare);
}

void ClearPanel(Platform& p) {
  for (int row = 1; row <= 24; ++row) {
    p.Locate(row, kPanelColumn);
    p.Print(Blanks(kPanelWidth));
  }
}

// A line end that, past the bottom row, scrolls only the panel: the board
// beside it stays where it is.
void PanelLineEnd(Platform& p, std::string_view text = {}) {
  p.PrintLineWithin(kPanelColumn, kLastColumn, text);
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

// The glyphs of the game named s.GameName, read without a word when there
// are none (the file is gambitry-pgn's, and most games have none).
std::map<std::pair<int, int>, std::string> GlyphsOf(State& s) {
  const std::string name = Trim(s.GameName);
  const std::string dir = name.substr(0, name.find('.'));
  if (dir.empty()) return {};
  const std::string file = dir + "\\TAGS.PGN";
  std::string bytes;
  if (!s.P.files().Exists(file) || s.P.files().ReadAll(file, bytes) != 0) return {};
  return MoveGlyphs(bytes);
}

}  // namespace

std::map<std::pair<int, int>, std::string> MoveGlyphs(std::string_view text) {
  static const char* const kGlyphs[] = {"!", "?", "!!", "??", "!?", "?!"};
  std::map<std::pair<int, int>, std::string> glyphs;
  for (size_t at = text.find("[%nag"); at != std::string_view::npos; at = text.find("[%nag", at + 1)) {
    const size_t close = text.find(']', at);
    if (close == std::string_view::npos) break;
    std::string_view body = text.substr(at + 5, close - at - 5);
    std::vector<int> numbers;
    while (!body.empty()) {
      const size_t skip = body.find_first_not_of(" \t\r\n$");
      if (skip == std::string_view::npos) break;
      body.remove_prefix(skip);
      int n = 0;
      const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), n);
      if (ec != std::errc{}) break;
      numbers.push_back(n);
      body.remove_prefix(static_cast<size_t>(end - body.data()));
    }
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
  Platform& p = s.P;
  const RecordState& rec = s.Rec;

  // Asking.
  p.Locate(1, kPanelColumn);
  p.Print(Blanks(kPanelWidth));
  p.Locate(1, kPanelColumn);
  // The answers take only what fits in the panel's row.
  const std::string line_text = p.ReadTypedLine("Line number: ", kLastColumn);
  const int16_t line = TypedLine(line_text);
  int16_t node = line < 0 ? static_cast<int16_t>(kNodeCount) : FindNode(rec, -1, line);

  std::string answer;
  while (UpperCase(answer) != "S" && UpperCase(answer) != "P") {
    p.Locate(2, kPanelColumn);
    p.PrintLine(Blanks(18));
    p.Locate(2, kPanelColumn);
    p.Print("Screen or Printer");
    p.Locate(3, kPanelColumn);
    p.Print(Blanks(kPanelWidth));
    p.Locate(3, kPanelColumn);
    answer = p.ReadTypedLine("(S/P): ", kLastColumn);
  }
  const bool on_paper = UpperCase(answer) == "P";
  ClearPanel(p);
  const auto glyphs = on_paper ? GlyphsOf(s) : std::map<std::pair<int, int>, std::string>{};
  auto glyph = [&](const NodeRecord& move) {
    const auto it = glyphs.find({move.LineNum, move.NodeNum});
    return it == glyphs.end() ? std::string() : it->second;
  };

  // A printer that is not there (or not answering, or paper on a full
  // disk) is given up after the error handler's message: the listing then
  // ends at once.
  auto printed = [&](auto&& print) {
    s.Errors.DeviceUnavailable = kFalse;
    s.Errors.DiskFull = kFalse;  // paper that is a file on a full disk
    print();
    return s.Errors.DeviceUnavailable == kFalse && s.Errors.DiskFull == kFalse;
  };

  // Heading.
  if (on_paper) {
    if (!printed([&] { p.PrinterPrint("Printing line number " + line_text, true); })) return;
    // The cleared panel left the cursor on the bottom row; the closing goes
    // to the top of the panel instead of scrolling it.
    p.Locate(1, kPanelColumn);
  } else {
    p.Locate(1, kPanelColumn);
    PanelLineEnd(p, "line number " + line_text);
    p.Locate(2, kPanelColumn);
    p.Print("Press 'Q' to quit");
    p.Locate(3, kPanelColumn);
    PanelLineEnd(p, "other keys scroll");
  }

  // The walk. Record 0 before the first move of the game holds no move. A
  // line without moves (FindNode finds none) shows the heading and the
  // closing only. Any index outside the table ends the walk, and no line is
  // longer than the table, so damaged links can neither read past it nor
  // loop forever.
  auto in_table = [](int16_t index) { return index >= 0 && index < NoNode; };
  if (in_table(node) && rec.NodeTable[node].NodeNum == 0) node = rec.NodeTable[node].NextIndex;
  for (int steps = 0; in_table(node) && steps < NoNode; ++steps) {
    const NodeRecord& move = rec.NodeTable[node];
    if (move.NodeNum % 2 != 0) {
      if (on_paper) {
        if (!printed([&] { p.PrinterPrint(MoveText(move, "-") + glyph(move), false); })) return;
      } else {
        const int row = p.CursorRow();
        p.Locate(row, kPanelColumn);
        p.Print(std::to_string((move.NodeNum + 1) / 2) + ".");
        p.Locate(row, kWhiteMoveColumn);
        p.Print(MoveText(move, "-"));
      }
    } else {
      if (on_paper) {
        if (!printed([&] {
              p.PrinterTab(kPaperBlackColumn);
              if (s.Errors.DeviceUnavailable == kFalse && s.Errors.DiskFull == kFalse)
                p.PrinterPrint(MoveText(move, " - ") + glyph(move), true);
            })) {
          return;
        }
      } else {
        p.Locate(p.CursorRow(), kBlackMoveColumn);
        PanelLineEnd(p, MoveText(move, "-"));
      }
      if (UpperCase(p.WaitKey()) == "Q") {
        if (on_paper) p.PrinterEndJob();
        // Nothing of the listing stays between the panel's labels.
        ClearPanel(p);
        return;
      }
    }
    node = move.NextIndex;
  }

  // Closing. The paper comes out as soon as the last move is printed.
  if (on_paper) p.PrinterEndJob();
  PanelLineEnd(p);
  p.Locate(p.CursorRow(), kPanelColumn);
  PanelLineEnd(p, "Any key continues");
  p.WaitKey();
  ClearPanel(p);
}

}  // namespace gambitry
