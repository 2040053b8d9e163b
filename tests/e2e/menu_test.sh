#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A start from the desktop menu: the desktop entry's Exec line, read as a
# desktop would read it, runs the program in $XDG_DATA_HOME/gambitry (by
# default ~/.local/share/gambitry), making that folder first, so its files
# land there. The entry is assets/gambitry.desktop, or GAMB_DESKTOP_FILE.
# GAMB_MENU_PATH, when set, is the PATH the desktop starts it with.
source "$(dirname "$0")/lib.sh" "$1"
source_dir=${GAMBITRY_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
desktop=${GAMB_DESKTOP_FILE:-$source_dir/assets/gambitry.desktop}

# The Exec value as the desktop entry format reads it: the string escapes
# first, then arguments split at blanks outside double quotes, inside which
# a backslash takes the next character as it is.
exec_args() {
  local value=$1 s="" arg="" i c quoted=0 have=0
  for ((i = 0; i < ${#value}; i++)); do
    c=${value:i:1}
    if [ "$c" = '\' ] && [ $((i + 1)) -lt ${#value} ]; then
      i=$((i + 1))
      case ${value:i:1} in
        s) s+=' ' ;; n) s+=$'\n' ;; t) s+=$'\t' ;; r) s+=$'\r' ;; '\') s+='\' ;;
        *) s+="\\${value:i:1}" ;;
      esac
    else
      s+=$c
    fi
  done
  EXEC_ARGS=()
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    if [ "$quoted" -eq 1 ]; then
      if [ "$c" = '\' ]; then
        i=$((i + 1))
        arg+=${s:i:1}
      elif [ "$c" = '"' ]; then
        quoted=0
      else
        arg+=$c
      fi
    elif [ "$c" = '"' ]; then
      quoted=1
      have=1
    elif [ "$c" = ' ' ]; then
      [ "$have" -eq 0 ] || EXEC_ARGS+=("$arg")
      arg=""
      have=0
    else
      arg+=$c
      have=1
    fi
  done
  [ "$have" -eq 0 ] || EXEC_ARGS+=("$arg")
}

line=$(grep -m 1 '^Exec=' "$desktop") || gamb_fail "no Exec line in $desktop"
exec_args "${line#Exec=}"
[ "${#EXEC_ARGS[@]}" -gt 0 ] || gamb_fail "an empty Exec line in $desktop"

home="$GAMB_WORK/home"
mkdir -p "$home"
menu_dir="$home/.local/share/gambitry"
# The entry of the sources finds the program on the PATH; an installed one
# by its path, also with GAMB_MENU_PATH as the whole PATH.
export HOME=$home PATH=${GAMB_MENU_PATH:-"$(dirname "$GAMB_PROGRAM"):$PATH"}
unset XDG_DATA_HOME
GAMB_PROGRAM=$(command -v "${EXEC_ARGS[0]}") || gamb_fail "the Exec line's ${EXEC_ARGS[0]} is not on the PATH"
gamb_start "${EXEC_ARGS[@]:1}"
[ "$(readlink "/proc/$GAMB_PID/cwd")" = "$menu_dir" ] ||
  gamb_fail "the menu start runs in '$(readlink "/proc/$GAMB_PID/cwd")', not $menu_dir"
# Screenshots (like saves) go to the program's folder.
GAMB_DIR=$menu_dir
gamb_wait_board > /dev/null
ls "$menu_dir"/gamb0000.png > /dev/null || gamb_fail "no screenshot in $menu_dir"
move_to 560 100
sleep 0.2
type x
sleep 0.2
type n
gamb_wait_exit 10 || gamb_fail "the program did not end within 10 s of x, n"
[ "$GAMB_STATUS" -eq 0 ] || gamb_fail "the program ended with status $GAMB_STATUS"
gamb_log "menu test passed"
