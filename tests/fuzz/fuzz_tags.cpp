// SPDX-License-Identifier: GPL-3.0-or-later
// A game's TAGS.PGN over arbitrary text, for what it means beside the game
// files: the tags, the result, the annotation symbols and the keys of their
// moves (kept only where the record still holds the move), and the start
// tags of a set-up game (whose FEN must name line 0's start board and a
// position standard chess can have). Whatever the bytes, reading returns;
// an export with what was read reads back as PGN; a game loaded with the
// start tags passes the checks of a set-up start.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/comments.h"
#include "files/game_files.h"
#include "fuzz_support.h"
#include "pgn/game_tags.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "pgn/record_import.h"
#include "record/game_record.h"
#include "record/record_replay.h"
#include "rules/position.h"

namespace {

using gambitry::fuzz::Require;
using namespace gambitry;

// A game with lines and symbols, from the opening position or set up.
struct Saved {
  std::unique_ptr<pgn::ImportedGame> Game = std::make_unique<pgn::ImportedGame>();
  std::string Gam, Hbd;
};

Saved Import(const char* text) {
  Saved saved;
  pgn::PgnGame game;
  pgn::PgnReadError read_error;
  Require(pgn::ReadFirstGame(text, game, read_error));
  pgn::ImportError error;
  Require(pgn::PgnToRecord(game, *saved.Game, error));
  saved.Gam = EncodeGam(saved.Game->Rec);
  saved.Hbd = EncodeHbd(saved.Game->Rec);
  return saved;
}

const Saved& Opening() {
  static const Saved kSaved =
      Import("[Event \"e\"]\n\n1. e4 $1 e5 (1... c5 $2 2. Nf3 d6) 2. Nf3 $14 Nc6 3. Bb5 a6 $6 1-0\n");
  return kSaved;
}

const Saved& SetUp() {
  static const Saved kSaved = Import(
      "[SetUp \"1\"]\n[FEN \"r3k2r/pp3ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQkq d6 0 20\"]\n\n"
      "20. exd6 $1 O-O (20... Kd7 21. O-O-O $3) 21. O-O *\n");
  return kSaved;
}

// Read as the export reads it: only the symbols of moves still there, and
// the whole reads back as PGN; written again it reads back the same.
void Meaning(std::string_view text, const RecordState& rec) {
  pgn::GameTags tags;
  std::string why;
  if (!pgn::ReadTagsFile(text, tags, why)) return;
  pgn::KeepWhatStillHolds(tags, rec);
  pgn::ExportChoices choices;
  choices.Nags = [&](int line, int node_num) {
    const auto it = tags.Nags.find({line, node_num});
    return it == tags.Nags.end() ? std::vector<int>() : it->second;
  };
  pgn::PgnGame game = pgn::RecordToPgn(
      rec, [](int, int) { return std::string(); }, choices);
  game.Result = tags.Result;
  game.Tags = pgn::ExportTags(tags.Tags, tags.Result);
  pgn::PutStartTags(game.Tags, rec);
  pgn::PgnGame back;
  pgn::PgnReadError error;
  Require(pgn::ReadFirstGame(pgn::WritePgn(game), back, error));
  pgn::StampKeys(tags, rec);
  pgn::GameTags again;
  Require(pgn::ReadTagsFile(pgn::TagsFileText(tags), again, why));
  Require(again.Nags == tags.Nags);
}

// The start tags, as a load reads them beside the pair.
void Start(std::string_view text, const Saved& saved) {
  auto rec = std::make_unique<RecordState>();
  if (!DecodeGame(saved.Gam, saved.Hbd, *rec, StartFenTag(text)).empty()) return;
  if (rec->Start.SetUp != 0) Require(SetUpRefusal(StartChessPosition(*rec)).empty());
  Require(CheckReplay(*rec).empty());
  chess::MoveList moves;
  StartChessPosition(*rec).LegalMoves(moves);
  Require(moves.size() <= chess::kMostMoves);
  // A save puts the record's own start tags in.
  pgn::GameTags tags;
  std::string why;
  (void)pgn::ReadTagsFile(WithStartTags(text, *rec), tags, why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const Saved* saved : {&Opening(), &SetUp()}) {
    Meaning(text, saved->Game->Rec);
    Start(text, *saved);
  }
  return 0;
}
