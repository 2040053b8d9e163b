#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A save onto a full disk (a small tmpfs as the working directory): "Game
# not saved", the old pair kept, play goes on; with room again the same
# game saves. Needs root to mount the file system, else it is skipped.
source "$(dirname "$0")/lib.sh" "$1"

SKIP=77
if [ "$(id -u)" -ne 0 ]; then
  echo "e2e: skipped: mounting a small tmpfs needs root" >&2
  exit "$SKIP"
fi
if ! mount -t tmpfs -o size=256k,mode=0755 gambitry-e2e "$GAMB_DIR" 2> "$GAMB_WORK/mount.err"; then
  echo "e2e: skipped: cannot mount a tmpfs here: $(cat "$GAMB_WORK/mount.err")" >&2
  exit "$SKIP"
fi
# The program leaves the mount before it goes, whatever the outcome.
disk_cleanup() {
  local rc=$?
  if gamb_running; then
    kill "$GAMB_PID" 2> /dev/null || true
    sleep 0.3
    kill -9 "$GAMB_PID" 2> /dev/null || true
    wait "$GAMB_PID" 2> /dev/null || true
  fi
  [ "$rc" -ne 0 ] && cp -a "$GAMB_DIR" "$GAMB_WORK/run-copy" 2> /dev/null
  umount "$GAMB_DIR" 2> /dev/null || umount -l "$GAMB_DIR" 2> /dev/null || true
  (exit "$rc")
  gamb_cleanup
}
trap disk_cleanup EXIT

# A screenshot's text moved off the small disk, its picture removed: the
# disk keeps room for the next one. Prints the text's new path.
small_dump() {
  local d
  d=$(f12_dump)
  mv "$d" "$GAMB_WORK/$(basename "$d")"
  rm -f "${d%.txt}.png"
  echo "$GAMB_WORK/$(basename "$d")"
}
# Record n (from 0) of a node file is in use: its line number is not -1.
record_in_use() {
  [ "$(od -An -tx1 -j $(($2 * 16 + 2)) -N 2 "$1" | tr -d ' \n')" != ffff ]
}

gamb_start
gamb_wait_board > /dev/null
drag_squares 25 45 slow # 1. e4
panel_key s
type KEEP
key Return
sleep 1
[ -s "$GAMB_DIR/KEEP.GAM" ] || gamb_fail "the first save wrote no KEEP.GAM"
old=$(md5sum < "$GAMB_DIR/KEEP.GAM")
drag_squares 75 55 slow # 1... e5
rm -f "$GAMB_DIR"/gamb*.png "$GAMB_DIR"/gamb*.txt

# Fill the disk, leaving room for a screenshot but not for a node file.
avail=$(df --output=avail -B1 "$GAMB_DIR" | tail -n 1)
head -c $((avail - 12288)) /dev/zero > "$GAMB_DIR/filler" 2> /dev/null || true
gamb_log "free on the small disk: $(df --output=avail -B1 "$GAMB_DIR" | tail -n 1) bytes"

panel_key s
key Return # the current name, KEEP
# The handler's box (5 s), then the save's own message (5 s).
sleep 6.5
d=$(small_dump)
expect_text "$d" 12 20 "Game not saved"
sleep 5
gamb_running || gamb_fail "the program ended on a full disk"
move_to "$PANEL_X" "$PANEL_Y"
sleep 0.3
d=$(small_dump)
expect_text "$d" 21 62 "Exit Program:"
expect_text "$d" 3 62 "Curr NodeNum:   2 "
[ "$(md5sum < "$GAMB_DIR/KEEP.GAM")" = "$old" ] || gamb_fail "the failed save changed KEEP.GAM"
left=$(ls "$GAMB_DIR" | grep -v -x -e KEEP.GAM -e KEEP.HBD -e filler || true)
[ -z "$left" ] || gamb_fail "the failed save left files behind: $left"

# Room again: the same game saves, both moves in it.
rm -f "$GAMB_DIR/filler"
panel_key s
key Return
sleep 1
record_in_use "$GAMB_DIR/KEEP.GAM" 1 || gamb_fail "the save after freeing room lacks the second move"
gamb_leave
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
[ -e "$GAMB_DIR/UNSAVED.GAM" ] && gamb_fail "a saved game was kept as UNSAVED too"
gamb_log "disk full test passed"
