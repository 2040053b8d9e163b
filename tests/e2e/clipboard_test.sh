#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The X clipboard: Ctrl-V with a FEN on it starts a game there, Ctrl-C puts
# the FEN of the position shown back, Ctrl-Shift-C the game as PGN; text
# that is neither leaves the game and says so on the panel.
source "$(dirname "$0")/lib.sh" "$1"
command -v xclip > /dev/null || { gamb_log "xclip is not installed (scripts/install-deps --test)"; exit 77; }

fen="8/8/8/4k3/8/8/4P3/4K3 b - - 0 40"
gamb_start
gamb_wait_board > /dev/null

printf '%s\n' "$fen" | timeout 5 xclip -selection clipboard -i
panel_key ctrl+v
sleep 0.5
printf 'x' | timeout 5 xclip -selection clipboard -i # taken back by the program's copy below
panel_key ctrl+c
sleep 0.5 # the panel's "FEN copied" holds no key back
got=$(timeout 5 xclip -selection clipboard -o)
[ "$got" = "$fen" ] || gamb_fail "Ctrl-C put '$got' on the clipboard, not the pasted '$fen'"
# The program's own copy pasted again: a new game from the same position,
# the panel's commands back (no word of a refusal).
panel_key ctrl+v
sleep 0.5
d=$(f12_dump)
expect_text "$d" 13 62 "Save Game:"

panel_key ctrl+shift+c
sleep 0.5
pgn=$(timeout 5 xclip -selection clipboard -o)
grep -qx '\[FEN "8/8/8/4k3/8/8/4P3/4K3 b - - 0 40"\]' <<< "$pgn" ||
  gamb_fail "Ctrl-Shift-C put no FEN tag on the clipboard: $pgn"

printf 'a shopping list' | timeout 5 xclip -selection clipboard -i
panel_key ctrl+v
d=$(f12_dump)
expect_text "$d" 16 62 "Clipboard holds"
expect_text "$d" 17 62 "no FEN or PGN"

# Large texts come in parts (X's INCR transfer): a PGN of 5 MB is read
# whole and loaded, one over the game text's limit is refused with it.
comment=$(head -c 470000 /dev/zero | tr '\0' 'x' | sed 's/xxxx/abc /g')
{
  printf '[Event "big"]\n\n'
  for m in e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1; do printf '%s {%s}\n' "$m" "$comment"; done
  printf '*\n'
} > "$GAMB_WORK/big.pgn"
timeout 10 xclip -selection clipboard -i < "$GAMB_WORK/big.pgn"
panel_key ctrl+v
sleep 2
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:"
[ "$(dump_text "$d" 3 77 3)" = " 1 " ] || gamb_fail "the 5 MB PGN was not loaded at its first move: $(dump_text "$d" 3 62 19)"
head -c $((17 << 20)) /dev/zero | tr '\0' 'x' | sed 's/^/[Event "x"]\n\n1. e4 {/' |
  timeout 20 xclip -selection clipboard -i
panel_key ctrl+v
sleep 2
d=$(f12_dump)
expect_text "$d" 16 62 "Clipboard too"
expect_text "$d" 18 62 'limit "game text"'

gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
