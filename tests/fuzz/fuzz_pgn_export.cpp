// SPDX-License-Identifier: GPL-3.0-or-later
// The PGN export over any pair of game files the reader accepts. The input
// is split as for fuzz_game_files: two bytes give the GAM part's length,
// the rest after it is the HBD file. Whatever record the files hold, its
// export must read back as PGN, every move legal, and import again within
// the record's limits.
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

using gambitry::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry;
  using namespace gambitry::pgn;
  if (size < 2) return 0;
  const size_t gam_length = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8);
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t cut = gam_length < rest.size() ? gam_length : rest.size();
  auto rec = std::make_unique<RecordState>();
  if (!DecodeGame(rest.substr(0, cut), rest.substr(cut), *rec).empty()) return 0;

  const std::string pgn = WritePgn(RecordToPgn(*rec, [](int line, int node_num) {
    return node_num % 7 == 3 ? "comment on " + std::to_string(line) + "/" + std::to_string(node_num) : "";
  }));
  PgnGame game;
  PgnReadError read_error;
  Require(ReadFirstGame(pgn, game, read_error));
  auto imported = std::make_unique<ImportedGame>();
  ImportError import_error;
  Require(PgnToRecord(game, *imported, import_error));
  return 0;
}
