#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A click made while the exit prompt waits is dropped: once the prompt is
# answered (neither Y nor N), the help screen the click's band names does
# not open.
source "$(dirname "$0")/lib.sh" "$1"

gamb_start
gamb_wait_board > /dev/null
move_to 560 4
sleep 0.2
key x
d=$(f12_dump)
expect_text "$d" 22 62 "another (Y/N) "
click_at 620 50 # the "?" band
sleep 0.3
key a
sleep 1
d=$(f12_dump)
expect_text "$d" 21 62 "Exit Program:"
expect_text "$d" 7 62 "Help:"
gamb_running || gamb_fail "the program ended"

move_to 560 4
sleep 0.2
key x
key n
gamb_wait_exit 10 || gamb_fail "the program did not end after X, N"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "prompt click test passed"
