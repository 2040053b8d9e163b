// SPDX-License-Identifier: GPL-3.0-or-later
// The PGN reader and the import over arbitrary text. Whatever the bytes,
// reading and importing must return without a crash; a game the import
// accepts must make game files that read back, and must come out of an
// export and a second import the same: the export of that second record is
// the export of the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "files/game_files.h"
#include "fuzz_support.h"
#include "pgn/pgn_reader.h"
#include "pgn/pgn_writer.h"
#include "pgn/record_export.h"
#include "pgn/record_import.h"

namespace {

using gambitry::fuzz::Require;

std::string Export(const gambitry::pgn::ImportedGame& game) {
  return gambitry::pgn::WritePgn(gambitry::pgn::RecordToPgn(game.Rec, [&](int line, int node_num) {
    const auto it = game.Comments.find({line, node_num});
    return it == game.Comments.end() ? std::string() : it->second;
  }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry;
  using namespace gambitry::pgn;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PgnGame game;
  PgnReadError read_error;
  if (!ReadFirstGame(text, game, read_error)) return 0;
  auto first = std::make_unique<ImportedGame>();
  ImportError import_error;
  if (!PgnToRecord(game, *first, import_error)) return 0;
  auto check = std::make_unique<RecordState>();
  Require(DecodeGame(EncodeGam(first->Rec), EncodeHbd(first->Rec), *check).empty());

  const std::string pgn = Export(*first);
  PgnGame again;
  Require(ReadFirstGame(pgn, again, read_error));
  auto second = std::make_unique<ImportedGame>();
  Require(PgnToRecord(again, *second, import_error));
  Require(Export(*second) == pgn);
  return 0;
}
