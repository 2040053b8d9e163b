#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A stop signal with unsaved moves: the game is kept as UNSAVED.GAM /
# UNSAVED.HBD, named on standard error, and G loads it in the next run.
source "$(dirname "$0")/lib.sh" "$1"

gamb_start
gamb_wait_board > /dev/null
drag_squares 25 45 slow # 1. e4
drag_squares 75 55 slow # 1... e5
move_to "$PANEL_X" "$PANEL_Y"
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   2 "

kill -TERM "$GAMB_PID"
gamb_wait_exit 10 || gamb_fail "the program did not end on SIGTERM"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "SIGTERM ended the program with status $GAMB_STATUS, not 0"
grep -qx "gambitry: the game was not saved; it is kept as UNSAVED.GAM and UNSAVED.HBD" "$GAMB_WORK/stderr" ||
  gamb_fail "no line naming the kept game on standard error"
[ "$(stat -c %s "$GAMB_DIR/UNSAVED.GAM")" -eq 16016 ] || gamb_fail "UNSAVED.GAM is not a whole node file"
[ "$(stat -c %s "$GAMB_DIR/UNSAVED.HBD")" -eq 156 ] || gamb_fail "UNSAVED.HBD is not one line's start board"
ls "$GAMB_DIR" | grep -q '\$\|~' && gamb_fail "temporary files left: $(ls "$GAMB_DIR")"

# The next run loads it like any game: the first move shown, L to the end.
gamb_start
gamb_wait_board > /dev/null
panel_key g
type UNSAVED
key Return
sleep 1
panel_key l
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   2 "
before=$(md5sum < "$GAMB_DIR/UNSAVED.GAM")

# Loaded and only looked at: leaving keeps nothing new and says nothing.
gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
grep -q "kept" "$GAMB_WORK/stderr" && gamb_fail "an unchanged game was kept again"
[ "$(md5sum < "$GAMB_DIR/UNSAVED.GAM")" = "$before" ] || gamb_fail "UNSAVED.GAM changed"

# Loaded, one move more, and the terminal goes away (SIGHUP): the later
# kept game replaces the earlier one.
gamb_start
gamb_wait_board > /dev/null
panel_key g
type UNSAVED
key Return
sleep 1
panel_key l
drag_squares 17 36 slow # 2. Nf3
kill -HUP "$GAMB_PID"
gamb_wait_exit 10 || gamb_fail "the program did not end on SIGHUP"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "SIGHUP ended the program with status $GAMB_STATUS"
grep -q "it is kept as UNSAVED.GAM" "$GAMB_WORK/stderr" || gamb_fail "no line naming the kept game after SIGHUP"
# Record 2 (the third move) is in use: its line number is not -1.
[ "$(od -An -tx1 -j $((2 * 16 + 2)) -N 2 "$GAMB_DIR/UNSAVED.GAM" | tr -d ' \n')" != ffff ] ||
  gamb_fail "the kept game lacks the move played after loading"
gamb_log "keep unsaved test passed"
