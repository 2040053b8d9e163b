#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program ended beneath the player with moves unsaved: the window
# killed, the X server gone, the window destroyed by another client, a
# fatal signal. Each time the game is kept as UNSAVED.GAM / UNSAVED.HBD,
# named on standard error, and the engine of the analysis screen ends with
# everything it started. An X protocol error that leaves the connection
# usable (a clipboard request from a window gone at once) is only noted:
# play goes on.
source "$(dirname "$0")/lib.sh" "$1"

GAMB_X_TROUBLE=${GAMB_X_TROUBLE:-$(dirname "$GAMB_PROGRAM")/../tests/x_trouble}
GAMB_FAKE_UCI=${GAMB_FAKE_UCI:-$(dirname "$GAMB_PROGRAM")/../tests/fake_uci}
[ -x "$GAMB_X_TROUBLE" ] || gamb_fail "no x_trouble program at $GAMB_X_TROUBLE (set GAMB_X_TROUBLE)"
[ -x "$GAMB_FAKE_UCI" ] || gamb_fail "no fake_uci program at $GAMB_FAKE_UCI (set GAMB_FAKE_UCI)"

# The engine: the scripted one behind a wrapper that starts a child of its
# own (a stand-in for the engine proper), whose pid it notes. Its lines keep
# coming, so the analysis screen keeps redrawing.
cat > "$GAMB_WORK/engine.sh" << EOF
#!/bin/sh
sleep 300 &
echo \$! > "$GAMB_WORK/child.pid"
exec "$GAMB_FAKE_UCI"
EOF
chmod +x "$GAMB_WORK/engine.sh"
{
  printf 'on uci\nsay id name Fake\nsay uciok\non isready\nsay readyok\non go\n'
  for i in $(seq 1 200); do
    printf 'say info depth %d score cp %d nodes %d time %d\nsleep 50\n' "$i" "$i" "$i" "$i"
  done
} > "$GAMB_WORK/engine.script"
export GAMBITRY_ENGINE="$GAMB_WORK/engine.sh" FAKE_UCI_SCRIPT="$GAMB_WORK/engine.script"
# A test that fails because the child outlived the program leaves it not.
trap 'rc=$?; set +e; kill -9 "$(cat "$GAMB_WORK/child.pid" 2> /dev/null)" 2> /dev/null || true; (exit $rc); gamb_cleanup' EXIT

# Plays 1. e4 e5 and checks that the panel counted both moves.
play_two_moves() {
  gamb_start
  gamb_wait_board > /dev/null
  drag_squares 25 45 fast # 1. e4
  drag_squares 75 55 fast # 1... e5
  move_to "$PANEL_X" "$PANEL_Y"
  local d
  d=$(f12_dump)
  expect_text "$d" 3 62 "Curr NodeNum:   2 "
}

# E over the panel, until the engine's first line shows.
open_analysis() {
  rm -f "$GAMB_WORK/child.pid"
  panel_key e
  local i d
  for i in $(seq 50); do
    d=$(f12_dump)
    [ "$(dump_text "$d" 7 21 1)" = 1 ] && [ -s "$GAMB_WORK/child.pid" ] && return 0
    sleep 0.1
  done
  gamb_fail "no engine line on the analysis screen: $(cat "$d")"
}

expect_engine_gone() {
  local how=$1 child i
  child=$(cat "$GAMB_WORK/child.pid")
  for i in $(seq 50); do
    kill -0 "$child" 2> /dev/null || return 0
    sleep 0.1
  done
  kill -9 "$child" 2> /dev/null || true
  gamb_fail "$how: the engine's child $child outlived the program"
}

expect_kept() {
  local how=$1 status=${2:-1}
  gamb_wait_exit 15 || gamb_fail "the program did not end when $how"
  [ "$GAMB_STATUS" -eq "$status" ] || gamb_fail "$how: the program ended with status $GAMB_STATUS, not $status"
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

# The window killed while the engine thinks: the server closes the
# program's connection.
play_two_moves
open_analysis
gamb_xdotool windowkill "$GAMB_WIN"
expect_kept "the window was killed"
expect_engine_gone "the window was killed"

# A fatal signal while the engine thinks: the group ends, the game is
# kept, and the program ends of the signal.
for sig in SEGV ABRT; do
  play_two_moves
  open_analysis
  kill -s "$sig" "$GAMB_PID"
  expect_kept "SIG$sig came" $((128 + $(kill -l "$sig")))
  grep -qx "gambitry: ended by SIG$sig" "$GAMB_WORK/stderr" || gamb_fail "SIG$sig: not said on standard error"
  expect_engine_gone "SIG$sig came"
done

# A clipboard request whose window is gone before the program answers it
# (the program held still meanwhile): its answer fails with BadWindow, which
# is noted, and play goes on. Then another client destroys the program's
# window while the engine thinks: that cannot be survived.
play_two_moves
panel_key ctrl+c
# "FEN copied" shows a while, then the panel again.
for i in $(seq 50); do
  [ "$(dump_text "$(f12_dump)" 3 62 18)" = "Curr NodeNum:   2 " ] && break
  sleep 0.1
done
kill -STOP "$GAMB_PID"
"$GAMB_X_TROUBLE" orphan-request || { kill -CONT "$GAMB_PID"; gamb_fail "x_trouble orphan-request failed"; }
kill -CONT "$GAMB_PID"
for i in $(seq 50); do
  grep -q "^gambitry: X error BadWindow.*; play goes on$" "$GAMB_WORK/stderr" && break
  gamb_running || gamb_fail "the program ended at the X error"
  sleep 0.1
done
grep -q "^gambitry: X error BadWindow.*; play goes on$" "$GAMB_WORK/stderr" ||
  gamb_fail "the X error was not noted on standard error"
drag_squares 17 36 fast # 2. Nf3
move_to "$PANEL_X" "$PANEL_Y"
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   3 "
open_analysis
"$GAMB_X_TROUBLE" destroy "$GAMB_WIN"
expect_kept "the window was destroyed"
grep -q "^gambitry: X error .*: the window is gone$" "$GAMB_WORK/stderr" ||
  gamb_fail "the window destroyed: no line saying so on standard error"
expect_engine_gone "the window was destroyed"

# The X server ends.
play_two_moves
kill "$XVFB_PID"
wait "$XVFB_PID" 2> /dev/null || true
XVFB_PID=""
expect_kept "the X server ended"
gamb_log "display lost test passed"
