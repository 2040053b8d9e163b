#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Playing in the real window: moves dragged fast and slow, a refused move
# taken back, a variation opened, switched away from and back to with keys
# and a click on the panel, read back through the panel text of F12 dumps.
source "$(dirname "$0")/lib.sh" "$1"

# Expects the panel rows 1 and 3 to show line and ply in the number format.
expect_line_and_ply() {
  local d
  at_panel
  d=$(f12_dump)
  expect_text "$d" 1 62 "Curr Linenum:   $1 "
  expect_text "$d" 3 62 "Curr NodeNum:   $2 "
  echo "$d"
}

# A panel row: its label at column 62, its key at column 78, blanks between.
expect_row() {
  local label=$2 value=$3
  expect_text "$d" "$1" 62 "$label$(printf '%*s' $((16 - ${#label})) '')$value"
}

gamb_start
d=$(gamb_wait_board)
# The whole normal panel, row by row, as the text dump shows it.
expect_text "$d" 1 62 "Curr Linenum:   0 "
expect_text "$d" 3 62 "Curr NodeNum:   0 "
expect_row 5 "New Line num: " "N"
expect_row 7 "Help:" "?"
expect_row 9 "Incrmnt Linenum:" "↑"
expect_row 11 "Dcrmnt Linenum:" "↓"
expect_row 13 "Save Game:" "S"
expect_row 15 "Load game file:" "G"
expect_row 17 "Move Tree:" "D"
expect_row 19 "Line Info:" "I"
expect_row 21 "Exit Program:" "X"
expect_text "$d" 22 62 "KEYBRD FLOW CTRL"
expect_text "$d" 23 62 "   F    B    T"
expect_text "$d" 24 62 "     L    R"

# 1. e4 e5 2. Nf3 Nc6, slow and fast drags in turn.
drag_squares 25 45 slow
drag_squares 75 55 fast
drag_squares 17 36 fast
drag_squares 82 63 slow
expect_line_and_ply 0 4 > /dev/null

# A bishop through its own pawn: refused, taken back, nothing recorded.
drag_squares 16 38 fast
sleep 3.5  # the destinations stay marked for three seconds
expect_line_and_ply 0 4 > /dev/null

# A new line after the fourth move, with 3. Bb5 in it.
panel_key Up
expect_line_and_ply 1 4 > /dev/null
drag_squares 16 52 slow
expect_line_and_ply 1 5 > /dev/null

# Down to line 0: its start position; L to its end; 3. Bc4 there.
panel_key Down
expect_line_and_ply 0 0 > /dev/null
panel_key l
expect_line_and_ply 0 4 > /dev/null
drag_squares 16 43 fast
expect_line_and_ply 0 5 > /dev/null

# Back to line 1 with a click on the "Incrmnt Linenum:" band; F replays Bb5.
click_at 620 66
sleep 0.5
expect_line_and_ply 1 4 > /dev/null
panel_key f
expect_line_and_ply 1 5 > /dev/null

# Leave with X, N.
panel_key x
d=$(f12_dump)
expect_text "$d" 22 62 "another (Y/N) "
key n
gamb_wait_exit 10 || gamb_fail "the program did not end after X, N"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "play test passed"
