#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release preset configures on a machine without GoogleTest and Google
# Benchmark (the programs need neither; tests and benchmarks are left out
# then, unless asked for by ON), and a second configure rewrites no source
# it generates, so nothing is built again after it.
set -euo pipefail
src=$(realpath "${1:?usage: $0 SOURCE_DIR}")
work=$(mktemp -d "${TMPDIR:-/tmp}/gambitry-configure-XXXXXX")
trap 'rm -rf "$work"' EXIT
fails=0
fail() {
  echo "FAIL: $*" >&2
  fails=$((fails + 1))
}
without=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
configure() { (cd "$src" && cmake --preset release -B "$work/b" "$@") > "$work/log" 2>&1; }

configure "${without[@]}" || fail "the release preset without GoogleTest and Google Benchmark: $(tail -5 "$work/log")"
[ -e "$work/b/tests" ] && fail "tests configured without GoogleTest"
[ -e "$work/b/bench" ] && fail "benchmarks configured without Google Benchmark"

generated=$(find "$work/b" -name '*.cpp' | sort)
[ -n "$generated" ] || fail "no generated source to look at"
before=$(for f in $generated; do stat -c '%n %.Y' "$f"; done)
sleep 1.1
configure "${without[@]}" || fail "the second configure failed"
after=$(for f in $generated; do stat -c '%n %.Y' "$f"; done)
[ "$before" = "$after" ] || fail "a configure rewrote what it generated: $(diff <(echo "$before") <(echo "$after") | tail -2)"

# ON insists: the missing library is said at configure time.
rm -rf "$work/b"
if configure "${without[@]}" -DGAMBITRY_TESTS=ON; then fail "GAMBITRY_TESTS=ON configured without GoogleTest"; fi
grep -q "GTest" "$work/log" || fail "GAMBITRY_TESTS=ON without GoogleTest did not name it: $(tail -3 "$work/log")"

[ "$fails" -eq 0 ] || exit 1
echo "configure test passed"
