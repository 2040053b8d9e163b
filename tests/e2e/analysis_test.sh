#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The analysis screen with the real stockfish in the real window: E over the
# panel shows the engine's lines for the position on the board, F12 works
# while it thinks, Q gives back the board screen exactly (the screenshot
# before and after are the same file), and the engine is gone afterwards.
# Then A annotates the game: Black's queen left to the knight gets "??" and
# the engine's better move a new line, and Q gives the board back exactly.
# Skipped (77) when stockfish is not installed.
source "$(dirname "$0")/lib.sh" "$1"

if ! command -v stockfish > /dev/null 2>&1 && [ ! -x /usr/games/stockfish ]; then
  echo "e2e: skipped: stockfish is not installed (apt-get install stockfish)" >&2
  exit 77
fi
unset GAMBITRY_ENGINE
export GAMBITRY_ANNOTATE_TIME=100

engine_children() { ps -o pid= --ppid "$GAMB_PID" 2> /dev/null | wc -l; }

gamb_start
gamb_wait_board > /dev/null
drag_squares 25 45 fast  # 1. e4
move_to 560 4
sleep 0.3
before=$(f12_dump)
expect_text "$before" 3 62 "Curr NodeNum:   1 "

key e
shown=""
for i in $(seq 50); do
  d=$(f12_dump)
  # Black to move: the first line starts with "1... ".
  if [ "$(dump_text "$d" 1 1 15)" = "Engine analysis" ] && [ "$(dump_text "$d" 7 34 5)" = "1... " ]; then
    shown=$d
    break
  fi
  sleep 0.1
done
[ -n "$shown" ] || gamb_fail "no engine line shown within 5 s of E (last screen: $(cat "$d"))"
expect_text "$shown" 2 1 "Line 0, after 1. E2-E4, Black to move"
expect_text "$shown" 3 1 "FEN rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"
grep -q "Stockfish" "$shown" || gamb_fail "the engine's name is not shown: $(sed -n 5p "$shown")"
[ "$(engine_children)" -ge 1 ] || gamb_fail "no engine process while the screen is open"
# It goes on searching deeper.
sleep 1
later=$(f12_dump)
depth_of() { sed -n 5p "$1" | sed -nE 's/^Depth ([0-9]+).*/\1/p'; }
depth1=$(depth_of "$shown")
depth2=$(depth_of "$later")
[ "${depth2:-0}" -gt "${depth1:-0}" ] || gamb_fail "the depth did not grow: $depth1 then $depth2"

key q
sleep 0.5
after=$(f12_dump)
cmp -s "$before" "$after" || gamb_fail "the board's text differs after Q: $(diff "$before" "$after")"
cmp -s "${before%.txt}.png" "${after%.txt}.png" || gamb_fail "the board's pixels differ after Q"
for i in $(seq 20); do
  [ "$(engine_children)" -eq 0 ] && break
  sleep 0.1
done
[ "$(engine_children)" -eq 0 ] || gamb_fail "the engine is still running after Q"

# Play goes on: 1... e5 is recorded.
drag_squares 75 55 fast
move_to 560 4
sleep 0.3
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   2 "

# 2. Nf3 Qh4: the queen stands where the knight takes it.
drag_squares 17 36 fast
drag_squares 84 48 fast
move_to 560 4
sleep 0.3
before=$(f12_dump)
expect_text "$before" 3 62 "Curr NodeNum:   4 "
key a
graph=""
for i in $(seq 100); do
  d=$(f12_dump)
  if [ "$(dump_text "$d" 25 1 10)" = "Left Right" ]; then
    graph=$d
    break
  fi
  sleep 0.1
done
[ -n "$graph" ] || gamb_fail "no evaluation graph within 10 s of A (last screen: $(cat "$d"))"
expect_text "$graph" 21 1 "2... Qh4??   eval +"
sed -n 21p "$graph" | grep -q "better " || gamb_fail "no better move for the blunder: $(sed -n 21p "$graph")"
key q
sleep 0.5
after=$(f12_dump)
cmp -s "$before" "$after" || gamb_fail "the board's text differs after A and Q: $(diff "$before" "$after")"
cmp -s "${before%.txt}.png" "${after%.txt}.png" || gamb_fail "the board's pixels differ after A and Q"
# The better line is line 1, branching before 2... Qh4.
key Up
sleep 0.3
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:   1 "

gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "analysis test passed"
