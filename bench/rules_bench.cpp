// SPDX-License-Identifier: GPL-3.0-or-later
// Move table rebuilds and record scans: the costs of one turn of the main
// loop after a move, and of the linear scans over a full node table.
#include <benchmark/benchmark.h>

#include "record/game_record.h"
#include "rules/board.h"
#include "rules/move_table.h"

namespace gambitry {
namespace {

// A crowded middlegame: both queens, all minor pieces and rooks, most
// pawns, open lines for the sliders, an en passant chance for White.
BoardCells Middlegame() {
  BoardCells b = OpeningPosition();
  for (int k = 11; k <= 88; ++k) {
    if (IsPlayingSquare(k)) b[static_cast<size_t>(k)] = kEmpty;
  }
  const std::pair<int, Code> pieces[] = {
      {11, "WR"}, {16, "WR"}, {17, "WK"}, {33, "WN"}, {36, "WN"}, {35, "WB"}, {43, "WB"}, {44, "WQ"},
      {21, "WP"}, {22, "WP"}, {23, "WP"}, {55, "WP"}, {26, "WP"}, {27, "WP"}, {28, "WP"}, {81, "BR"},
      {86, "BR"}, {87, "BK"}, {63, "BN"}, {66, "BN"}, {75, "BB"}, {62, "BB"}, {74, "BQ"}, {71, "BP"},
      {72, "BP"}, {73, "BP"}, {54, "BP"}, {76, "BP"}, {77, "BP"}, {78, "BP"}};
  for (const auto& [square, code] : pieces) b[static_cast<size_t>(square)] = code;
  return b;
}

void BM_RebuildOpening(benchmark::State& state) {
  const BoardCells board = OpeningPosition();
  MoveRows table{};
  for (auto _ : state) {
    GenerateMoveTable(board, kTrue, 0, 0, table);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_RebuildOpening);

void BM_RebuildMiddlegame(benchmark::State& state) {
  const BoardCells board = Middlegame();
  MoveRows table{};
  int16_t side = kTrue;
  for (auto _ : state) {
    GenerateMoveTable(board, side, 74, 54, table);
    benchmark::DoNotOptimize(table);
    side = static_cast<int16_t>(~side);
  }
}
BENCHMARK(BM_RebuildMiddlegame);

// Records 0..999 all in use: line 0 holds every move.
RecordState FullRecord() {
  RecordState rec;
  ResetGameRecord(rec, OpeningPosition());
  for (int16_t i = 0; i < NoNode; ++i) {
    NodeRecord& r = rec.NodeTable[static_cast<size_t>(i)];
    r.NodeNum = static_cast<int16_t>(i + 1);
    r.LineNum = 0;
    r.FromSquare = 12;
    r.ToSquare = 33;
    r.PrevIndex = static_cast<int16_t>(i - 1);
    r.NextIndex = i + 1 < NoNode ? static_cast<int16_t>(i + 1) : NoNode;
  }
  return rec;
}

void BM_FindFreeNodeFull(benchmark::State& state) {
  const RecordState rec = FullRecord();
  for (auto _ : state) benchmark::DoNotOptimize(FindFreeNode(rec));
}
BENCHMARK(BM_FindFreeNodeFull);

void BM_FindNodeMissFull(benchmark::State& state) {
  const RecordState rec = FullRecord();
  for (auto _ : state) benchmark::DoNotOptimize(FindNode(rec, 5, 1));
}
BENCHMARK(BM_FindNodeMissFull);

void BM_FindNodeLastFull(benchmark::State& state) {
  const RecordState rec = FullRecord();
  for (auto _ : state) benchmark::DoNotOptimize(FindNode(rec, 1000, 0));
}
BENCHMARK(BM_FindNodeLastFull);

void BM_FindFirstMoveOfMissingLineFull(benchmark::State& state) {
  const RecordState rec = FullRecord();
  for (auto _ : state) benchmark::DoNotOptimize(FindNode(rec, -1, 7));
}
BENCHMARK(BM_FindFirstMoveOfMissingLineFull);

}  // namespace
}  // namespace gambitry
