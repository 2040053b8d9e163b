// SPDX-License-Identifier: GPL-3.0-or-later
// Moves as the database stores them: one byte, the move's place among the
// position's legal moves sorted by their code (from | to << 6 | promotion
// << 12: an order of the squares, not of any move generator, so it stays
// when the generator changes). So in the position table; a game's main
// line packs the places (PackPlaces).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/position.h"

namespace gambitry::database {

uint16_t MoveCode(const chess::Move& move);

// The legal moves sorted by code.
void SortedMoves(const chess::Position& pos, chess::MoveList& out);
// A list of moves sorted so.
void SortByCode(chess::MoveList& moves);
// The place of move in sorted, -1 when it is not there.
int PlaceOf(const chess::MoveList& sorted, const chess::Move& move);

// The main line from start as bytes; false when a move is not legal.
bool EncodeLine(const chess::Position& start, const std::vector<chess::Move>& moves, std::string& out);
// The moves back; false on a byte that names no legal move.
bool DecodeLine(const chess::Position& start, std::string_view bytes, std::vector<chess::Move>& out);

// A main line packed for the games table: the places as one number in
// mixed radix, each ply's digit its place and its base the number of legal
// moves there (the first ply the lowest digit), written low byte first
// without the high zero bytes. About five bits a ply instead of eight; a
// forced move takes nothing.
std::string PackPlaces(std::string_view places, std::string_view counts);

// The places of a packed line, read ply by ply as the line is replayed:
// each Next gives the place among count legal moves.
class PlaceReader {
 public:
  explicit PlaceReader(std::string_view packed);
  int Next(int count);
  // Nothing is left: the packed number held exactly the places read.
  bool Done() const { return limbs_.empty(); }

 private:
  std::vector<uint32_t> limbs_;  // low first, no high zero limb
};

// The places of a packed line of plies moves from start, one byte per
// ply; false when it does not read (a ply without legal moves, or a number
// left over), with the places read up to there.
bool UnpackPlaces(const chess::Position& start, std::string_view packed, int plies, std::string& places);

// "E2-E4": the program's square notation (promotion and castling by their
// squares only, as the listing writes them).
std::string SquareNotation(const chess::Move& move);

// A position from what a user types: a FEN, or moves from the opening
// position in SAN or square notation ("e4 e5 Nf3", "E2-E4 e7e5"; move
// numbers allowed). "" and the position, or why not. way, when given, gets
// the positions from the first to out (out alone for a FEN).
std::string PositionFromText(std::string_view text, chess::Position& out,
                             std::vector<chess::Position>* way = nullptr);

}  // namespace gambitry::database
