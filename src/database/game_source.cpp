// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/game_source.h"

#include <sys/stat.h>

#include <array>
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

// The game read is the one stored: its tags, start and main line.
bool SameGame(const IndexedGame& form, const GameRow& row) {
  // Compared by index with form.Tags, so these columns must stand in the order of kKeptTags;
  // swapping two would make games with differing values there fail to match.
  const std::array<const std::string*, kKeptTags.size()> tags = {
      &row.Event, &row.Site,   &row.Date,     &row.Round,    &row.White,
      &row.Black, &row.Result, &row.WhiteElo, &row.BlackElo, &row.Eco};
  for (size_t i = 0; i < tags.size(); ++i) {
    if (form.Tags[i] != *tags[i]) return false;
  }
  return form.Fen == row.Fen && form.Plies == row.Plies && form.Packed == row.Packed;
}

}  // namespace

// For callers that need no reason: the other overload does the work and its words are dropped.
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
  // Times compare in whole seconds, so a rewrite of equal size within the same second gets past
  // this; SameGame below still compares the game itself.
  if (static_cast<int64_t>(st.st_size) != row.SourceSize ||
      static_cast<int64_t>(st.st_mtime) != row.SourceTime) {
    why = "its file has changed since it was indexed";
    return false;
  }
  // Set ahead as the reason for the plain returns below; a failed ReadGame replaces it, and
  // success clears it.
  why = "it is no longer in its file";
  // The writer sets offsets to -1 when a source's size or time has changed, until the game is
  // found again.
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
  // The text goes through IndexedForm again, so that like is compared with like. Only after this
  // is out assigned: on every failure it keeps what it held.
  if (!IndexedForm(game, start, -1, form, refusal) || !SameGame(form, row)) return false;
  why.clear();
  out = std::move(game);
  return true;
}

bool MainLine(const GameRow& row, chess::Position& start, std::vector<chess::Move>& line) {
  line.clear();
  start = chess::Position::Start();
  if (!row.Fen.empty() && (!chess::Position::FromFen(row.Fen, start).empty() || !start.Validate().empty())) {
    return false;
  }
  std::string places;
  const bool whole = UnpackPlaces(start, row.Packed, row.Plies, places);
  // DecodeLine stands first on purpose: with whole in front, a short unpacking would skip it and
  // leave line empty instead of holding the moves that could be read.
  return DecodeLine(start, places, line) && whole;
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
  if (!row.Fen.empty()) {
    game.Tags.push_back({"SetUp", "1", {}});
    game.Tags.push_back({"FEN", row.Fen, {}});
  }
  // The Result tag above keeps the stored text, even an odd one; only this field is held to the
  // four results.
  game.Result = ResultOf(row);
  // A position no game can reach gets no moves: the import that opens the
  // game says what is wrong with its FEN.
  chess::Position pos;
  std::vector<chess::Move> line;
  // The return value is not needed: a line that breaks off still gives its moves up to there.
  MainLine(row, pos, line);
  pgn::PgnNode* at = &game.Root;
  for (const chess::Move& m : line) {
    pgn::PgnNode node;
    // SAN is written from the position before the move, so pos advances only at the end of the
    // loop.
    node.San = chess::ToSan(pos, m);
    at->Children.push_back(std::move(node));
    // The pointer stays valid because each node gets one child at most, so no Children list grows
    // after at has moved into it.
    at = &at->Children.back();
    pos = pos.Play(m);
  }
  return game;
}

}  // namespace gambitry::database
