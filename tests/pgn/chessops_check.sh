#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-checks gambitry-pgn with the PGN library chessops (npm):
#   1. every game of every sample file in GAMES_DIR is imported (--game K)
#      and exported again; the export must parse there to the same headers
#      and the sample game's tree of legal moves, with its annotation
#      symbols, comments and line numbers (also exported without line
#      marks), and importing the export must give the same files again;
#   2. the record-made games that pgn_tests exports (moves the board
#      accepts but standard chess refuses among them) must parse there to
#      the trees pgn_tests expects.
# Usage: chessops_check.sh GAMBITRY_PGN NPM_DIR GAMES_DIR [PGN_TESTS]
# Exit 77 (skipped) only when node or npm is not installed at all.
set -euo pipefail

tool=$(realpath "$1")
npm_dir=$(realpath -m "$2")
games=$(realpath "$3")
pgn_tests=${4:+$(realpath "$4")}
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  echo "SKIPPED: node and npm are needed (scripts/install-deps --test installs them)"
  exit 77
fi
if [ ! -f "$npm_dir/node_modules/chessops/package.json" ]; then
  mkdir -p "$npm_dir"
  npm install --prefix "$npm_dir" --no-audit --no-fund --loglevel=error chessops@0.15.1
fi
# Bare imports resolve from the script's own folder.
cp "$here/chessops_check.mjs" "$npm_dir/chessops_check.mjs"
check() { node "$npm_dir/chessops_check.mjs" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
count=0
for sample in "$games"/*.pgn; do
  name=$(basename "$sample" .pgn)
  # One row per game after the heading.
  games_in=$(("$tool" list "$sample" || true) | tail -n +2 | wc -l)
  [ "$games_in" -gt 0 ] || { echo "FAIL $name: list finds no game"; status=1; continue; }
  for k in $(seq 1 "$games_in"); do
    count=$((count + 1))
    dir="$work/$name-$k"
    mkdir -p "$dir/again"
    cp "$sample" "$dir/sample.pgn"
    if ! (cd "$dir" && "$tool" import sample.pgn game --game "$k" >/dev/null && "$tool" export game -o out.pgn &&
      "$tool" export game --no-line-marks -o plain.pgn); then
      echo "FAIL $name game $k: import or export failed"
      status=1
      continue
    fi
    check pair "$dir/sample.pgn" "$dir/out.pgn" "$k" || status=1
    check pair "$dir/sample.pgn" "$dir/plain.pgn" "$k" plain || status=1
    (cd "$dir/again" && "$tool" import ../out.pgn game >/dev/null) || status=1
    for f in game.GAM game.HBD; do
      cmp -s "$dir/$f" "$dir/again/$f" || { echo "FAIL $name game $k: $f differs after a second round"; status=1; }
    done
    if [ -d "$dir/game" ] || [ -d "$dir/again/game" ]; then
      diff -r "$dir/game" "$dir/again/game" >/dev/null ||
        { echo "FAIL $name game $k: comment files or tags differ after a second round"; status=1; }
    fi
  done
done
[ "$count" -gt 0 ] || { echo "FAIL: no sample games in $games"; status=1; }

if [ -n "$pgn_tests" ]; then
  mkdir -p "$work/dump"
  GAMBITRY_PGN_DUMP_DIR="$work/dump" "$pgn_tests" --gtest_filter='CrossCheck.*' >/dev/null || status=1
  dumped=0
  for pgn in "$work"/dump/*.pgn; do
    [ -e "$pgn" ] || continue
    check tree "$pgn" "${pgn%.pgn}.tree" || status=1
    dumped=$((dumped + 1))
  done
  [ "$dumped" -gt 0 ] || { echo "FAIL: pgn_tests dumped no games"; status=1; }
fi
exit $status
