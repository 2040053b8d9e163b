// SPDX-License-Identifier: GPL-3.0-or-later
// The game-file reader over arbitrary bytes. The input is split into the
// two files: its first two bytes give the length of the GAM part (so both
// the exact 16016-byte length and every other length are reachable), the
// rest after it is the HBD file. A seed file is "len, GAM, HBD".
//
// The start is the one the load takes for a pair without its TAGS.PGN
// (StartFenOfPair): the opening position, or line 0's start board with
// what the pair tells of the rest, which must be a FEN.
//
// Whatever the bytes, DecodeGame must return without a crash or a read
// outside a table, and a record it accepts must satisfy the record's
// invariants and survive stepping along every line without a cycle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "files/game_files.h"
#include "fuzz_support.h"
#include "record/game_record.h"
#include "rules/position.h"

using gambitry::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry;
  if (size < 2) return 0;
  const size_t gam_length = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8);
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t cut = gam_length < rest.size() ? gam_length : rest.size();
  const std::string_view gam = rest.substr(0, cut);
  const std::string_view hbd = rest.substr(cut);

  const std::string fen = StartFenOfPair(gam, hbd);
  chess::Position read;
  Require(fen.empty() || chess::Position::FromFen(fen, read).empty());
  auto rec = std::make_unique<RecordState>();
  const auto before = std::make_unique<RecordState>();
  if (!DecodeGame(gam, hbd, *rec, fen).empty()) {
    // A refused pair leaves the target as it was.
    Require(rec->NodeTable == before->NodeTable && rec->HighLine == before->HighLine);
    return 0;
  }
  Require(CheckRecordInvariants(*rec).empty());
  Require(rec->HighLine >= 0 && rec->HighLine < kLineCount);
  // Every chain ends: along NextIndex from each line's first move, and
  // along PrevIndex from every move, within the table's size.
  for (int line = 0; line <= rec->HighLine; ++line) {
    int x = FindNode(*rec, -1, static_cast<int16_t>(line));
    for (int steps = 0; x >= 0 && x < NoNode; ++steps) {
      Require(steps <= kNodeCount);
      x = rec->NodeTable[x].NextIndex;
    }
  }
  for (int start = 0; start < NoNode; ++start) {
    int x = start;
    for (int steps = 0; x >= 0 && x < NoNode && rec->NodeTable[x].LineNum >= 0; ++steps) {
      Require(steps <= kNodeCount);
      x = rec->NodeTable[x].PrevIndex;
    }
  }
  // What is accepted is written back byte for byte, but for the fields of
  // record 1000 (free, standing for "no move"), which the reader sets as the
  // program does, for the start boards past the high line, which an
  // earlier, longer save may have left in the HBD file and which are not
  // written again; reading that back gives the same record.
  const std::string written = EncodeGam(*rec);
  for (int x = 0; x < NoNode; ++x) {
    // A continuation linked from nothing is dropped: only what stays in use
    // is compared.
    const size_t at = static_cast<size_t>(x) * 16;
    if (rec->NodeTable[x].LineNum >= 0) Require(written.substr(at, 16) == gam.substr(at, 16));
  }
  const std::string boards = EncodeHbd(*rec);
  Require(boards.size() <= hbd.size() && hbd.substr(0, boards.size()) == boards);
  auto again = std::make_unique<RecordState>();
  Require(DecodeGame(written, boards, *again, fen).empty());
  Require(again->NodeTable == rec->NodeTable && again->HighLine == rec->HighLine);
  return 0;
}
