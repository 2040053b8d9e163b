#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every tracked source file (C++, JavaScript, shell and CMake files, the
# scripts, the Makefile) names its licence in an SPDX line among its first
# three lines. Skipped (77) outside a git checkout.
set -euo pipefail
cd "${1:?usage: $0 SOURCE_DIR}"
command -v git > /dev/null && git rev-parse --is-inside-work-tree > /dev/null 2>&1 || exit 77
missing=0
while IFS= read -r f; do
  case "$f" in
    *.cpp | *.h | *.mjs | *.sh | *.cmake | */CMakeLists.txt | CMakeLists.txt | Makefile | scripts/* | .ci/* | \
      bench/window/measure-window) ;;
    *) continue ;;
  esac
  [ -f "$f" ] || continue
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no SPDX line: $f"
    missing=1
  fi
done < <(git ls-files)
[ "$missing" -eq 0 ] && echo "every source file has its SPDX line"
exit "$missing"
