# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end harness: the real program in a real X window on a private
# Xvfb, driven with xdotool and read back through its F12 screenshots.
#
# Source it from a test script whose first argument is the program:
#   source "$(dirname "$0")/lib.sh" "$1"
# then call gamb_start, drive the window, and check what it wrote. Every
# wait is bounded, and an EXIT trap ends the program and the X server, so
# a test never hangs and leaves nothing running.
#
# Coordinates given to the helpers are screen pixels of the old PC
# (x 0..639, y 0..199); squares are numbered 10 * rank + file (e2 = 25).

set -euo pipefail
export LC_ALL=C.UTF-8

GAMB_PROGRAM=$(realpath "${1:?usage: $0 PATH-TO-GAMBITRY}")
[ -x "$GAMB_PROGRAM" ] || { echo "not a program: $GAMB_PROGRAM" >&2; exit 2; }
# Picture files and the help text come from the build tree when the test
# runs outside ctest on a built program; an installed one finds its own.
if [ -z "${GAMBITRY_DATA_DIR+set}" ] && [ -d "$(dirname "$GAMB_PROGRAM")/../data" ]; then
  export GAMBITRY_DATA_DIR=$(dirname "$GAMB_PROGRAM")/../data
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

GAMB_WORK=$(mktemp -d "${TMPDIR:-/tmp}/gambitry-e2e-XXXXXX")
GAMB_DIR="$GAMB_WORK/run"   # the program's current directory
mkdir -p "$GAMB_DIR"
GAMB_PID=""
GAMB_WIN=""
GAMB_STATUS=""
XVFB_PID=""

gamb_log() { echo "e2e: $*" >&2; }

gamb_cleanup() {
  local rc=$?
  if [ -n "$GAMB_PID" ] && kill -0 "$GAMB_PID" 2>/dev/null; then
    kill "$GAMB_PID" 2>/dev/null || true
    sleep 0.2
    kill -9 "$GAMB_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  if [ "$rc" -ne 0 ] || [ -n "${GAMB_KEEP:-}" ]; then
    gamb_log "files kept in $GAMB_WORK"
  else
    rm -rf "$GAMB_WORK"
  fi
}
trap gamb_cleanup EXIT

gamb_fail() {
  gamb_log "FAIL: $*"
  if [ -s "$GAMB_WORK/stderr" ]; then
    gamb_log "program's standard error:"
    sed 's/^/  | /' "$GAMB_WORK/stderr" >&2
  fi
  exit 1
}

# Starts a private X server; sets DISPLAY. -displayfd lets the server pick
# a free display number itself, so parallel runs never collide.
gamb_start_x() {
  : > "$GAMB_WORK/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$GAMB_WORK/display" \
    > "$GAMB_WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local i
  for i in $(seq 100); do
    if [ -s "$GAMB_WORK/display" ]; then
      export DISPLAY=":$(tr -d '[:space:]' < "$GAMB_WORK/display")"
      if timeout 5 xdotool getdisplaygeometry > /dev/null 2>&1; then return 0; fi
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  cat "$GAMB_WORK/xvfb.log" >&2 || true
  gamb_fail "the X server (Xvfb) did not start"
}

# Starts the program (arguments are its command line) in GAMB_DIR and waits
# for its window; sets GAMB_PID and GAMB_WIN.
gamb_start() {
  [ -n "$XVFB_PID" ] || gamb_start_x
  (cd "$GAMB_DIR" && exec "$GAMB_PROGRAM" "$@" > "$GAMB_WORK/stdout" 2> "$GAMB_WORK/stderr") &
  GAMB_PID=$!
  GAMB_STATUS=""
  GAMB_WIN=$(timeout 20 xdotool search --sync --onlyvisible --name '^Gambitry$' 2> /dev/null | head -n 1) ||
    true
  [ -n "$GAMB_WIN" ] || gamb_fail "no Gambitry window appeared within 20 s"
  timeout 5 xdotool windowfocus --sync "$GAMB_WIN" 2> /dev/null || timeout 5 xdotool windowfocus "$GAMB_WIN"
}

# Prints the window's width and height in window pixels.
gamb_window_geometry() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$GAMB_WIN")"
  echo "$WIDTH $HEIGHT"
}

# Window position of the centre of screen pixel (x, y). The window opens at
# whole factors of the screen with no margin, so it is a plain scaling.
gamb_to_window() {
  local w h
  read -r w h < <(gamb_window_geometry)
  echo "$(((2 * $1 + 1) * w / 1280)) $(((2 * $2 + 1) * h / 400))"
}

gamb_xdotool() { timeout 10 xdotool "$@"; }

# Moves the pointer to screen pixel (x, y), no button.
move_to() {
  local wx wy
  read -r wx wy < <(gamb_to_window "$1" "$2")
  gamb_xdotool mousemove --window "$GAMB_WIN" "$wx" "$wy"
}

# Over the panel, clear of every pointer band: keys are read only here.
PANEL_X=560
PANEL_Y=4

at_panel() {
  move_to "$PANEL_X" "$PANEL_Y"
  sleep 0.2
}

# A key typed with the pointer over the panel.
panel_key() {
  at_panel
  key "$@"
  sleep 0.3
}

# Clicks at screen pixel (x, y); the third argument is the button (1 left,
# 3 right).
click_at() {
  move_to "$1" "$2"
  sleep 0.05
  gamb_xdotool click "${3:-1}"
}

