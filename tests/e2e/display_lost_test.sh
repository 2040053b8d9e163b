#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The display lost with moves unsaved: the window killed, then the X server
# gone. Each time the game is kept as UNSAVED.GAM / UNSAVED.HBD, named on
# standard error, and the program ends with status 1.
source "$(dirname "$0")/lib.sh" "$1"

# Plays 1. e4 e5 and checks that the panel counted both moves.
play_two_moves() {
  gamb_start
  gamb_wait_board > /dev/null
  drag_squares 25 45 slow # 1. e4
  drag_squares 75 55 slow # 1... e5
  move_to "$PANEL_X" "$PANEL_Y"
  local d
  d=$(f12_dump)
  expect_text "$d" 3 62 "Curr NodeNum:   2 "
}

expect_kept() {
  local how=$1
  gamb_wait_exit 10 || gamb_fail "the program did not end when $how"
  [ "$GAMB_STATUS" -eq 1 ] || gamb_fail "$how: the program ended with status $GAMB_STATUS, not 1"
  grep -qx "gambitry: the game was not saved; it is kept as UNSAVED.GAM and UNSAVED.HBD" "$GAMB_WORK/stderr" ||
    gamb_fail "$how: no line naming the kept game on standard error"
  [ "$(stat -c %s "$GAMB_DIR/UNSAVED.GAM")" -eq 16016 ] || gamb_fail "$how: UNSAVED.GAM is not a whole node file"
  [ "$(stat -c %s "$GAMB_DIR/UNSAVED.HBD")" -eq 156 ] || gamb_fail "$how: UNSAVED.HBD is not one line's start board"
  # Record 1 (Black's e5) is in use: its line number is not -1.
  [ "$(od -An -tx1 -j $((1 * 16 + 2)) -N 2 "$GAMB_DIR/UNSAVED.GAM" | tr -d ' \n')" = 0000 ] ||
    gamb_fail "$how: the kept game lacks the second move"
  ls "$GAMB_DIR" | grep -q '\$\|~' && gamb_fail "$how: temporary files left: $(ls "$GAMB_DIR")"
  rm -f "$GAMB_DIR/UNSAVED.GAM" "$GAMB_DIR/UNSAVED.HBD"
}

# The window killed: the server closes the program's connection.
play_two_moves
gamb_xdotool windowkill "$GAMB_WIN"
expect_kept "the window was killed"

# The X server ends.
play_two_moves
kill "$XVFB_PID"
wait "$XVFB_PID" 2> /dev/null || true
XVFB_PID=""
expect_kept "the X server ended"
gamb_log "display lost test passed"
