// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn/game_tags.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "files/comments.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"
#include "pgn/text_encoding.h"
#include "record/game_record.h"

namespace gambitry::pgn {
namespace {

// Carries a game's tags, result, move symbols and engine evaluations to PGN text and back, with
// everything tied to a move or position written as bracketed commands in the comments ahead of the
// first move. The keys tie this data to a record: StampKeys stores them, TagsFileText and
// ReadTagsFile carry them through the file, and KeepWhatStillHolds compares them with the record
// as it stands and drops what no longer matches. ExportTags then orders the tag pairs, and
// PutStartTags, which looks for the roster's last tag, follows it. The order of the names here is
// the order of the export.
constexpr std::array<const char*, 7> kRoster = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};

int RosterIndex(const std::string& name) {
  for (size_t i = 0; i < kRoster.size(); ++i) {
    if (name == kRoster[i]) return static_cast<int>(i);
  }
  return -1;
}

std::string EvalCommand(int line, int node_num, const KeptEval& e) {
  std::string text = "[%evalof " + std::to_string(line) + " " + std::to_string(node_num) + " " +
                     std::to_string(e.Key) + " " + (e.Eval.empty() ? "-" : e.Eval) + " " +
                     std::to_string(e.Mark) + " " + (e.Better.empty() ? "-" : e.Better) + "]";
  return text;
}

// Ten digits are enough for UINT32_MAX (4294967295) and keep std::stoll from overflowing and
// throwing. A number above most is still stored in out, so out counts only when this returns true.
bool Whole(const std::string& word, long long& out, long long most) {
  if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stoll(word);
  return out <= most;
}

// Every "[%evalof ...]" of a comment; a damaged one is passed over.
void ReadEvalCommands(const std::string& comment, EvalMap& evals) {
  constexpr std::string_view kHead = "[%evalof";
  for (size_t at = comment.find(kHead); at != std::string::npos; at = comment.find(kHead, at + 1)) {
    const size_t end = comment.find(']', at);
    // With no "]" from here on, no later command can be closed either.
    if (end == std::string::npos) return;
    // The index is in range because the "]" found lies at or after it. Requiring white space here
    // passes over longer command names that begin the same way.
    if (std::isspace(static_cast<unsigned char>(comment[at + kHead.size()])) == 0) continue;
    std::vector<std::string> words;
    std::string rest = comment.substr(at + kHead.size(), end - at - kHead.size());
    // A writer that wraps long comments may have put a line end between words.
    std::replace_if(
        rest.begin(), rest.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    // Runs of blanks give no empty words. At the end of rest, find returns npos, min turns that
    // into rest.size(), and from moves past it to end the loop.
    for (size_t from = 0; from <= rest.size();) {
      const size_t blank = std::min(rest.find(' ', from), rest.size());
      if (blank > from) words.push_back(rest.substr(from, blank - from));
      from = blank + 1;
    }
    long long line = 0;
    long long node = 0;
    long long key = 0;
    long long mark = 0;
    // The word count is tested first, since the later tests index into words. The limits make the
    // narrowing casts below lossless.
    if (words.size() != 6 || !Whole(words[0], line, kLineCount - 1) || !Whole(words[1], node, kNodeCount) ||
        !Whole(words[2], key, UINT32_MAX) || !Whole(words[4], mark, 255))
      continue;
    KeptEval e{static_cast<uint32_t>(key), words[3] == "-" ? "" : words[3], static_cast<int>(mark),
               words[5] == "-" ? "" : words[5]};
    // A later command for the same line and node replaces the earlier one.
    evals[{static_cast<int>(line), static_cast<int>(node)}] = std::move(e);
  }
}

}  // namespace

bool HasAnything(const GameTags& tags) {
  for (const PgnTag& tag : tags.Tags) {
    const int index = RosterIndex(tag.Name);
    const std::string unknown = tag.Name == "Date" ? "????.??.??" : tag.Name == "Result" ? "*" : "?";
    // A tag outside the roster counts whatever its value, even "?".
    if (index < 0 || tag.Value != unknown) return true;
  }
  return !tags.Nags.empty() || !tags.Evals.empty() || tags.Result != "*";
}

std::string TagsFileText(const GameTags& tags) {
  PgnGame game;
  game.Tags = tags.Tags;
  game.Result = tags.Result;
  for (const auto& [key, nags] : tags.Nags) {
    std::string comment = "[%nag";
    for (const int n : {key.first, key.second}) comment.append(" ").append(std::to_string(n));
    for (const int n : nags) comment.append(" ").append(std::to_string(n));
    comment.append("]");
    game.Root.CommentsAfter.push_back(std::move(comment));
    // Keys are looked up by symbol entry, so a key whose move has no symbols left isn't written.
    if (const auto it = tags.Keys.find(key); it != tags.Keys.end())
      game.Root.CommentsAfter.push_back(MoveKeyCommand(key.first, key.second, it->second));
  }
  if (tags.MainLine) game.Root.CommentsAfter.push_back(MainLineCommand(*tags.MainLine));
  for (const auto& [key, e] : tags.Evals)
    game.Root.CommentsAfter.push_back(EvalCommand(key.first, key.second, e));
  return std::string(kTagsFileHead) + WritePgn(game);
}

bool ReadTagsFile(std::string_view text, GameTags& tags, std::string& why) {
  PgnGame game;
  PgnReadError error;
  // A file edited by hand in Latin-1 still gives UTF-8 tags.
  if (!ReadFirstGame(AsUtf8(text), game, error)) {
    why = "line " + std::to_string(error.Place.Line) + ": " + error.Message;
    return false;
  }
  // Cleared only after the parse succeeded: on failure the caller's tags stay as they were.
  tags = GameTags{};
  tags.Tags = game.Tags;
  tags.Result = game.Result;
  for (const std::string& comment : game.Root.CommentsAfter) {
    for (const auto& [key, value] : MoveKeyCommands(comment)) tags.Keys[key] = value;
    if (const std::optional<uint32_t> main = MainLineCommandOf(comment)) tags.MainLine = main;
    ReadEvalCommands(comment, tags.Evals);
    std::vector<int> numbers;
    if (!ParseNagCommand(comment, numbers)) continue;
    // The first two numbers are line and node, the rest the symbols: "[%nag 0 5 1 14]" stores {1,
    // 14} under {0, 5}. This relies on ParseNagCommand accepting only commands with at least those
    // two.
    tags.Nags[{numbers[0], numbers[1]}] = std::vector<int>(numbers.begin() + 2, numbers.end());
  }
  return true;
}

void StampKeys(GameTags& tags, const RecordState& rec) {
  tags.Keys.clear();
  for (const auto& [key, nags] : tags.Nags) {
    if (const std::optional<uint32_t> k = MoveKey(rec, key.first, key.second)) tags.Keys[key] = *k;
  }
  // An open result gets no key, so KeepWhatStillHolds has nothing to compare and leaves it alone.
  tags.MainLine = tags.Result == "*" ? std::nullopt : std::optional<uint32_t>(MainLineKey(rec));
}

void KeepWhatStillHolds(GameTags& tags, const RecordState& rec) {
  for (auto it = tags.Nags.begin(); it != tags.Nags.end();) {
    it =
        StillTheMove(rec, tags.Keys, it->first.first, it->first.second) ? std::next(it) : tags.Nags.erase(it);
  }
  // An evaluation goes when its position no longer has a key in rec or has a different one.
  std::erase_if(tags.Evals, [&](const auto& kept) {
    const std::optional<uint32_t> key = PositionKey(rec, kept.first.first, kept.first.second);
    return !key || *key != kept.second.Key;
  });
  // Without a stored key the result is kept as read.
  if (tags.MainLine && *tags.MainLine != MainLineKey(rec)) {
    // Not = "*": that assignment trips GCC 12's -O3 overlap warning.
    tags.Result.clear();
    tags.Result.push_back('*');
  }
}

void PutStartTags(std::vector<PgnTag>& tags, const RecordState& rec) {
  // Removing old start tags first keeps repeated calls from piling them up, and must come before
  // the index below is worked out.
  std::erase_if(tags, [](const PgnTag& t) { return t.Name == "SetUp" || t.Name == "FEN"; });
  if (rec.Start.SetUp == 0) return;
  size_t at = 0;
  for (size_t i = 0; i < tags.size(); ++i) {
    // Ends one past the last roster tag: Event, Site, ECO gives 2, so the pair goes in before ECO.
    // Without a roster it stays 0.
    if (RosterIndex(tags[i].Name) >= 0) at = i + 1;
  }
  const auto where = tags.begin() + static_cast<std::ptrdiff_t>(at);
  tags.insert(where, {PgnTag{"SetUp", "1", {}}, PgnTag{"FEN", StartFen(rec), {}}});
}

std::vector<PgnTag> ExportTags(const std::vector<PgnTag>& stored, const std::string& result) {
  std::vector<PgnTag> tags = stored;
  for (PgnTag& tag : tags) {
    if (tag.Name == "Result") tag.Value = result;
  }
  for (size_t r = 0; r < kRoster.size(); ++r) {
    const std::string name = kRoster[r];
    if (std::any_of(tags.begin(), tags.end(), [&](const PgnTag& t) { return t.Name == name; })) continue;
    const std::string value = name == "Date" ? "????.??.??" : name == "Result" ? result : "?";
    // Appended at the end for now; the partition and sort below move it into place.
    tags.push_back(PgnTag{name, value, {}});
  }
  // As the PGN standard has it: the roster first, in its order; the other
  // tags after it in the order read.
  const auto rest = std::stable_partition(tags.begin(), tags.end(),
                                          [](const PgnTag& t) { return RosterIndex(t.Name) >= 0; });
  // Only the roster part is sorted, as the index -1 would put other tags first. Being stable, it
  // keeps repeated roster tags in the order read.
  std::stable_sort(tags.begin(), rest, [](const PgnTag& a, const PgnTag& b) {
    return RosterIndex(a.Name) < RosterIndex(b.Name);
  });
  return tags;
}

}  // namespace gambitry::pgn
