#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A piece held while the pointer crosses the panel: the panel's bands do
# nothing, the move lands in the line it was made in and the game saved
# then loads; a piece let go over the panel goes back, nothing recorded.
source "$(dirname "$0")/lib.sh" "$1"

gamb_start
gamb_wait_board > /dev/null
drag_squares 25 45 slow # 1. e4
drag_squares 75 55 slow # 1... e5
drag_squares 17 36 slow # 2. Nf3
panel_key Up            # line 1 after 2. Nf3
drag_squares 82 63 slow # 2... Nc6 in line 1
at_panel
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:   1 "
expect_text "$d" 3 62 "Curr NodeNum:   4 "

# The knight from b1 over the down-arrow band, then dropped on c3.
read -r cx cy < <(square_centre 33)
drag_through 12 300 150 620 82 400 120 "$cx" "$cy"
at_panel
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:   1 "
expect_text "$d" 3 62 "Curr NodeNum:   5 "
cp "${d%.txt}.png" "$GAMB_WORK/before.png"

# Let go over the panel, then back over the squares it passed: the piece
# is back, the screen as before, nothing recorded.
read -r fx fy < <(square_centre 44)
read -r gx gy < <(square_centre 24)
drag_through 24 "$fx" "$fy" 470 100 560 100
move_to "$fx" "$fy"
sleep 0.3
move_to "$gx" "$gy"
sleep 0.3
at_panel
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   5 "
cmp -s "$GAMB_WORK/before.png" "${d%.txt}.png" ||
  gamb_fail "a piece let go over the panel left the screen changed (see $(basename "$d") in $GAMB_DIR)"

# The game saved now loads again, the move in line 1.
panel_key s
type BAND
key Return
sleep 1
panel_key g
type BAND
key Return
sleep 1
d=$(f12_dump)
grep -q "Bad game file" "$d" && gamb_fail "the saved game does not load"
panel_key n
key 1
panel_key l
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:   1 "
expect_text "$d" 3 62 "Curr NodeNum:   5 "
gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "drag across the panel test passed"
