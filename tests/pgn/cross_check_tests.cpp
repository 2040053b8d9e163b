// SPDX-License-Identifier: GPL-3.0-or-later
// Every record-made game exports to PGN whose tree of moves, read back move
// by move, is the record's own tree without the refused moves. With
// GAMBITRY_PGN_DUMP_DIR set, the PGN and the expected tree are written
// there for the check with an independent PGN library (chessops_check.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "pgn_test_support.h"

namespace gambitry::pgn {
namespace {

TEST(CrossCheck, ExportsHoldTheRecordsTreesOfLegalMoves) {
  const char* dump = std::getenv("GAMBITRY_PGN_DUMP_DIR");
  for (const testing::RecordSample& sample : testing::RecordSamples()) {
    const std::string pgn = testing::ExportText(*sample.game);
    const std::string expected = testing::ExpectedTree(*sample.game->rec, sample.refused);
    EXPECT_FALSE(expected.empty()) << sample.name;
    EXPECT_EQ(testing::TreeOfPgn(pgn), expected) << sample.name << "\n" << pgn;
    if (dump != nullptr) {
      const std::filesystem::path dir(dump);
      std::ofstream(dir / (sample.name + ".pgn")) << pgn;
      std::ofstream(dir / (sample.name + ".tree")) << expected;
    }
  }
}

}  // namespace
}  // namespace gambitry::pgn
