#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a release build as a user would, and checks what arrived: into
# a prefix given only at install time, and again through DESTDIR; each time
# the installed program, started from an empty directory without
# GAMBITRY_DATA_DIR, must find its pictures and help text by itself.
#   check_install.sh BUILD_DIR
# Prints one "PASS: ..." or "FAIL: ..." line per check; exit status 1 when
# any failed.
set -uo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/gambitry-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
unset GAMBITRY_DATA_DIR
export GAMBITRY_SOURCE_DIR=$source_dir GAMB_BOARD_CHECK=$build/tests/board_check
source "$source_dir/tests/install/check_lib.sh"

# The files a user expects under the prefix.
has_files() {
  local root=$1 f missing=0
  for f in bin/gambitry bin/gambitry-pgn share/gambitry/GAMB.HLP share/gambitry/board.grh share/gambitry/xfig.grh \
    share/gambitry/{w,b}{king,queen,rook,bishop,knight,pawn}.grh share/applications/gambitry.desktop \
    share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/gambitry.png \
    share/man/man6/gambitry.6.gz share/man/man6/gambitry-pgn.6.gz \
    share/doc/gambitry/README.md share/doc/gambitry/copyright share/doc/gambitry/LICENSE; do
    [ -s "$root/$f" ] || { echo "missing: $f"; missing=1; }
  done
  [ -x "$root/bin/gambitry" ] && [ -x "$root/bin/gambitry-pgn" ] || { echo "the programs are not executable"; missing=1; }
  return "$missing"
}

# The desktop entry under root finds the program by its path: TryExec is
# it, and the Exec line's command runs it.
names_program() {
  local entry=$1/share/applications/gambitry.desktop
  grep -qxF "TryExec=$2" "$entry" || { echo "TryExec: $(grep '^TryExec=' "$entry")"; return 1; }
  grep '^Exec=' "$entry" | grep -qF "exec \\\\\"$2\\\\\"" || { echo "Exec: $(grep '^Exec=' "$entry")"; return 1; }
}

manual_pages() {
  local page
  for page in gambitry gambitry-pgn; do
    gzip -t "$1/share/man/man6/$page.6.gz" || return 1
    zcat "$1/share/man/man6/$page.6.gz" | grep -q "^\.TH ${page^^} 6 .*gambitry [0-9]" ||
      { echo "$page.6: no .TH line with the version"; return 1; }
  done
}

versions() {
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  "$1/bin/gambitry" --version | head -n 1 | grep -q "^gambitry $version" &&
    "$1/bin/gambitry-pgn" --version | head -n 1 | grep -q "^gambitry-pgn $version"
}

# The data directory chosen at configure time must not be what the
# installed program reads, or the test could not tell.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")/share/gambitry
if [ -e "$configured/board.grh" ]; then
  echo "note: $configured holds data files; the install checks cannot tell them from the installed ones"
fi

prefix="$work/prefix"
check "install into a prefix given at install time" cmake --install "$build" --prefix "$prefix"
check "installed files" has_files "$prefix"
check "desktop entry passes desktop-file-validate" desktop-file-validate "$prefix/share/applications/gambitry.desktop"
check "manual pages" manual_pages "$prefix"
check "installed programs answer --version" versions "$prefix"
check "installed program: title screen (e2e)" bash "$source_dir/tests/e2e/title_test.sh" "$prefix/bin/gambitry"
check "installed program: opening position and help found from an empty directory (e2e)" \
  bash "$source_dir/tests/e2e/opening_test.sh" "$prefix/bin/gambitry"
check "installed desktop entry names the installed program" names_program "$prefix" "$prefix/bin/gambitry"
check "installed desktop entry: menu start in ~/.local/share/gambitry, the prefix not on the PATH (e2e)" \
  env GAMB_DESKTOP_FILE="$prefix/share/applications/gambitry.desktop" GAMB_MENU_PATH=/usr/bin:/bin \
  bash "$source_dir/tests/e2e/menu_test.sh" "$prefix/bin/gambitry"

dest="$work/dest"
check "install through DESTDIR" env DESTDIR="$dest" cmake --install "$build" --prefix /opt/gambitry
check "installed files under DESTDIR" has_files "$dest/opt/gambitry"
check "DESTDIR install: desktop entry names the program where it will be" names_program "$dest/opt/gambitry" \
  /opt/gambitry/bin/gambitry
check "DESTDIR install: opening position and help found from an empty directory (e2e)" \
  bash "$source_dir/tests/e2e/opening_test.sh" "$dest/opt/gambitry/bin/gambitry"
exit "$failed"
