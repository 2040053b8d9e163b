#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every tracked source file (C++, JavaScript, shell and CMake files) and
# every folder holding one is named in lower_snake_case: "pgn_stream.cpp",
# not "PgnStream.cpp" or "pgn-stream.cpp". Skipped (77) outside a git
# checkout.
set -euo pipefail
cd "${1:?usage: $0 SOURCE_DIR}"
command -v git > /dev/null && git rev-parse --is-inside-work-tree > /dev/null 2>&1 || exit 77
word='[a-z0-9]+(_[a-z0-9]+)*'
bad=0
while IFS= read -r f; do
  if ! [[ "$f" =~ ^($word/)*$word\.(cpp|h|sh|mjs|cmake)$ ]]; then
    echo "not lower_snake_case: $f"
    bad=1
  fi
done < <(git ls-files '*.cpp' '*.h' '*.sh' '*.mjs' '*.cmake')
[ "$bad" -eq 0 ] && echo "every source file is named in lower_snake_case"
exit "$bad"
