#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A piece held while the pointer crosses the panel: the panel's bands do
# nothing, the move lands in the line it was made in and the game saved
# then loads; a piece let go over the panel goes back, nothing recorded.
# In set-up mode the piece held is drawn where the pointer takes it, and
# let go over the panel it is taken off the board.
source "$(dirname "$0")/lib.sh" "$1"
board_check=${GAMB_BOARD_CHECK:?set GAMB_BOARD_CHECK to the board_check program of a build}
board_sum() { "$board_check" --sum "${1%.txt}.png"; }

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

# Set-up mode: a2's pawn held over a4, then over the panel, let go there.
panel_key u
d=$(f12_dump)
expect_text "$d" 1 62 "SET UP POSITION"
read -r ax ay < <(square_centre 21)
read -r bx by < <(square_centre 41)
read -r awx awy < <(gamb_to_window "$ax" "$ay")
read -r bwx bwy < <(gamb_to_window "$bx" "$by")
gamb_xdotool mousemove --window "$GAMB_WIN" "$awx" "$awy"
sleep 0.15
gamb_xdotool mousedown 1
sleep 0.15
gamb_xdotool mousemove --window "$GAMB_WIN" "$bwx" "$bwy"
sleep 0.3
held=$(board_sum "$(f12_dump)")
move_to 560 100
sleep 0.3
off=$(board_sum "$(f12_dump)")
gamb_xdotool mouseup 1
sleep 0.3
removed=$(board_sum "$(f12_dump)")
[ "$off" = "$removed" ] || gamb_fail "set-up mode: the board changed when the piece was let go over the panel"
# A pawn put on a4 by a click: the board as the held piece showed it.
click_at "$bx" "$by"
sleep 0.3
put=$(board_sum "$(f12_dump)")
[ "$put" = "$held" ] || gamb_fail "set-up mode: the piece held over a4 was not drawn there"
[ "$off" != "$held" ] || gamb_fail "set-up mode: the piece held over the panel is still drawn on the board"
# Accepted, the game starts there; R draws the board from the position:
# a4's pawn and none on a2.
panel_key Return
d=$(f12_dump)
expect_text "$d" 21 62 "Exit Program:"
panel_key r
sleep 0.3
[ "$(board_sum "$(f12_dump)")" = "$put" ] || gamb_fail "set-up mode: the game did not start from the position set up"
gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "drag across the panel test passed"
