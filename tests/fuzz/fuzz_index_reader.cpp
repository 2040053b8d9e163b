// SPDX-License-Identifier: GPL-3.0-or-later
// The index's own cutting and reading against the program's PGN reader,
// over arbitrary bytes: the cuts (texts, places, offsets) are those of
// the splitter, and every game the index's reader takes itself comes out
// as the full reader's tree played move by move gives it.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "database/game_cutter.h"
#include "database/indexed_game.h"
#include "fuzz_support.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"

using gambitry::fuzz::Require;

namespace {

bool Same(const gambitry::database::IndexedGame& a, const gambitry::database::IndexedGame& b) {
  if (a.Tags != b.Tags || a.Fen != b.Fen || a.Moves != b.Moves || a.Packed != b.Packed ||
      a.Plies != b.Plies || a.Result != b.Result || a.Digest != b.Digest || a.WhiteRating != b.WhiteRating ||
      a.BlackRating != b.BlackRating || a.Day != b.Day || a.EcoCode != b.EcoCode ||
      a.OpeningPly != b.OpeningPly || a.Entries.size() != b.Entries.size()) {
    return false;
  }
  for (size_t i = 0; i < a.Entries.size(); ++i) {
    if (a.Entries[i].Key != b.Entries[i].Key || a.Entries[i].Move != b.Entries[i].Move ||
        a.Entries[i].BlackToMove != b.Entries[i].BlackToMove) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream a(input);
  std::istringstream b(input);
  pgn::PgnGameSplitter splitter(a);
  database::GameCutter cutter(b);
  std::string text;
  std::string cut;
  pgn::SourcePlace start;
  pgn::SourcePlace cut_start;
  for (;;) {
    const bool more = splitter.Next(text, start);
    Require(cutter.Next(cut, cut_start) == more);
    if (!more) break;
    Require(cut == text && cut_start.Line == start.Line && cut_start.Column == start.Column &&
            cutter.StartOffset() == splitter.StartOffset());
    for (const int plies : {60, 2}) {
      database::IndexedGame quick;
      if (!database::QuickIndexedForm(text, plies, quick)) continue;
      pgn::PgnGame game;
      pgn::PgnReadError error;
      Require(pgn::ReadMainLine(text, start, game, error));
      database::IndexedGame full;
      database::Refusal refusal;
      Require(database::IndexedForm(game, start, plies, full, refusal));
      Require(Same(quick, full));
    }
  }
  return 0;
}
