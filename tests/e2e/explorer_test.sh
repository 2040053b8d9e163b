#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The explorer screen in the real window: gambitry-pgn index makes a
# database of a few games, O over the panel shows the moves of the position
# on the board, the digit 1 plays the most played move on the board, Q gives
# back the board screen at the position reached (its screenshot the same as
# after a drag of that move), and play goes on. On the way a filter typed
# after "/" narrows the moves and games and stays across the move played, a
# wrong word is named, and an empty filter clears it.
source "$(dirname "$0")/lib.sh" "$1"

tool=$(dirname "$GAMB_PROGRAM")/gambitry-pgn
[ -x "$tool" ] || gamb_fail "gambitry-pgn is not beside the program: $tool"
export GAMBITRY_DATABASE="$GAMB_WORK/reference.db"
cat > "$GAMB_WORK/games.pgn" << 'PGN'
[Event "E2E"]
[White "Alpha"]
[Black "Beta"]
[WhiteElo "2500"]
[BlackElo "2400"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 1-0

[Event "E2E"]
[White "Gamma"]
[Black "Delta"]
[WhiteElo "2300"]
[BlackElo "2200"]
[Result "0-1"]

1. e4 c5 2. Nf3 0-1

[Event "E2E"]
[White "Epsilon"]
[Black "Zeta"]
[Result "1/2-1/2"]

1. d4 d5 1/2-1/2
PGN
"$tool" index "$GAMB_WORK/games.pgn" > "$GAMB_WORK/index.out" ||
  gamb_fail "index failed: $(cat "$GAMB_WORK/index.out")"
grep -q "^index: 3 games added" "$GAMB_WORK/index.out" || gamb_fail "index said: $(cat "$GAMB_WORK/index.out")"

gamb_start
gamb_wait_board > /dev/null
move_to 560 4
sleep 0.3

key o
shown=""
for i in $(seq 30); do
  d=$(f12_dump)
  if [ "$(dump_text "$d" 1 1 16)" = "Opening explorer" ]; then
    shown=$d
    break
  fi
  sleep 0.1
done
[ -n "$shown" ] || gamb_fail "no explorer screen within 3 s of O (last screen: $(cat "$d"))"
expect_text "$shown" 2 1 "FEN rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
expect_text "$shown" 4 22 "1  E2-E4  e4             2"
expect_text "$shown" 5 22 "2  D2-D4  d4             1"
expect_text "$shown" 16 1 "  Alpha (2500) - Beta (2400)  1-0  E2E  C44 King's pawn game  games.pgn"

# The first screen within 3 s that shows text at row, column.
wait_text() {
  local row=$1 col=$2 want=$3 i d
  for i in $(seq 30); do
    d=$(f12_dump)
    if [ "$(dump_text "$d" "$row" "$col" "${#want}")" = "$want" ]; then
      echo "$d"
      return 0
    fi
    sleep 0.1
  done
  gamb_fail "no '$want' at row $row column $col within 3 s (last screen: $(cat "$d"))"
}

key slash
type "elo 2300-"
key Return
filtered=$(wait_text 21 1 "Filter: elo 2300-")
expect_text "$filtered" 4 22 "1  E2-E4  e4             1 100.0%   0.0%   0.0%  2500  3200"
[ -z "$(dump_text "$filtered" 5 22 30 | tr -d ' ')" ] || gamb_fail "1. d4 passed the filter: $(cat "$filtered")"
key slash
type " colour"
key Return
wrong=$(wait_text 22 1 'Filter: unknown filter word "colour".')
expect_text "$wrong" 21 1 "Filter: elo 2300-"

key 1
followed=$(wait_text 13 1 " Black to move")
expect_text "$followed" 1 19 "B00 King's pawn opening"
expect_text "$followed" 4 22 "1  E7-E5  e5             1"
expect_text "$followed" 21 1 "Filter: elo 2300-"
key slash
key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
key Return
cleared=$(wait_text 21 1 "/: filter")
expect_text "$cleared" 4 22 "1  C7-C5  c5             1"

key q
sleep 0.5
explored=$(f12_dump)
expect_text "$explored" 3 62 "Curr NodeNum:   1 "

# The same move by a drag, after taking it back, gives the same screen.
key t
sleep 0.3
drag_squares 25 45 fast
move_to 560 4
sleep 0.5
dragged=$(f12_dump)
cmp -s "$explored" "$dragged" || gamb_fail "the text differs from a drag's: $(diff "$explored" "$dragged")"
cmp -s "${explored%.txt}.png" "${dragged%.txt}.png" || gamb_fail "the pixels differ from a drag's"

# Play goes on: 1... e5 is recorded.
drag_squares 75 55 fast
move_to 560 4
sleep 0.3
d=$(f12_dump)
expect_text "$d" 3 62 "Curr NodeNum:   2 "

gamb_leave
gamb_log "explorer test passed"
