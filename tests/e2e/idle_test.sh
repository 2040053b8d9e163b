#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An idle program sleeps: input left waiting in the queue that nobody reads
# at the moment (a key typed over the board, a pointer move during a prompt)
# must not turn the polling into a busy loop.
source "$(dirname "$0")/lib.sh" "$1"

# CPU the program uses over two seconds, in hundredths of the time.
cpu_share() {
  local hz t0 t1
  hz=$(getconf CLK_TCK)
  t0=$(awk '{print $14 + $15}' "/proc/$GAMB_PID/stat")
  sleep 2
  t1=$(awk '{print $14 + $15}' "/proc/$GAMB_PID/stat")
  echo $(((t1 - t0) * 100 / (2 * hz)))
}

# A busy loop takes a whole core; a sleeping one next to nothing. The bound
# is far from both, so a loaded machine cannot make it flake.
expect_sleeping() {
  local share
  share=$(cpu_share)
  [ "$share" -lt 25 ] || gamb_fail "$1: the program used $share % of a core while idle"
}

gamb_start
gamb_wait_board > /dev/null

# A key typed with the pointer over the board stays for the panel.
move_to 100 100
sleep 0.3
type q
sleep 0.3
expect_sleeping "a key waiting while the pointer rests on the board"

# The exit prompt waits for a key; the pointer moves meanwhile.
move_to 560 100
sleep 0.3
type x
sleep 0.5
move_to 570 110
sleep 0.3
expect_sleeping "the pointer moved during the exit prompt"

type n
gamb_wait_exit 10 || gamb_fail "the program did not end within 10 s of answering n"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "idle test passed"
