#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# export -o FILE --force on a full disk: the export fails with status 1 and
# the cause, FILE keeps its old text, and nothing is left beside it. The
# disk is a small tmpfs, so the test needs root (skipped otherwise).
# Arguments: gambitry-pgn.
set -euo pipefail
pgn=${1:?usage: $0 GAMBITRY-PGN}
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a small tmpfs needs root"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/gambitry-full-XXXXXX")
disk="$work/disk"
mkdir "$disk"
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2> "$work/mount.err"; then
  echo "skipped: cannot mount a tmpfs here: $(cat "$work/mount.err")"
  rm -rf "$work"
  exit 77
fi
trap 'umount "$disk"; rm -rf "$work"' EXIT
fails=0
fail() {
  echo "FAIL: $*" >&2
  fails=$((fails + 1))
}
cd "$work"
printf '[White "Ann"]\n[Black "Bob"]\n\n1. e4 {a comment} e5 (1... c5) 2. Nf3 Nc6 *\n' > game.pgn
"$pgn" import game.pgn GAME > /dev/null

printf 'the old export\n' > "$disk/out.pgn"
# Fill the disk to its last byte.
dd if=/dev/zero of="$disk/fill" bs=1k 2> /dev/null || true
dd if=/dev/zero of="$disk/fill2" bs=1 2> /dev/null || true
rc=0
"$pgn" export GAME -o "$disk/out.pgn" --force > out 2> err || rc=$?
[ "$rc" -eq 1 ] || fail "export on a full disk: status $rc, expected 1"
grep -q "No space left on device" err || fail "export on a full disk said: $(cat err)"
[ "$(cat "$disk/out.pgn")" = "the old export" ] || fail "the old file was changed: $(head -c 80 "$disk/out.pgn")"
left=$(cd "$disk" && ls -A | grep -v -x -e out.pgn -e fill -e fill2 || true)
[ -z "$left" ] || fail "left beside the file: $left"

# With room again, the same export replaces it.
rm -f "$disk/fill" "$disk/fill2"
"$pgn" export GAME -o "$disk/out.pgn" --force || fail "export with room: status $?"
grep -q '\[White "Ann"\]' "$disk/out.pgn" || fail "the new export is not in place"

[ "$fails" -eq 0 ] || exit 1
echo "full-disk export test passed"
