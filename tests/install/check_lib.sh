# SPDX-License-Identifier: GPL-3.0-or-later
# What the install checks share: `check NAME COMMAND...` runs the command,
# prints "PASS: NAME", or "FAIL: NAME" with its output indented, and then
# sets failed=1. Sourced after $work, a scratch directory, is made.
failed=0

check() {
  local name=$1
  shift
  if "$@" > "$work/check.log" 2>&1; then
    echo "PASS: $name"
  else
    echo "FAIL: $name"
    sed 's/^/  | /' "$work/check.log"
    failed=1
  fi
}
