#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The include roots keep each layer to the headers below it; a quoted
# include with ".." in its path could climb out of them (a rules file
# reaching the panel by "../display/..."), so no source under src/ has one.
set -euo pipefail
src="${1:?usage: $0 SRC_DIR}"
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*\.\.' --include='*.cpp' --include='*.h' "$src" || true)
if [ -n "$found" ]; then
  echo "includes that climb with \"..\":"
  echo "$found"
  exit 1
fi
echo "no include under $src climbs with \"..\""
