#!/usr/bin/env bash
# Cross-checks gambitry-pgn with the PGN library chessops (npm):
#   1. every sample game in GAMES_DIR is imported and exported again; the
#      export must parse there to the sample's tree of legal moves, with
#      its comments and line numbers, and importing the export must give
#      the same files again;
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
  count=$((count + 1))
  dir="$work/$name"
  mkdir -p "$dir/again"
  cp "$sample" "$dir/sample.pgn"
  if ! (cd "$dir" && "$tool" import sample.pgn game >/dev/null && "$tool" export game -o out.pgn); then
    echo "FAIL $name: import or export failed"
    status=1
    continue
  fi
  check pair "$dir/sample.pgn" "$dir/out.pgn" || status=1
  (cd "$dir/again" && "$tool" import ../out.pgn game >/dev/null) || status=1
  for f in game.GAM game.HBD; do
    cmp -s "$dir/$f" "$dir/again/$f" || { echo "FAIL $name: $f differs after a second round"; status=1; }
  done
  if [ -d "$dir/game" ] || [ -d "$dir/again/game" ]; then
    diff -r "$dir/game" "$dir/again/game" >/dev/null || { echo "FAIL $name: comment files differ after a second round"; status=1; }
  fi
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
