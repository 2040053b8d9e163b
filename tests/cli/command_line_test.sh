#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --help and --version of both programs: printed, status 0, no window (no
# display is given); any other command line still goes to the program.
# The variables --help names are those the programs read, and the options
# of gambitry-pgn --help those it parses (from the sources: a name read is a
# string literal of its own, an option a literal such as "--db" or "-o").
# Arguments: gambitry, gambitry-pgn, the project version, the source tree.
set -euo pipefail
gambitry=${1:?usage: $0 GAMBITRY GAMBITRY-PGN VERSION SOURCES}
pgn=${2:?}
version=${3:?}
sources=${4:?}
work=$(mktemp -d "${TMPDIR:-/tmp}/gambitry-cli-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0
fail() {
  echo "FAIL: $*" >&2
  fails=$((fails + 1))
}

# Runs a program without a display; sets rc, out, err.
run() {
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$@" > out 2> err || rc=$?
  out=$(cat out)
  err=$(cat err)
}

run "$gambitry" --help
[ "$rc" -eq 0 ] || fail "gambitry --help: status $rc ($err)"
[[ "$out" == "Usage: gambitry [NUMBER]"* ]] || fail "gambitry --help printed: $out"
[ -z "$err" ] || fail "gambitry --help wrote to standard error: $err"
if awk 'length > 80 { bad = 1 } END { exit !bad }' out; then fail "gambitry --help is wider than 80 columns"; fi

for prog in "$gambitry" "$pgn"; do
  name=$(basename "$prog")
  run "$prog" --version
  [ "$rc" -eq 0 ] || fail "$name --version: status $rc ($err)"
  first=${out%%$'\n'*}
  [[ "$first" == "$name $version" || "$first" == "$name $version ("*")" ]] ||
    fail "$name --version: first line '$first', expected '$name $version'"
  grep -q "GPL-3.0-or-later" out || fail "$name --version names no licence"
done

run "$pgn" --help
[ "$rc" -eq 0 ] || fail "gambitry-pgn --help: status $rc"
grep -q -- "--version" out || fail "gambitry-pgn --help does not mention --version"
if awk 'length > 80 { bad = 1 } END { exit !bad }' out; then fail "gambitry-pgn --help is wider than 80 columns"; fi
cp out pgn_help

# One word a line, sorted, once each.
words() { grep -ohE "$@" | sort -u; }
same() { # what, in the help, in the program
  [ "$2" = "$3" ] || fail "$1: --help names [$(echo $2)], the program takes [$(echo $3)]"
}
src=$sources/src
pgn_dirs=("$src/pgn_tool" "$src/pgn" "$src/engine" "$src/database" "$src/files" "$src/record" "$src/rules"
  "$src/state" "$src/text" "$src/charset")
program_vars=$(grep -rohE '"GAMBITRY_[A-Z_]+"' --include='*.cpp' --include='*.h' --exclude-dir=pgn_tool "$src" |
  tr -d '"' | sort -u)
pgn_vars=$(grep -rohE '"GAMBITRY_[A-Z_]+"' --include='*.cpp' --include='*.h' "${pgn_dirs[@]}" | tr -d '"' | sort -u)
run "$gambitry" --help
same "gambitry's variables" "$(words 'GAMBITRY_[A-Z_]+' out)" "$program_vars"
same "gambitry-pgn's variables" "$(words 'GAMBITRY_[A-Z_]+' pgn_help)" "$pgn_vars"
help_options=$(grep -oE '(^|[][ ,(|])--?[a-z][a-z-]*' pgn_help | sed 's/^[][ ,(|]//' | sort -u)
parsed_options=$(grep -ohE '"--?[a-z][a-z-]*=?"' "$src"/pgn_tool/*.cpp "$src"/pgn_tool/*.h | tr -d '"' |
  sed 's/=$//' | sort -u)
same "gambitry-pgn's options" "$help_options" "$parsed_options"

# Output that cannot be written is a failure, with its cause: a full disk
# (/dev/full) for --help, --version and a command's output.
printf '[White "Ann"]\n\n1. e4 e5 *\n' > one.pgn
for args in "--help" "--version" "list one.pgn"; do
  rc=0
  # shellcheck disable=SC2086
  env -u DISPLAY timeout 20 "$pgn" $args > /dev/full 2> err || rc=$?
  [ "$rc" -eq 1 ] || fail "gambitry-pgn $args > /dev/full: status $rc, expected 1"
  grep -q "gambitry-pgn: cannot write to standard output: No space left on device" err ||
    fail "gambitry-pgn $args > /dev/full said: $(cat err)"
done
rm -f one.pgn

# Still the program's own command line: without a display these try to
# open the window and say there is none.
for args in "1" "0" "x --help" "1 --version"; do
  # shellcheck disable=SC2086
  run "$gambitry" $args
  [ "$rc" -ne 0 ] && grep -q "no display" err ||
    fail "gambitry $args: expected the window's start (status $rc, '$err', '$out')"
done
ls gamb* > /dev/null 2>&1 && fail "the runs left files in the current directory"

[ "$fails" -eq 0 ] || exit 1
echo "command line test passed"
