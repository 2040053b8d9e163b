// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/comments.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "record/game_record.h"
#include "text/text.h"

namespace gambitry {
namespace {

// Names comment files, lays out their rows, and reads and edits the tags and bracketed commands
// that go with a game. It works on the text and records handed in and opens no file itself.
// PositionsGone compares two records and gives the list WithoutCommandsOf takes to drop commands.
// The move keys go the other way round: PathKey hashes a chain of moves, MoveKeyCommand and
// MainLineCommand write such keys as text, and MoveKeyCommands and MainLineCommandOf read them
// back, so StillTheMove can tell whether the record still holds the same move.
std::string Padded(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

std::string CommentDirectory(std::string_view game_name) {
  const std::string name = Trim(game_name);
  // Without a dot, find gives npos and substr keeps the whole name.
  return name.substr(0, name.find('.'));
}

std::string CommentLeafName(int line, int node_num) {
  return "TXT" + Padded(line, 2) + Padded(node_num, 3) + ".DAT";
}

std::string CommentFileName(std::string_view game_name, int line, int node_num) {
  return CommentDirectory(game_name) + "\\" + CommentLeafName(line, node_num);
}

std::optional<CommentPosition> ParseCommentName(std::string_view leaf) {
  const std::string name = UpperCase(leaf);
  if (name.size() != 12 || name.compare(0, 3, "TXT") != 0 || name.compare(8, 4, ".DAT") != 0)
    return std::nullopt;
  // With five digits made sure of here, the stoi calls below cannot throw.
  if (!std::all_of(name.begin() + 3, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return CommentPosition{std::stoi(name.substr(3, 2)), std::stoi(name.substr(5, 3))};
}

std::string UnwrittenCommentRow(int k, int n) {
  return k <= n ? std::string(kUnwrittenCommentRow) : std::string(kCommentRowWidth, ' ');
}

std::string ShownCommentRow(std::string_view row) {
  std::string shown(row);
  for (char& c : shown) {
    if (c == '\0') c = kCommentFiller;
  }
  return shown;
}

std::vector<std::string> CommentFileRows(std::string_view file_bytes) {
  std::vector<std::string> rows;
  const size_t width = kCommentRowWidth;
  // 40 bytes give the rows at 0 and 16; the last 8 bytes are left out.
  for (size_t start = 0; start + width <= file_bytes.size(); start += width)
    rows.push_back(ShownCommentRow(file_bytes.substr(start, width)));
  return rows;
}

std::string_view TypedPartOfRow(std::string_view row) {
  // Only filler at the end goes: "AB*C****" becomes "AB*C". A row of nothing but filler gives an
  // empty view.
  const size_t end = row.find_last_not_of(kCommentFiller);
  return end == std::string_view::npos ? std::string_view{} : row.substr(0, end + 1);
}

std::string CommentRowsFor(std::string_view pc_text) {
  std::string rows(pc_text);
  // 20 characters leave a rest of 4, so 12 fillers bring the text to 32. A text that fills its
  // rows exactly gets nothing added.
  const size_t rest = rows.size() % kCommentRowWidth;
  if (rest != 0) rows.append(kCommentRowWidth - rest, kCommentFiller);
  return rows;
}

bool ParseNagCommand(std::string_view text, std::vector<int>& numbers) {
  const size_t open = text.find("[%nag");
  if (open == std::string_view::npos) return false;
  const size_t close = text.find(']', open);
  if (close == std::string_view::npos) return false;
  std::string_view body = text.substr(open + 5, close - open - 5);
  numbers.clear();
  while (!body.empty()) {
    // "$" is skipped like a blank, so "[%nag 0 12 $1 $14]" gives 0, 12, 1, 14.
    const size_t skip = body.find_first_not_of(" \t\r\n$");
    if (skip == std::string_view::npos) break;
    body.remove_prefix(skip);
    int n = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), n);
    if (ec != std::errc{} || n < 0) return false;
    // The symbols ($0 to $255 in PGN) after the line and the node: a
    // larger one is damage, which an export could not write.
    if (numbers.size() >= 2 && n > 255) return false;
    numbers.push_back(n);
    body.remove_prefix(static_cast<size_t>(end - body.data()));
  }
  // Line, node and at least one symbol.
  return numbers.size() >= 3;
}

namespace {

std::set<CommentPosition> PositionsOf(const RecordState& rec) {
  // A set, because PositionsGone needs both sides sorted for set_difference.
  std::set<CommentPosition> positions;
  for (int i = 0; i < NoNode; ++i) {
    if (HoldsMove(rec, i)) {
      const NodeRecord& r = rec.NodeTable[static_cast<size_t>(i)];
      positions.emplace(r.LineNum, r.NodeNum);
    }
  }
  for (int line = 0; line < kLineCount; ++line) {
    if (line == 0 || rec.LineTable[static_cast<size_t>(line)].InUse != 0) positions.emplace(line, 0);
  }
  return positions;
}

// A command "[%name LINE NODE ...]" in text from at: its end (one past its
// "]") and the position it names; false when it names none.
bool PositionCommand(std::string_view text, size_t at, size_t& end, CommentPosition& position) {
  end = text.find(']', at);
  if (end == std::string_view::npos) return false;
  ++end;
  // Leaves out the "[%" in front and the "]" at the end: three characters, hence the 3.
  std::string_view body = text.substr(at + 2, end - at - 3);
  // The name is skipped unread, so any command that opens with a line and a node matches,
  // "[%movekey" as well as "[%nag". "[%mainline K]" has a single number, names no position and
  // stays.
  const size_t blank = body.find_first_of(" \t\r\n");
  if (blank == std::string_view::npos) return false;
  body.remove_prefix(blank);
  int numbers[2] = {0, 0};
  for (int& n : numbers) {
    const size_t skip = body.find_first_not_of(" \t\r\n");
    if (skip == std::string_view::npos) return false;
    body.remove_prefix(skip);
    const auto [stop, ec] = std::from_chars(body.data(), body.data() + body.size(), n);
    if (ec != std::errc{}) return false;
    body.remove_prefix(static_cast<size_t>(stop - body.data()));
  }
  position = {numbers[0], numbers[1]};
  return true;
}

}  // namespace

std::vector<CommentPosition> PositionsGone(const RecordState& before, const RecordState& after) {
  const std::set<CommentPosition> was = PositionsOf(before);
  const std::set<CommentPosition> is = PositionsOf(after);
  std::vector<CommentPosition> gone;
  std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(gone));
  return gone;
}

std::string WithoutCommandsOf(std::string_view text, const std::vector<CommentPosition>& gone) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find("[%"); at != std::string_view::npos; at = text.find("[%", at + 1)) {
    size_t end = 0;
    CommentPosition position;
    // from is the end of the last piece cut out; a "[%" found before it lies in text already
    // dropped.
    if (at < from || !PositionCommand(text, at, end, position)) continue;
    if (std::find(gone.begin(), gone.end(), position) == gone.end()) continue;
    size_t cut = at;
    // "{[%nag ...]}": the comment holds nothing else, so it goes whole.
    if (cut > from && text[cut - 1] == '{' && end < text.size() && text[end] == '}') {
      --cut;
      ++end;
    }
    if (end < text.size() && text[end] == ' ') ++end;  // the blank that parted it from the next
    out.append(text.substr(from, cut - from));
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

namespace {

// The lines of text, each with its line end.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    // The line end stays with its line, so the pieces put together again give the text byte for
    // byte, which WithStartTags relies on. A last line without one is kept as it is.
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(from, end - from));
    from = end;
  }
  return lines;
}

