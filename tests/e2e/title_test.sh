#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The title screen, the board after it, and leaving through the exit
# prompt; and the program's refusal to run without a display.
source "$(dirname "$0")/lib.sh" "$1"

# --- without a display -------------------------------------------------------
rc=0
(cd "$GAMB_DIR" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$GAMB_PROGRAM") \
  > "$GAMB_WORK/nodisplay.out" 2> "$GAMB_WORK/nodisplay.err" || rc=$?
[ "$rc" -ne 0 ] || gamb_fail "without a display the program exited with status 0"
[ "$rc" -ne 124 ] || gamb_fail "without a display the program hung"
grep -q "no display" "$GAMB_WORK/nodisplay.err" ||
  gamb_fail "without a display, no message naming the problem: '$(cat "$GAMB_WORK/nodisplay.err")'"

# --- the title, during its 2 seconds -----------------------------------------
gamb_start
dump=$(f12_dump)
expect_text "$dump" 12 20 "    G A M B I T R Y   Chess Study Tool"
expect_text "$dump" 14 31 "By Halvecorn"
png="${dump%.txt}.png"
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || gamb_fail "$png is no PNG"

# --- the board ----------------------------------------------------------------
# The title lasts 2 seconds; then the panel shows.
board=$(gamb_wait_board)
grep -q "G A M B I T R Y" "$board" && gamb_fail "the title is still shown with the panel"

# --- leaving: x opens the exit prompt, n ends the program ---------------------
move_to 560 100
sleep 0.2
type x
prompt=""
for i in $(seq 20); do
  d=$(f12_dump)
  if [ "$(dump_text "$d" 22 62 13)" = "another (Y/N)" ]; then
    prompt=$d
    break
  fi
  sleep 0.2
done
[ -n "$prompt" ] || gamb_fail "x over the panel did not ask 'another (Y/N) '"
type n
gamb_wait_exit 10 || gamb_fail "the program did not end within 10 s of answering n"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "title test passed"
