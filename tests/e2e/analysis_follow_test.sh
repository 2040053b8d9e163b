#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The analysis screen follows the game with the real stockfish in the real
# window: after 1. e4 e5 2. Nf3 and two steps back, E, then F (a step on,
# the same engine told the new position) and 1 (the engine's best move
# played as a drag), then Q: the game stands two plies on from where E was
# pressed, the board screen shows it, and no engine process is left.
# Skipped (77) when stockfish is not installed.
source "$(dirname "$0")/lib.sh" "$1"

if ! command -v stockfish > /dev/null 2>&1 && [ ! -x /usr/games/stockfish ]; then
  echo "e2e: skipped: stockfish is not installed (apt-get install stockfish)" >&2
  exit 77
fi
unset GAMBITRY_ENGINE
export GAMBITRY_ENGINE_OPTIONS="Threads=1,Hash=16"

engine_processes() { ps -o pid= --ppid "$GAMB_PID" 2> /dev/null | wc -l; }

# Waits until the analysis screen shows a line whose moves start with
# $1 ("1... " with Black to move, "2. " with White); prints the dump.
wait_line() {
  local d i
  for i in $(seq 80); do
    d=$(f12_dump)
    if [ "$(dump_text "$d" 1 1 15)" = "Engine analysis" ] && [ "$(dump_text "$d" 7 34 ${#1})" = "$1" ]; then
      echo "$d"
      return 0
    fi
    sleep 0.1
  done
  gamb_fail "no engine line starting \"$1\" within 8 s (last screen: $(cat "$d"))"
}

gamb_start
gamb_wait_board > /dev/null
drag_squares 25 45 fast  # 1. e4
drag_squares 75 55 fast  # 1... e5
drag_squares 17 36 fast  # 2. Nf3
panel_key b
panel_key b
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   1 "

key e
shown=$(wait_line "1... ")
expect_text "$shown" 2 1 "Line 0, after 1. E2-E4, Black to move"
expect_text "$shown" 4 1 "Moves: 1. E2-E4 e4"
[ "$(engine_processes)" -eq 1 ] || gamb_fail "not one engine process: $(engine_processes)"
engine=$(ps -o pid= --ppid "$GAMB_PID" | tr -d ' ')

key f
shown=$(wait_line "2. ")
expect_text "$shown" 2 1 "Line 0, after 1... E7-E5, White to move"
[ "$(ps -o pid= --ppid "$GAMB_PID" | tr -d ' ')" = "$engine" ] || gamb_fail "F started another engine"

key 1
shown=$(wait_line "2... ")
[ "$(ps -o pid= --ppid "$GAMB_PID" | tr -d ' ')" = "$engine" ] || gamb_fail "1 started another engine"
# Nf3 follows line 0; another move opens line 1 at it, as a drag would.
sed -n 2p "$shown" | grep -Eq '^Line [01], after 2\. [A-H][1-8]-[A-H][1-8], Black to move' ||
  gamb_fail "not after White's second move: $(sed -n 2p "$shown")"

key q
sleep 0.5
at_panel
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   3 "
for i in $(seq 20); do
  [ "$(engine_processes)" -eq 0 ] && break
  sleep 0.1
done
[ "$(engine_processes)" -eq 0 ] || gamb_fail "the engine is still running after Q"
kill -0 "$engine" 2> /dev/null && gamb_fail "the engine process $engine outlived the screen"

# The board shows the game as it stands: a move more is played on it.
gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "analysis follow test passed"
