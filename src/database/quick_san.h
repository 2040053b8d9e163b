// SPDX-License-Identifier: GPL-3.0-or-later
// A move's SAN text in the plain forms the index reads itself; anything
// else goes to the full reader. Internal to the index's board.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/position.h"

namespace gambitry::database {

// What a SAN text says, in the plain forms: [NBRQK][file][rank][x]square[=NBRQ][+#],
// O-O and O-O-O (with zeros too). False for any other form.
struct San {
  bool Castle = false;
  bool KingSide = false;
  uint8_t Kind = chess::kPawn;
  uint8_t Promotion = chess::kNoKind;
  int To = -1;
  int FromFile = -1;
  int FromRank = -1;
};

bool ParsePlain(std::string_view s, San& out);

}  // namespace gambitry::database
