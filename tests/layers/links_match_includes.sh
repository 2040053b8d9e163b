#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each library's link line names exactly the layers its sources include:
# none it does not use, and none it reaches only through another's links.
# The table has one line per library: "target|folder|linked libraries";
# a folder's sources are the files directly in it, a main.cpp (a program's,
# not the library's) left out.
set -euo pipefail
src="${1:?usage: $0 SRC_DIR LINK_TABLE}"
table="${2:?usage: $0 SRC_DIR LINK_TABLE}"
declare -A target_of
while IFS='|' read -r target folder _; do target_of[$folder]=$target; done <"$table"
status=0
while IFS='|' read -r target folder links; do
  shopt -s nullglob
  sources=()
  for f in "$src/$folder"/*.cpp "$src/$folder"/*.h; do
    [ "$(basename "$f")" = main.cpp ] || sources+=("$f")
  done
  shopt -u nullglob
  wanted=""
  if [ "${#sources[@]}" -gt 0 ]; then
    for dir in $(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)\/[^"/]*".*/\1/p' "${sources[@]}" | sort -u); do
      if [ -z "${target_of[$dir]:-}" ]; then
        echo "$folder includes from $dir, which is no library"
        status=1
      elif [ "${target_of[$dir]}" != "$target" ]; then
        wanted+="${target_of[$dir]}"$'\n'
      fi
    done
  fi
  wanted=$(printf '%s' "$wanted" | sort -u)
  linked=$(tr ' ;' '\n\n' <<<"$links" | grep -E '^gambitry_' | sort -u || true)
  unused=$(comm -13 <(printf '%s\n' "$wanted") <(printf '%s\n' "$linked") | grep . || true)
  missing=$(comm -23 <(printf '%s\n' "$wanted") <(printf '%s\n' "$linked") | grep . || true)
  if [ -n "$unused" ]; then
    echo "$target links what its sources do not include:" $unused
    status=1
  fi
  if [ -n "$missing" ]; then
    echo "$target includes what it does not link:" $missing
    status=1
  fi
done <"$table"
[ "$status" -eq 0 ] && echo "every library links the layers it includes, and only those"
exit "$status"