bool IsTagLine(std::string_view line, std::string_view name) {
  if (line.size() < name.size() + 2 || line[0] != '[' || line.compare(1, name.size(), name) != 0)
    return false;
  // The size test above makes sure this character exists. It must end the name, so "[FENX" is not
  // taken for "[FEN".
  const char after = line[name.size() + 1];
  return after == ' ' || after == '\t' || after == '"';
}

bool IsAnyTagLine(std::string_view line) {
  // A line opening with "[%" is a command, not a tag.
  return !line.empty() && line[0] == '[' && (line.size() < 2 || line[1] != '%');
}

}  // namespace

std::string StartFenTag(std::string_view tags_text) {
  for (std::string_view line : LinesOf(tags_text)) {
    if (!IsTagLine(line, "FEN")) continue;
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    // With a single quote on the line, open and close are the same place, and there is no value.
    if (open == std::string_view::npos || close <= open) return "";
    return Trim(line.substr(open + 1, close - open - 1));
  }
  return "";
}

std::string WithStartTags(std::string_view tags_text, const RecordState& rec) {
  const std::vector<std::string_view> lines = LinesOf(tags_text);
  const bool set_up = rec.Start.SetUp != 0;
  const bool has = std::any_of(lines.begin(), lines.end(), [](std::string_view l) {
    return IsTagLine(l, "SetUp") || IsTagLine(l, "FEN");
  });
  // Nothing to add and nothing to remove: the text goes back untouched.
  if (!set_up && !has) return std::string(tags_text);
  const std::string tags = set_up ? "[SetUp \"1\"]\n[FEN \"" + StartFen(rec) + "\"]\n" : "";
  // With no tag to put them after, the two tags go in front, under the head line, with a blank
  // line before the old text. An empty text gets "*", PGN's mark for a game without a result.
  if (set_up && std::none_of(lines.begin(), lines.end(), IsAnyTagLine)) {
    return std::string(kTagsFileHead) + tags + "\n" + std::string(tags_text.empty() ? "*\n" : tags_text);
  }
  std::string out;
  bool put = false;
  bool in_tags = false;
  for (std::string_view line : lines) {
    if (IsTagLine(line, "SetUp") || IsTagLine(line, "FEN")) {
      // Old tags are dropped, yet they count as part of the tag section, so the new ones find
      // their place even when no other tag is there.
      in_tags = true;
      continue;
    }
    if (IsAnyTagLine(line)) {
      in_tags = true;
    } else if (in_tags && !put) {
      out += tags;  // after the last tag of the section
      put = true;
    }
    out.append(line);
  }
  // The text ended while still in its tags, so no line after them triggered the insertion.
  if (!put) out += tags;
  return out;
}

