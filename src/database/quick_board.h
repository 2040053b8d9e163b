// SPDX-License-Identifier: GPL-3.0-or-later
// The board the index replays main lines on: squares as bit sets, the legal
// moves of a position found from its pins and checks rather than by playing
// each candidate, and the Zobrist key kept up to date move by move. It
// answers only what the index asks: which legal move a SAN text names,
// where that move stands among the legal moves sorted by code
// (move_codes.h), and the key of the position. chess::Position stays the
// program's model; this one agrees with it move for move (the tests compare
// them), from the opening position only.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/position.h"

namespace gambitry::database {

class QuickBoard {
 public:
  // The opening position.
  QuickBoard();

  // The legal move the SAN text names (with its place among the legal
  // moves sorted by code); false when it names none, more than one, or is
  // written in a form this board leaves to the full reader.
  bool Resolve(std::string_view san, chess::Move& move, int& place);
  // The number of legal moves of the position.
  int LegalCount();
  void Play(const chess::Move& move);
  // As chess::ZobristKey of the same position.
  uint64_t Key() const;
  bool BlackToMove() const { return side_ == chess::kBlack; }

 private:
  struct Targets {
    int8_t From;
    uint8_t Kind;
    uint64_t Plain;     // moves without promotion (castling among the king's)
    uint64_t Promoted;  // pawn moves to the last rank: four moves each
  };
  void Generate();
  uint64_t Pinned(int king) const;
  uint64_t Reach(int from, uint8_t kind) const;
  void Castlings(int king);
  uint64_t AttackersOf(int square, int by, uint64_t occupied) const;
  int PlaceOf(const chess::Move& move);
  uint64_t KingMoves(uint64_t wanted);
  bool EnPassantLegal(int from, int king) const;

  uint64_t colour_[2] = {0, 0};
  uint64_t kind_[7] = {0, 0, 0, 0, 0, 0, 0};
  uint8_t at_[64] = {};
  int side_ = chess::kWhite;
  uint8_t castling_ = 0;
  int en_passant_ = -1;
  uint64_t key_ = 0;  // without the en passant file
  // The legal moves of the position, by piece.
  Targets targets_[16] = {};
  int count_ = 0;
  int castle_from_ = -1;      // the king's square when a castling is legal
  int king_index_ = 0;        // the king's targets
  uint64_t king_unsure_ = 0;  // squares next to the king not yet asked
  uint64_t king_safe_ = 0;    // the king's legal moves found so far, castling among them
  bool generated_ = false;
  int legal_ = -1;  // the legal moves' number, once counted
};

}  // namespace gambitry::database
