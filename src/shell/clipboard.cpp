// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/panel_area.h"
#include "display/pictures.h"
#include "engine/engine_position.h"
#include "files/comments.h"
#include "files/game_files.h"
#include "pgn/comment_text.h"
#include "pgn/game_tags.h"
#include "pgn/pgn_limits.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "pgn/record_import.h"
#include "platform/platform.h"
#include "record/game_record.h"
#include "record/lines.h"
#include "record/stepping.h"
#include "shell/comment_editor.h"
#include "shell/file_dialogs.h"
#include "shell/panel.h"
#include "shell/setup_mode.h"
#include "text/text.h"

namespace gambitry {
namespace {

// The panel says it and takes the next key at once.
void SayOnPanel(State& s, std::vector<std::string> rows) {
  ShowPanelNote(s, std::move(rows));
}

// A FEN on one line; the two clocks may be left out, as some programs do.
// Without the white space around it, line ends included.
std::string Stripped(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t from = 0;
  size_t to = text.size();
  while (from < to && space(text[from])) ++from;
  while (to > from && space(text[to - 1])) --to;
  return std::string(text.substr(from, to - from));
}

// Text meant as a FEN: one line whose first field is ranks of letters and
// digits between "/" (a PGN result such as 1/2-1/2 is none).
bool MeantAsFen(const std::string& text) {
  if (text.empty() || text.find('\n') != std::string::npos) return false;
  const std::string board = text.substr(0, text.find_first_of(" \t"));
  return board.find('/') != std::string::npos &&
         board.find_first_not_of("/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
             std::string::npos;
}

// True when text is meant as a FEN; why then says what is wrong with it,
// in the words of the import ("" for a position a game can start from).
bool ReadFen(std::string text, chess::Position& pos, std::string& why) {
  text = Stripped(text);
  if (!MeantAsFen(text)) return false;
  size_t fields = 1;
  for (const char c : text) fields += c == ' ' ? 1 : 0;
  if (fields == 4) text += " 0 1";
  why = chess::Position::FromFen(text, pos);
  if (why.empty()) why = SetUpRefusal(pos);
  return true;
}

// A game read from PGN: text that is PGN has tags or moves.
// PGN text starts with a tag or holds the number of a first move; other
// text (a note, a list) is none, whatever a reader would make of it.
bool ReadPgn(const std::string& text, pgn::PgnGame& game, std::string& why) {
  const std::string body = Stripped(text);
  if (body.empty() || (body[0] != '[' && body.find("1.") == std::string::npos)) return false;
  pgn::PgnReadError error;
  if (!pgn::ReadFirstGame(body, game, error)) {
    why = "line " + std::to_string(error.Place.Line) + ": " + error.Message;
    return true;
  }
  return true;
}

// The pasted game on the board: as a load installs one, at its first move.
void InstallPasted(State& s, const pgn::ImportedGame& game) {
  s.P.HidePointer();
  s.Run.DragFrom = 0;
  s.Rec = game.Rec;
  s.GameName.clear();
  RecordState& rec = s.Rec;
  rec.CurrentLine = 0;
  rec.CurrentNode = 0;
  rec.ReturnNode = 0;
  ShowLineStart(s, 0);
  ShowFirstMove(s);
  s.Moves.MoveTableStale = kTrue;
  MarkRecordSaved(s);
  InstallImportedFolder(s, game);
  ClearPanel(s, 1, 24, true);
  DrawPanel(s);
  s.P.ShowPointer();
}

}  // namespace

void InstallImportedFolder(State& s, const pgn::ImportedGame& game) {
  std::map<std::string, std::string> files;
  pgn::GameTags tags{game.Tags, game.Result, game.Nags};
  pgn::StampKeys(tags, s.Rec);
  for (const auto& [key, text] : game.Comments)
    files[CommentLeafName(key.first, key.second)] = pgn::CommentTextToRows(text);
  if (pgn::HasAnything(tags)) files[std::string(kTagsFileName)] = TagsFileText(tags);
  StartGameFolder(s, std::move(files));
}

void PasteFromClipboard(State& s) {
  const std::string text = s.P.ClipboardText();
  if (text.size() > pgn::kMostGameBytes) {
    SayOnPanel(s, PanelRows("Clipboard too large: " +
                            pgn::OverLimit(pgn::kGameTextLimit, pgn::kMostGameBytes, "bytes")));
    return;
  }
  chess::Position pos;
  std::string why;
  if (ReadFen(text, pos, why)) {
    if (!why.empty()) {
      SayOnPanel(s, PanelRows("FEN not legal: " + why));
      return;
    }
    if (!KeepBeforeReplacing(s)) return;
    StartGameFrom(s, pos);
    return;
  }
  auto game = std::make_unique<pgn::PgnGame>();
  if (!ReadPgn(text, *game, why)) {
    SayOnPanel(s, {"Clipboard holds", "no FEN or PGN"});
    return;
  }
  auto imported = std::make_unique<pgn::ImportedGame>();
  pgn::ImportError error;
  if (why.empty() && !pgn::PgnToRecord(*game, *imported, error)) why = error.Message;
  if (!why.empty()) {
    SayOnPanel(s, PanelRows("PGN not loaded: " + why));
    return;
  }
  if (!KeepBeforeReplacing(s)) return;
  InstallPasted(s, *imported);
}

void CopyPositionToClipboard(State& s) {
  const engine::EnginePosition position = engine::PositionForEngine(s.Pos.Board, s.Pos.WhiteToMove, s.Rec);
  s.P.SetClipboardText(engine::MakeFen(position.Position));
  SayOnPanel(s, {"FEN copied"});
}

pgn::PgnGame GameAsPgnTree(State& s) {
  pgn::GameTags tags;
  std::string why;
  const std::string tags_text = GameFolderFile(s, std::string(kTagsFileName));
  const bool has_tags = !tags_text.empty() && pgn::ReadTagsFile(tags_text, tags, why);
  if (has_tags) pgn::KeepWhatStillHolds(tags, s.Rec);
  pgn::ExportChoices choices;
  choices.Nags = [&](int line, int node_num) {
    const auto it = tags.Nags.find({line, node_num});
    return it == tags.Nags.end() ? std::vector<int>() : it->second;
  };
  choices.Evals = [&](int line, int node_num) {
    const auto it = tags.Evals.find({line, node_num});
    return it == tags.Evals.end() ? std::string() : it->second.Eval;
  };
  // The folder is looked at once: most positions have no comment file, and
  // a look for each would read the folder's listing every time.
  std::vector<std::pair<std::string, std::string> > files;
  const bool listed = GameFolderFiles(s, files);
  std::set<std::string> present;
  for (const auto& file : files) present.insert(file.first);
  pgn::PgnGame game = pgn::RecordToPgn(
      s.Rec,
      [&](int line, int node_num) {
        const std::string leaf = CommentLeafName(line, node_num);
        if (listed && present.count(leaf) == 0) return std::string();
        return pgn::CommentRowsToText(GameFolderFile(s, leaf));
      },
      choices);
  if (has_tags) {
    game.Result = tags.Result;
    game.Tags = pgn::ExportTags(tags.Tags, tags.Result);
    pgn::PutStartTags(game.Tags, s.Rec);
  }
  return game;
}

std::string GameAsPgn(State& s) {
  return pgn::WritePgn(GameAsPgnTree(s));
}

void CopyGameToClipboard(State& s) {
  s.P.SetClipboardText(GameAsPgn(s));
  SayOnPanel(s, {"Game copied", "as PGN"});
}

}  // namespace gambitry