# Centre pixel of a square: 60 x 25 cells, rank 8 at the top.
square_centre() {
  local file=$(($1 % 10)) rank=$(($1 / 10))
  echo "$(((file - 1) * 60 + 30)) $(((8 - rank) * 25 + 12))"
}

# Drags with the left button from one square to another. fast: press, jump
# and release within a few milliseconds; slow: a hand's pace, through the
# squares between.
drag_squares() {
  local from=$1 to=$2 pace=${3:-slow} fx fy tx ty fwx fwy twx twy
  read -r fx fy < <(square_centre "$from")
  read -r tx ty < <(square_centre "$to")
  read -r fwx fwy < <(gamb_to_window "$fx" "$fy")
  read -r twx twy < <(gamb_to_window "$tx" "$ty")
  if [ "$pace" = fast ]; then
    gamb_xdotool mousemove --window "$GAMB_WIN" "$fwx" "$fwy" mousedown 1 \
      mousemove --window "$GAMB_WIN" "$twx" "$twy" mouseup 1
  else
    gamb_xdotool mousemove --window "$GAMB_WIN" "$fwx" "$fwy"
    sleep 0.15
    gamb_xdotool mousedown 1
    local i steps=8
    for i in $(seq 1 $steps); do
      sleep 0.06
      gamb_xdotool mousemove --window "$GAMB_WIN" $((fwx + (twx - fwx) * i / steps)) \
        $((fwy + (twy - fwy) * i / steps))
    done
    sleep 0.15
    gamb_xdotool mouseup 1
  fi
  sleep 0.2
}

# Presses the left button on a square, moves with it held through the
# screen pixels given as x y pairs, a hand's pace, and lets go at the last.
drag_through() {
  local fx fy wx wy
  read -r fx fy < <(square_centre "$1")
  shift
  read -r wx wy < <(gamb_to_window "$fx" "$fy")
  gamb_xdotool mousemove --window "$GAMB_WIN" "$wx" "$wy"
  sleep 0.15
  gamb_xdotool mousedown 1
  while [ "$#" -ge 2 ]; do
    sleep 0.15
    read -r wx wy < <(gamb_to_window "$1" "$2")
    gamb_xdotool mousemove --window "$GAMB_WIN" "$wx" "$wy"
    shift 2
  done
  sleep 0.3
  gamb_xdotool mouseup 1
  sleep 0.3
}

# The desktop pointer's position on the X screen, as "x y".
pointer_location() {
  local X Y SCREEN WINDOW
  eval "$(gamb_xdotool getmouselocation --shell)"
  echo "$X $Y"
}

# Presses keys by X name (x, n, Return, Up, F1, ctrl+a ...).
key() {
  gamb_xdotool key --delay 40 "$@"
  sleep 0.1
}

# Types a text character by character. (With an option first it is the
# shell's own type.)
type() {
  case "${1:-}" in -*) builtin type "$@"; return ;; esac
  gamb_xdotool type --delay 40 -- "$1"
  sleep 0.1
}

# The number F12 will take next: the lowest with neither file present.
gamb_next_dump() {
  local n
  for n in $(seq 0 9999); do
    local name
    name=$(printf 'gamb%04d' "$n")
    if [ ! -e "$GAMB_DIR/$name.png" ] && [ ! -e "$GAMB_DIR/$name.txt" ]; then
      echo "$name"
      return 0
    fi
  done
  return 1
}

# Presses F12, waits for the screenshot and prints the path of its text.
f12_dump() {
  local name i
  name=$(gamb_next_dump)
  gamb_xdotool key F12
  for i in $(seq 100); do
    if [ -e "$GAMB_DIR/$name.txt" ]; then
      echo "$GAMB_DIR/$name.txt"
      return 0
    fi
    gamb_running || gamb_fail "the program ended before writing $name.txt"
    sleep 0.05
  done
  gamb_fail "F12 wrote no $name.txt within 5 s"
}

# The text of a dump at row, column (from 1), length characters.
dump_text() {
  local file=$1 row=$2 col=$3 len=$4 line
  line=$(sed -n "${row}p" "$file")
  echo "${line:col-1:len}"
}

# Fails unless the dump shows text at row, column.
expect_text() {
  local file=$1 row=$2 col=$3 want=$4 got
  got=$(dump_text "$file" "$row" "$col" "${#want}")
  [ "$got" = "$want" ] ||
    gamb_fail "row $row column $col of $(basename "$file"): expected '$want', found '$got'" \
      "(row: '$(sed -n "${row}p" "$file")')"
}

# Waits (up to 15 s) until the board and its panel show after the title;
# prints the path of that screenshot.
gamb_wait_board() {
  local i d
  for i in $(seq 30); do
    d=$(f12_dump)
    if [ "$(dump_text "$d" 21 62 13)" = "Exit Program:" ]; then
      echo "$d"
      return 0
    fi
    sleep 0.5
  done
  gamb_fail "the board and its panel did not appear"
}

gamb_running() { [ -n "$GAMB_PID" ] && kill -0 "$GAMB_PID" 2>/dev/null; }

# Leaves the program with X, N over the panel and waits for its end.
gamb_leave() {
  panel_key x
  key n
  gamb_wait_exit 10 || gamb_fail "the program did not end after X, N"
}

# Waits up to n seconds for the program to end; sets GAMB_STATUS. Returns
# non-zero when it is still running.
gamb_wait_exit() {
  local limit=$1 i
  for i in $(seq $((limit * 10))); do
    if ! gamb_running; then
      local rc=0
      wait "$GAMB_PID" || rc=$?
      GAMB_STATUS=$rc
      GAMB_PID=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}