namespace {

constexpr uint32_t kKeyStart = 2166136261u;  // FNV-1a
constexpr int kMostSteps = NoNode + 1;       // a damaged chain ends here

void Mix(uint32_t& key, int value) {
  // Takes the low 16 bits, low byte first: 300 (0x012C) goes in as 0x2C, then 0x01. Keys are kept
  // in TAGS.PGN, so another order or width would make those already written stop matching.
  for (int shift = 0; shift < 16; shift += 8) {
    key ^= static_cast<uint32_t>((value >> shift) & 0xFF);
    key *= 16777619u;
  }
}

// The key of the path that ends with the move at index (a line's start
// when index holds no move).
uint32_t PathKey(const RecordState& rec, int index) {
  uint32_t key = kKeyStart;
  // Walks back from the last move to the first by PrevIndex, so moves enter the hash in reverse.
  // The step limit ends a chain that loops.
  for (int steps = 0; HoldsMove(rec, index) && steps < kMostSteps; ++steps) {
    const NodeRecord& r = rec.NodeTable[static_cast<size_t>(index)];
    Mix(key, r.FromSquare);
    Mix(key, r.ToSquare);
    // The casts to unsigned char keep a code above 127 from turning negative and spilling into the
    // other byte.
    Mix(key, (static_cast<unsigned char>(r.Special.c[0]) << 8) | static_cast<unsigned char>(r.Special.c[1]));
    index = r.PrevIndex;
  }
  return key;
}

// The numbers of a "[%name N...]" command at text's start.
bool NumbersOf(std::string_view text, std::string_view name, std::vector<int64_t>& numbers) {
  const std::string open = "[%" + std::string(name);
  if (text.substr(0, open.size()) != open) return false;
  const size_t close = text.find(']');
  if (close == std::string_view::npos) return false;
  std::string_view body = text.substr(open.size(), close - open.size());
  // A blank must follow the name, so "[%movekeys 1]" is not read as "movekey". A command with no
  // numbers still returns true; the callers check the count.
  if (!body.empty() && body.find_first_of(" \t\r\n") != 0) return false;  // another name
  numbers.clear();
  for (;;) {
    const size_t skip = body.find_first_not_of(" \t\r\n");
    if (skip == std::string_view::npos) return true;
    body.remove_prefix(skip);
    // 64 bits, since a key can be as large as 4294967295, and a larger number must be seen as such
    // to be refused.
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), n);
    if (ec != std::errc{} || n < 0 || n > UINT32_MAX) return false;
    numbers.push_back(n);
    body.remove_prefix(static_cast<size_t>(end - body.data()));
  }
}

}  // namespace

