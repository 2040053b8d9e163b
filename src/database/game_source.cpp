// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/game_source.h"

#include <sys/stat.h>

#include <fstream>

#include "database/indexed_game.h"
#include "database/move_codes.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "rules/notation.h"

namespace gambitry::database {
namespace {

// The movetext's result: one of the four, whatever a damaged column holds.
std::string ResultOf(const GameRow& row) {
  for (const char* result : {"1-0", "0-1", "1/2-1/2"}) {
    if (row.Result == result) return row.Result;
  }
  return "*";
}

}  // namespace

bool ReadSourceGame(const GameRow& row, pgn::PgnGame& out) {
  std::string why;
  return ReadSourceGame(row, out, why);
}

bool ReadSourceGame(const GameRow& row, pgn::PgnGame& out, std::string& why) {
  if (row.Source.empty()) {
    why = "the file it was indexed from is not known";
    return false;
  }
  struct stat st {};
  if (::stat(row.Source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "its file " + row.Source + " is gone (moved or deleted)";
    return false;
  }
  if (static_cast<int64_t>(st.st_size) != row.SourceSize ||
      static_cast<int64_t>(st.st_mtime) != row.SourceTime) {
    why = "its file has changed since it was indexed";
    return false;
  }
  why = "it is no longer in its file";
  if (row.Offset < 0) return false;
  std::ifstream in(row.Source, std::ios::binary);
  if (!in.seekg(row.Offset)) return false;
  pgn::PgnGameSplitter splitter(in);
  std::string text;
  pgn::SourcePlace start;
  if (!splitter.Next(text, start)) return false;
  pgn::PgnGame game;
  pgn::PgnReadError error;
  if (!pgn::ReadGame(text, start, game, error)) {
    why = "its text in the file cannot be read whole (" + error.Message + ")";
    return false;
  }
  IndexedGame form;
  Refusal refusal;
  if (!IndexedForm(game, start, -1, form, refusal) || form.Digest != row.Digest) return false;
  why.clear();
  out = std::move(game);
  return true;
}

pgn::PgnGame StoredGame(const GameRow& row) {
  pgn::PgnGame game;
  const std::pair<const char*, const std::string*> tags[] = {
      {"Event", &row.Event},   {"Site", &row.Site},         {"Date", &row.Date},
      {"Round", &row.Round},   {"White", &row.White},       {"Black", &row.Black},
      {"Result", &row.Result}, {"WhiteElo", &row.WhiteElo}, {"BlackElo", &row.BlackElo},
      {"ECO", &row.Eco},
  };
  for (const auto& [name, value] : tags) {
    if (!value->empty()) game.Tags.push_back({name, *value, {}});
  }
  chess::Position pos = chess::Position::Start();
  if (!row.Fen.empty()) {
    game.Tags.push_back({"SetUp", "1", {}});
    game.Tags.push_back({"FEN", row.Fen, {}});
    // A position no game can reach gets no moves: the import that opens
    // the game says what is wrong with its FEN.
    if (!chess::Position::FromFen(row.Fen, pos).empty() || !pos.Validate().empty()) {
      game.Result = ResultOf(row);
      return game;
    }
  }
  game.Result = ResultOf(row);
  std::vector<chess::Move> line;
  DecodeLine(pos, row.Moves, line);
  pgn::PgnNode* at = &game.Root;
  for (const chess::Move& m : line) {
    pgn::PgnNode node;
    node.San = chess::ToSan(pos, m);
    at->Children.push_back(std::move(node));
    at = &at->Children.back();
    pos = pos.Play(m);
  }
  return game;
}

}  // namespace gambitry::database
