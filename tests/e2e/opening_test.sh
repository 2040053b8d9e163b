#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started from an empty directory, the program finds its pictures and its
# help text by itself: the board shows the golden opening position, the
# help screen shows the help text, and nothing is reported missing.
source "$(dirname "$0")/lib.sh" "$1"
source_dir=${GAMBITRY_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
board_check=${GAMB_BOARD_CHECK:?set GAMB_BOARD_CHECK to the board_check program of a build}

[ -z "$(ls -A "$GAMB_DIR")" ] || gamb_fail "the start directory is not empty"
gamb_start
gamb_wait_board > /dev/null
# The pointer over the panel, off the board.
move_to 560 100
sleep 0.3
shot=$(f12_dump)
differing=$("$board_check" "${shot%.txt}.png" "$source_dir/tests/golden/opening.pbm") ||
  gamb_fail "the board differs from tests/golden/opening.pbm in ${differing:-?} pixels (${shot%.txt}.png)"

# The help screen's first row is the help text's first line.
want=$(head -n 1 "$source_dir/assets/GAMB.HLP")
type '?'
shown=""
for i in $(seq 20); do
  d=$(f12_dump)
  if [ "$(dump_text "$d" 1 1 "${#want}")" = "$want" ]; then
    shown=$d
    break
  fi
  sleep 0.2
done
[ -n "$shown" ] || gamb_fail "? did not show the help text's first line '$want' (last screen: $(head -n 1 "$d"))"
type q
gamb_wait_board > /dev/null

grep -q "not found" "$GAMB_WORK/stderr" && gamb_fail "a data file was reported missing"
type x
sleep 0.2
type n
gamb_wait_exit 10 || gamb_fail "the program did not end within 10 s of x, n"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "opening test passed"
