// SPDX-License-Identifier: GPL-3.0-or-later
// A PGN file cut into games and each game read, and the tags file read,
// over arbitrary bytes: whatever they are, this must return without a
// crash; every game's text is UTF-8, the texts together never hold more
// than the input read as Windows-1252 could (three bytes for one), and a
// tags file written from what was read reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "pgn/game_tags.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_stream.h"
#include "pgn/text_encoding.h"
#include "pgn_tool/game_list.h"

using gambitry::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry::pgn;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream in(input);
  PgnGameSplitter games(in);
  std::string text;
  SourcePlace start;
  size_t total = 0;
  while (games.Next(text, start)) {
    total += text.size();
    Require(total <= 3 * size);
    Require(IsUtf8(text));
    PgnGame game;
    PgnReadError error;
    if (!ReadGame(text, start, game, error)) continue;
    GameLabel(game);
    MainLineMoves(game);
    GameTags tags{game.Tags, game.Result, {}};
    GameTags back;
    std::string why;
    Require(ReadTagsFile(TagsFileText(tags), back, why));
    Require(back.Result == tags.Result && back.Tags.size() == tags.Tags.size());
  }
  GameTags tags;
  std::string why;
  ReadTagsFile(input, tags, why);
  return 0;
}
