#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Long views and long typed text in the panel, in the real window: a
# listing of 24 full moves, 25 lines of line information and a 21-character
# save name all stay in the panel columns; the board's pixels (x 0..479 of
# the F12 pictures) do not change, and a move made afterwards is drawn
# where it belongs.
source "$(dirname "$0")/lib.sh" "$1"

# The board's pixels in a dump's picture, as one checksum.
board_sum() {
  "$GAMB_BOARD_CHECK" --sum "${1%.txt}.png"
}

expect_board() {
  local d=$1 want=$2 where=$3 got
  got=$(board_sum "$d")
  [ "$got" = "$want" ] || {
    cp "${d%.txt}.png" "$GAMB_WORK/moved.png"
    gamb_fail "the board's pixels changed $where (see moved.png in $GAMB_WORK)"
  }
}

gamb_start
gamb_wait_board > /dev/null

# 24 full moves: the knights out and back twelve times.
for i in $(seq 12); do
  drag_squares 17 36 fast
  drag_squares 87 66 fast
  drag_squares 36 17 fast
  drag_squares 66 87 fast
done
at_panel
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   48 "
board=$(board_sum "$d")

# The listing of line 0 on the screen, one key per full move.
panel_key d
type 0
key Return
type s
key Return
sleep 0.3
for i in $(seq 23); do key space; done
d=$(f12_dump)  # waiting after the last move
expect_text "$d" 23 62 "24. F3-G1   F6-G8"
expect_board "$d" "$board" "during the listing"
key space
sleep 0.3
d=$(f12_dump)
expect_text "$d" 23 62 "Any key continues"
expect_board "$d" "$board" "at the listing's closing"
key space
sleep 0.3
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:"
expect_board "$d" "$board" "after the listing"

# 25 lines: 24 more, each opened from the highest.
for i in $(seq 24); do panel_key Up; done
at_panel
d=$(f12_dump)
expect_text "$d" 1 62 "Curr Linenum:   24 "
board=$(board_sum "$d")
panel_key i
for i in $(seq 25); do key space; done
sleep 0.3
d=$(f12_dump)  # the closing: the last line above it
expect_text "$d" 22 62 " 24    0    48 "
expect_text "$d" 23 62 "Press Any Key To"
expect_text "$d" 24 62 "Exit This Screen"
expect_board "$d" "$board" "with 25 lines of line information"
key space
sleep 0.3
d=$(f12_dump)
expect_text "$d" 19 62 "Line Info:      I"
expect_board "$d" "$board" "after the line information"

# A 21-character save name: the field takes 17, refuses the name, asks again.
panel_key s
type ABCDEFGHIJKLMNOPQRSTU
d=$(f12_dump)
expect_text "$d" 14 62 "? ABCDEFGHIJKLMNOPQ"
expect_board "$d" "$board" "while a long name is typed"
key Return
sleep 0.3
key Return  # no name: nothing saved
sleep 0.3
d=$(f12_dump)
expect_text "$d" 14 62 "                   "
expect_text "$d" 13 62 "Save Game:      S"
expect_board "$d" "$board" "after the long name"
[ ! -e "$GAMB_DIR/ABCDEFGH.GAM" ] || gamb_fail "a game was saved under a name too long"

# A move drawn onto the unmoved picture: R redraws the board from the
# record, and the picture stays the same.
drag_squares 17 36 slow
at_panel
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   49 "
after_move=$(board_sum "$d")
[ "$after_move" != "$board" ] || gamb_fail "the move was not drawn"
panel_key r
d=$(f12_dump)
expect_board "$d" "$after_move" "by a redraw after the move"

gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "panel test passed"
