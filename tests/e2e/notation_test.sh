#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game as text, a move typed and a symbol from the keyboard, in the real
# window: W, Right, Right, Enter lands on the marked move; Enter on the
# board screen types the reply; !, 4 gives it "??"; the save exports with it.
source "$(dirname "$0")/lib.sh" "$1"
pgn_tool="$(dirname "$1")/gambitry-pgn"
[ -x "$pgn_tool" ] || { gamb_log "no gambitry-pgn beside $1"; exit 77; }

gamb_start
gamb_wait_board > /dev/null
# 1. e4 e5 2. Nf3, then back to 1. e4.
drag_squares 25 45 fast
drag_squares 75 55 fast
drag_squares 17 36 fast
panel_key b
panel_key b

panel_key w
d=$(f12_dump)
expect_text "$d" 3 1 "1. e4 e5 2. Nf3 *"
expect_text "$d" 23 1 "Line 0, move 1. e4 "
key Right Right
d=$(f12_dump)
expect_text "$d" 23 1 "Line 0, move 2. Nf3 "
key Return
sleep 0.3
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   3 "

panel_key Return
type Nc6
key Return
sleep 0.5
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   4 "

at_panel
type '!'
sleep 0.2
d=$(f12_dump)
expect_text "$d" 16 62 "Symbol:"
type 4
sleep 0.3

panel_key s
type TYPED
key Return
sleep 1
[ -s "$GAMB_DIR/TYPED.GAM" ] || gamb_fail "the save wrote no TYPED.GAM"
gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"

pgn=$(cd "$GAMB_DIR" && "$pgn_tool" export TYPED) || gamb_fail "gambitry-pgn export TYPED failed"
grep -q "^1\. e4 e5 2\. Nf3 Nc6 \$4 \*$" <<< "$pgn" || gamb_fail "the export lacks 2... Nc6 with ?? (\$4): $pgn"
