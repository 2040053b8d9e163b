#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside a room no file includes one that includes it back: a file and its
# header count as one (panel.cpp and panel.h), and every include of another
# of the room's headers is an edge. tsort finds a loop if there is one.
set -euo pipefail
src="${1:?usage: $0 SRC_DIR ROOM...}"
shift
status=0
for room in "$@"; do
  edges=$(
    for f in "$src/$room"/*.cpp "$src/$room"/*.h; do
      [ -e "$f" ] || continue
      name=$(basename "$f")
      name=${name%.*}
      echo "$name $name"
      { grep -oE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$room/[a-z_0-9]+\.h\"" "$f" || true; } |
        sed -E "s|.*\"$room/([a-z_0-9]+)\.h\"|\1|" |
        while read -r other; do
          if [ "$other" != "$name" ]; then echo "$name $other"; fi
        done
    done | sort -u
  )
  if ! loops=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$loops" ]; then
    echo "$room: files that include each other, one loop a line:"
    sed -n 's/^tsort: //p' <<<"$loops" |
      awk '/input contains a loop/ { if (loop != "") print loop; loop = ""; next }
           { loop = (loop == "" ? "  " $0 : loop " -> " $0) }
           END { if (loop != "") print loop }'
    status=1
  else
    echo "$room: no file includes one that includes it back"
  fi
done
exit "$status"
