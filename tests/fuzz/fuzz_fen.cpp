// SPDX-License-Identifier: GPL-3.0-or-later
// FEN over arbitrary text, as paste, import, set-up and the database read
// it. Whatever the bytes, reading returns; a position the set-up checks
// take writes back as a FEN that reads as the same position, and every
// legal move from it and from the positions one move on fits the move list
// and plays.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "record/game_record.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "state/state.h"

namespace {

using gambitry::fuzz::Require;

void Moves(const gambitry::chess::Position& pos, int depth) {
  using namespace gambitry::chess;
  MoveList moves;
  pos.LegalMoves(moves);
  Require(moves.size() <= kMostMoves);
  for (const Move& m : moves) {
    const Position next = pos.Play(m);
    // What the checks let through stays within them after any move.
    Require(next.Validate().empty());
    (void)ToSan(pos, m);
    if (depth > 1) Moves(next, depth - 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gambitry;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  chess::Position pos;
  if (!chess::Position::FromFen(text, pos).empty()) return 0;
  if (!SetUpRefusal(pos).empty()) return 0;
  const std::string fen = pos.ToFen();
  chess::Position again;
  Require(chess::Position::FromFen(fen, again).empty());
  Require(again == pos);
  Require(again.ToFen() == fen);
  // The record keeps it: its start FEN is the same.
  auto rec = std::make_unique<RecordState>();
  Require(SetUpGameRecord(*rec, pos).empty());
  Require(StartFen(*rec) == fen);
  Moves(pos, 2);
  return 0;
}