std::optional<uint32_t> MoveKey(const RecordState& rec, int line, int node_num) {
  // Node 0 is a line's start, not a move, so it has no key here; PositionKey deals with it.
  if (line < 0 || line >= kLineCount || node_num < 1) return std::nullopt;
  const int16_t index = FindNode(rec, static_cast<int16_t>(node_num), static_cast<int16_t>(line));
  if (!HoldsMove(rec, index)) return std::nullopt;
  return PathKey(rec, index);
}

uint32_t MainLineKey(const RecordState& rec) {
  int last = -1;
  for (int i = 0; i < NoNode; ++i) {
    if (!HoldsMove(rec, i)) continue;
    const NodeRecord& r = rec.NodeTable[static_cast<size_t>(i)];
    if (r.LineNum == 0 && (last < 0 || r.NodeNum > rec.NodeTable[static_cast<size_t>(last)].NodeNum))
      last = i;
  }
  return PathKey(rec, last);
}

std::optional<uint32_t> PositionKey(const RecordState& rec, int line, int node_num) {
  if (node_num > 0) return MoveKey(rec, line, node_num);
  if (line == 0) return kKeyStart;
  if (line < 0 || line >= kLineCount || rec.LineTable[static_cast<size_t>(line)].InUse == 0)
    return std::nullopt;
  const int16_t branch = BranchNodeOf(rec, line);
  if (!HoldsMove(rec, branch)) return std::nullopt;
  uint32_t key = PathKey(rec, branch);
  // Two lines branching from the same move share its path; mixing in the line number gives their
  // starts different keys.
  Mix(key, line);
  return key;
}

std::string MoveKeyCommand(int line, int node_num, uint32_t key) {
  return "[%movekey " + std::to_string(line) + " " + std::to_string(node_num) + " " + std::to_string(key) +
         "]";
}

std::string MainLineCommand(uint32_t key) {
  return "[%mainline " + std::to_string(key) + "]";
}

std::map<std::pair<int, int>, uint32_t> MoveKeyCommands(std::string_view text) {
  std::map<std::pair<int, int>, uint32_t> keys;
  std::vector<int64_t> n;
  for (size_t at = text.find("[%movekey"); at != std::string_view::npos;
       at = text.find("[%movekey", at + 1)) {
    // The upper limits are tested before the numbers are narrowed to int; NumbersOf has refused
    // negative ones already. When two commands name the same position, the later one is kept.
    if (NumbersOf(text.substr(at), "movekey", n) && n.size() == 3 && n[0] < kLineCount && n[1] <= NoNode)
      keys[{static_cast<int>(n[0]), static_cast<int>(n[1])}] = static_cast<uint32_t>(n[2]);
  }
  return keys;
}

std::optional<uint32_t> MainLineCommandOf(std::string_view text) {
  std::vector<int64_t> n;
  for (size_t at = text.find("[%mainline"); at != std::string_view::npos;
       at = text.find("[%mainline", at + 1)) {
    // A damaged command is passed over and the search goes on to the next.
    if (NumbersOf(text.substr(at), "mainline", n) && n.size() == 1) return static_cast<uint32_t>(n[0]);
  }
  return std::nullopt;
}

bool StillTheMove(const RecordState& rec, const std::map<std::pair<int, int>, uint32_t>& keys, int line,
                  int node_num) {
  const std::optional<uint32_t> key = MoveKey(rec, line, node_num);
  // With no move in the record, the answer is no even if a key was kept for that place.
  if (!key) return false;
  const auto it = keys.find({line, node_num});
  return it == keys.end() || it->second == *key;
}

}  // namespace gambitry
