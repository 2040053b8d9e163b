// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn_tool/game_list.h"

#include <cerrno>
#include <charconv>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "charset/pc_charset.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "pgn_tool/game_folder.h"

namespace gambitry::pgn {
namespace fs = std::filesystem;
namespace {

bool Known(const std::string& value) {
  return !value.empty() && value != "?" && value != "????.??.??";
}

// text cut or padded to width characters (UTF-8 characters, not bytes).
std::string Column(std::string_view text, size_t width) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < text.size() && shown < width;) {
    const size_t from = i;
    NextUtf8(text, i);
    // i already stands behind the current character, so text that fits exactly is not cut. With
    // width 5, "Example" becomes "Exam~" and "Open" gets one space.
    const bool last = shown + 1 == width && i < text.size();
    if (last) {
      out += "~";  // cut here
    } else {
      out.append(text.substr(from, i - from));
    }
    ++shown;
  }
  out.append(width - shown, ' ');
  return out;
}

// Aligns to the right: 7 in width 6 gets five spaces before it. A longer number is printed whole;
// the test keeps the unsigned subtraction from wrapping round.
std::string Number(long n, size_t width) {
  std::string text = std::to_string(n);
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

// On success input points at either in or file, so both must outlive its use.
bool OpenPgn(const std::string& name, const fs::path& dir, std::istream& in, std::ifstream& file,
             std::istream*& input, std::string& why) {
  if (name == "-") {
    if (in.bad()) {
      why = "standard input is closed: there is no PGN to read";
      return false;
    }
    input = &in;
    return true;
  }
  const fs::path path = dir / name;
  std::error_code ec;
  // On Linux, opening a directory as a stream can succeed and fail only at the first read, so it
  // is ruled out beforehand.
  if (fs::is_directory(path, ec)) {
    why = Shortened(name) + " is a directory, not a PGN file";
    return false;
  }
  errno = 0;
  file.open(path, std::ios::binary);
  if (!file) {
    why = "cannot read " + Shortened(name) + (errno != 0 ? ": " + Cause(errno) : std::string());
    return false;
  }
  input = &file;
  return true;
}

// The whole text must be a number: "12a" stops early, "0" is below 1, and a value too big for long
// sets ec. number may have changed even when this returns false.
bool GameNumber(const std::string& text, long& number) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc{} && end == text.data() + text.size() && number >= 1;
}

std::string GameLabel(const PgnGame& game) {
  const std::string white = game.Tag("White");
  const std::string black = game.Tag("Black");
  std::string label;
  if (Known(white) || Known(black)) {
    label = Shortened(Known(white) ? white : "?") + " - " + Shortened(Known(black) ? black : "?");
  } else if (Known(game.Tag("Event"))) {
    label = Shortened(game.Tag("Event"));
  }
  if (const std::string date = game.Tag("Date"); Known(date)) {
    label += (label.empty() ? "" : ", ") + Shortened(date);
  }
  return label;
}

int MainLineMoves(const PgnGame& game) {
  int plies = 0;
  for (const PgnNode* node = &game.Root; !node->Children.empty(); node = &node->Children.front()) ++plies;
  // Half-moves are rounded up to moves: 5 plies make 3. They are counted from the first one
  // played, whichever side that was.
  return (plies + 1) / 2;
}

// "  set-up: Black to move at move 40" for a game from a set-up position,
// "" for one from the opening position.
std::string SetUpNote(const PgnGame& game) {
  for (const PgnTag& tag : game.Tags) {
    if (tag.Name != "FEN" || tag.Value.rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0) == 0)
      continue;
    std::vector<std::string> fields;
    std::string field;
    // The added space closes the last field, which would otherwise never be stored.
    for (const char c : tag.Value + " ") {
      if (c != ' ') {
        field += c;
      } else if (!field.empty()) {
        fields.push_back(std::exchange(field, std::string()));
      }
    }
    // This text is 8 characters long. The size test below uses that: a longer note means the side
    // to move was recognised, and only then is a move number added.
    std::string note = "  set-up";
    if (fields.size() >= 2 && (fields[1] == "w" || fields[1] == "b"))
      note += std::string(": ") + (fields[1] == "w" ? "White" : "Black") + " to move";
    // Move 0 is read as move 1, as the import reads it.
    if (fields.size() >= 6 && note.size() > 8)
      note += " at move " + Shortened(fields[5] == "0" ? "1" : fields[5]);
    return note;
  }
  return "";
}

bool ListGames(std::istream& input, const std::string& shown, std::ostream& out, std::ostream& err) {
  PgnGameSplitter games(input);
  std::string text;
  SourcePlace start;
  PgnGame game;
  PgnReadError error;
  long number = 0;
  out << "     #  " << Column("White", 20) << "  " << Column("Black", 20) << "  " << Column("Event", 20)
      << "  " << Column("Date", 10) << "  " << Column("Result", 7) << "  Moves\n";
  bool latin1 = false;
  while (games.Next(text, start)) {
    // Games that cannot be read are counted too, so each number is the game's place in the file.
    // They get a line of their own and do not make the function return false.
    ++number;
    if (games.ReadAsLatin1() && !latin1) {
      latin1 = true;
      err << "gambitry-pgn: " << Latin1Notice(shown) << "\n";
    }
    out << Number(number, 6) << "  ";
    if (!ReadGame(text, start, game, error)) {
      out << "cannot be read: " << shown << ":" << error.Place.Line << ":" << error.Place.Column << ": "
          << error.Message << "\n";
      continue;
    }
    std::string result = game.Result;
    // A "*" in the game gives way to the Result tag when there is one.
    if (result == "*" && !game.Tag("Result").empty()) result = game.Tag("Result");
    out << Column(game.Tag("White"), 20) << "  " << Column(game.Tag("Black"), 20) << "  "
        << Column(game.Tag("Event"), 20) << "  " << Column(game.Tag("Date"), 10) << "  " << Column(result, 7)
        << "  " << Number(MainLineMoves(game), 5) << SetUpNote(game) << "\n";
  }
  // Tested before the count, so that input failing at its very start is reported as unreadable and
  // not as a file without games.
  if (games.Failed()) {
    err << "gambitry-pgn: cannot read " << shown << "\n";
    return false;
  }
  if (number == 0) {
    err << "gambitry-pgn: " << shown << ": there is no game in the file\n";
    return false;
  }
  return true;
}

}  // namespace gambitry::pgn
