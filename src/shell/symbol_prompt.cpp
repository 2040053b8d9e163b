// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/symbol_prompt.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/panel_area.h"
#include "files/comments.h"
#include "pgn/game_tags.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "shell/comment_editor.h"
#include "shell/panel.h"

namespace gambitry {
namespace {

constexpr int kFirstRow = 16;

// The move that led to the position shown: the current move, or at a
// line's start the move it branches off at.
std::optional<std::pair<int, int>> ShownMove(const RecordState& rec) {
  int16_t node = rec.CurrentNode;
  if (node == NoNode || !HoldsMove(rec, node)) node = BranchNodeOf(rec, rec.CurrentLine);
  if (node < 0 || node >= NoNode || !HoldsMove(rec, node)) return std::nullopt;
  const NodeRecord& record = rec.NodeTable[static_cast<size_t>(node)];
  return std::make_pair(static_cast<int>(record.LineNum), static_cast<int>(record.NodeNum));
}

void ShowChoices(State& s) {
  ClearPanel(s, 1, 24, true);
  const char* rows[] = {"Symbol:", "1 !    2 ?    3 !!", "4 ??   5 !?   6 ?!", "0 none"};
  for (int i = 0; i < 4; ++i) {
    s.P.PrintAt(kFirstRow + i, kPanelColumn, rows[i]);
  }
  s.P.Locate(kFirstRow, kPanelColumn + 8, 1);
}

}  // namespace

bool SetShownMoveSymbol(State& s, int nag) {
  const std::optional<std::pair<int, int>> move = ShownMove(s.Rec);
  if (!move || nag < 0 || nag > 6) return false;
  const std::string leaf(kTagsFileName);
  const std::string text = GameFolderFile(s, leaf);
  pgn::GameTags tags;
  std::string why;
  if (!text.empty() && !pgn::ReadTagsFile(text, tags, why)) return false;
  std::vector<int>& nags = tags.Nags[*move];
  std::erase_if(nags, [](int n) { return n >= 1 && n <= 6; });
  if (nag != 0) nags.insert(nags.begin(), nag);
  if (nags.empty()) {
    tags.Nags.erase(*move);
    tags.Keys.erase(*move);
  } else if (const std::optional<uint32_t> key = MoveKey(s.Rec, move->first, move->second)) {
    // Tied to this very move: another one recorded later under the same
    // numbers does not take it over.
    tags.Keys[*move] = *key;
  }
  const std::string kept = pgn::HasAnything(tags) ? pgn::TagsFileText(tags) : std::string();
  if (kept == text) return true;
  if (kept.empty()) {
    s.Folder.Own[leaf] = std::nullopt;
  } else {
    s.Folder.Own[leaf] = kept;
  }
  s.Folder.Changed = true;
  return true;
}

void SymbolPrompt(State& s) {
  // At the start of the game no move leads to the position: nothing to mark.
  if (!ShownMove(s.Rec)) return;
  ShowChoices(s);
  const std::string key = s.P.WaitKey();
  s.P.Locate(kFirstRow, kPanelColumn + 8, 0);
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '6' && !SetShownMoveSymbol(s, key[0] - '0')) {
    s.P.PrintAt(kFirstRow, kPanelColumn, "TAGS.PGN unreadable");
    s.P.PrintAt(kFirstRow + 1, kPanelColumn, "symbol not kept    ");
    s.P.WaitSeconds(5);
  }
  ClearPanel(s, 1, 24, true);
  DrawPanel(s);
}

}  // namespace gambitry
