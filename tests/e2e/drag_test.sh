#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A drag sent within a few milliseconds makes the same move as one at a
# hand's pace; and the program ends cleanly when asked to by the system.
source "$(dirname "$0")/lib.sh" "$1"

play_e2_e4() {
  gamb_start
  gamb_wait_board > /dev/null
  drag_squares 25 45 "$1"
  move_to 560 100   # off the board, so the drop is taken
  sleep 0.5
  local d
  d=$(f12_dump)
  expect_text "$d" 3 62 "Curr NodeNum:   1"
  cp "$d" "$GAMB_WORK/$1.txt"
  cp "${d%.txt}.png" "$GAMB_WORK/$1.png"
}

play_e2_e4 slow
# The window's close button and the system's request to end (SIGTERM) both
# end the program cleanly: status 0.
kill -TERM "$GAMB_PID"
gamb_wait_exit 10 || gamb_fail "the program did not end within 10 s of SIGTERM"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "after SIGTERM the program ended with status $GAMB_STATUS"

play_e2_e4 fast
cmp -s "$GAMB_WORK/slow.png" "$GAMB_WORK/fast.png" ||
  gamb_fail "a fast drag left another screen than a slow one (see slow.png, fast.png in $GAMB_WORK)"
cmp -s "$GAMB_WORK/slow.txt" "$GAMB_WORK/fast.txt" || gamb_fail "a fast drag left another panel than a slow one"
gamb_log "drag test passed"
