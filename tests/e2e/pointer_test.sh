#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop pointer is the user's: starting, switching lines (Up, Down,
# N), loading (G) and starting afresh leave it where it is, and a key typed
# right after, with the mouse not moved, acts at once.
source "$(dirname "$0")/lib.sh" "$1"

# Fails unless the desktop pointer is still at the position given.
expect_pointer_at() {
  local now
  now=$(pointer_location)
  [ "$now" = "$1" ] || gamb_fail "$2 moved the desktop pointer from $1 to $now"
}

# Wherever the pointer stands when the program starts, it stays there.
gamb_start_x
gamb_xdotool mousemove 900 700
sleep 0.2
start=$(pointer_location)
gamb_start
gamb_wait_board > /dev/null
sleep 0.5
expect_pointer_at "$start" "starting"
drag_squares 25 45 slow # 1. e4
drag_squares 75 55 slow # 1... e5
drag_squares 17 36 slow # 2. Nf3
at_panel
rest=$(pointer_location)

# N 0: line 0 from its start; L typed at once goes to its end.
key n
key 0
key l
sleep 0.3
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:   0 "
expect_text "$d" 3 62 "Curr NodeNum:   3 "
expect_pointer_at "$rest" "N"

# Up opens line 1; Down typed at once goes back to line 0's start.
key Up
sleep 0.3
expect_pointer_at "$rest" "Up"
key Down
sleep 0.3
expect_pointer_at "$rest" "Down"
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:   0 "
expect_text "$d" 3 62 "Curr NodeNum:   0 "

# Saved, loaded again with G; L typed at once.
key l
key s
type KEYS
key Return
sleep 1
key g
type KEYS
key Return
sleep 1
key l
sleep 0.3
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   3 "
expect_pointer_at "$rest" "G"

# X, Y: a new game from the title screen; the pointer still where it was.
key x
key y
gamb_wait_board > /dev/null
expect_pointer_at "$rest" "a new game"
key x
key n
gamb_wait_exit 10 || gamb_fail "the program did not end after X, N"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "pointer test passed"
