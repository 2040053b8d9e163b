#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A picture file missing from every place the program looks (the white
# pawn): one message names it and the directories looked in, then the board
# shows with every other picture, within 6 seconds of the title; standard
# error names it once.
source "$(dirname "$0")/lib.sh" "$1"
source_dir=${GAMBITRY_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
board_check=${GAMB_BOARD_CHECK:?set GAMB_BOARD_CHECK to the board_check program of a build}
build_data=${GAMBITRY_DATA_DIR:?set GAMBITRY_DATA_DIR to the data directory of a build}

SKIP=77
for dir in /usr/local/share/gambitry /usr/share/gambitry; do
  if [ -e "$dir/wpawn.grh" ]; then
    echo "e2e: skipped: $dir holds the pictures of an install, so none can be missing" >&2
    exit "$SKIP"
  fi
done

# The program copied alone, so no data lies beside it, and a data
# directory with every file of the build's but the white pawn.
data="$GAMB_WORK/data"
mkdir -p "$data" "$GAMB_WORK/bin"
cp "$build_data"/*.grh "$build_data"/GAMB.HLP "$data"/
rm "$data/wpawn.grh"
cp "$GAMB_PROGRAM" "$GAMB_WORK/bin/gambitry"
GAMB_PROGRAM="$GAMB_WORK/bin/gambitry"
export GAMBITRY_DATA_DIR="$data"

gamb_start
started=$(date +%s%N)
box=""
board=""
for i in $(seq 150); do
  d=$(f12_dump)
  if [ -z "$box" ] && [ "$(dump_text "$d" 12 20 34)" = "Picture files not found: wpawn.grh" ]; then
    box=$d
  fi
  if [ "$(dump_text "$d" 21 62 13)" = "Exit Program:" ]; then
    board=$d
    break
  fi
  sleep 0.1
done
shown=$(date +%s%N)
[ -n "$box" ] || gamb_fail "no message named the missing wpawn.grh"
[ -n "$board" ] || gamb_fail "the board did not show"
grep -q "Looked for in: $GAMB_DIR" "$box" || gamb_fail "the message does not say where it looked: $(cat "$box")"
grep -q "$data" "$box" || gamb_fail "the message does not name the data directory $data: $(cat "$box")"
grep -l "File not found" "$GAMB_DIR"/gamb*.txt > /dev/null && gamb_fail "a 'File not found' box was shown"
# The title's 2 seconds, the message's 5, and the screenshots' own time.
took_ms=$(((shown - started) / 1000000))
gamb_log "board shown $took_ms ms after the window"
[ "$took_ms" -le $(((2 + 6) * 1000 + 1500)) ] || gamb_fail "the board took $took_ms ms to show"

# The board is the opening position without the eight white pawns: it
# differs from the golden screen by exactly their pixels.
pawn_bits=$(od -An -v -tu1 -j 11 "$build_data/wpawn.grh" |
  awk '{ for (i = 1; i <= NF; i++) { b = $i; while (b) { n += b % 2; b = int(b / 2) } } } END { print n }')
move_to 560 100
sleep 0.3
shot=$(f12_dump)
differing=$("$board_check" "${shot%.txt}.png" "$source_dir/tests/golden/opening.pbm") || true
[ "$differing" = "$((8 * pawn_bits))" ] ||
  gamb_fail "the board differs from the opening in $differing pixels, not the white pawns' $((8 * pawn_bits))"

[ "$(grep -c "wpawn.grh" "$GAMB_WORK/stderr")" -eq 1 ] ||
  gamb_fail "standard error does not name wpawn.grh once: $(cat "$GAMB_WORK/stderr")"
grep -q "wpawn.grh not found; looked in $GAMB_DIR, $data" "$GAMB_WORK/stderr" ||
  gamb_fail "standard error does not say where it looked: $(cat "$GAMB_WORK/stderr")"

type x
sleep 0.2
type n
gamb_wait_exit 10 || gamb_fail "the program did not end within 10 s of x, n"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "missing picture test passed"
