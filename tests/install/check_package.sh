#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package `make package` built: its control fields, its
# contents, and the program unpacked from it into a directory of its own
# (so a relocated package finds its data), started from an empty directory.
#   check_package.sh PACKAGE.deb [--install]
# With --install (as root) it also installs the package with apt, runs the
# installed program, removes the package and checks that nothing is left;
# the system is left as it was (packages it recommends are not installed).
# Prints one "PASS: ..." or "FAIL: ..." line per check; exit status 1 when
# any failed.
set -uo pipefail
deb=$(realpath "${1:?usage: $0 PACKAGE.deb [--install]}")
install=${2:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/gambitry-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
unset GAMBITRY_DATA_DIR
export GAMBITRY_SOURCE_DIR=$source_dir
: "${GAMB_BOARD_CHECK:?set GAMB_BOARD_CHECK to the board_check program of a build}"
source "$source_dir/tests/install/check_lib.sh"

field_is() { [ "$(dpkg-deb --field "$deb" "$1")" = "$2" ] || { echo "$1: '$(dpkg-deb --field "$deb" "$1")'"; return 1; }; }

control_fields() {
  field_is Package gambitry && field_is Section games && field_is Priority optional &&
    field_is Recommends "cups-client, stockfish" || return 1
  local depends
  depends=$(dpkg-deb --field "$deb" Depends)
  # Computed from the programs' shared libraries: at least these.
  for lib in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
    [[ ", $depends" == *", $lib ("* || ", $depends" == *", $lib,"* || ", $depends" == *", $lib" ]] ||
      { echo "Depends lacks $lib: $depends"; return 1; }
  done
  dpkg-deb --field "$deb" Description | head -n 1 | grep -q "chess" || { echo "Description: no summary"; return 1; }
  # The features a user looks for are named.
  local feature
  for feature in "engine" "opening explorer" "reference database" "FEN" "clipboard" "PGN" "set up"; do
    dpkg-deb --field "$deb" Description | grep -q "$feature" || { echo "Description: no \"$feature\""; return 1; }
  done
  # Every line of the long description within 80 columns.
  ! dpkg-deb --field "$deb" Description | awk 'length > 80 { bad = 1 } END { exit !bad }' || {
    echo "Description wider than 80 columns"
    return 1
  }
}

contents() {
  dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/contents"
  local f missing=0
  for f in /usr/games/gambitry /usr/games/gambitry-pgn /usr/share/gambitry/GAMB.HLP /usr/share/gambitry/board.grh \
    /usr/share/gambitry/xfig.grh /usr/share/gambitry/{w,b}{king,queen,rook,bishop,knight,pawn}.grh \
    /usr/share/applications/gambitry.desktop /usr/share/icons/hicolor/48x48/apps/gambitry.png \
    /usr/share/man/man6/gambitry.6.gz /usr/share/man/man6/gambitry-pgn.6.gz /usr/share/doc/gambitry/copyright \
    /usr/share/doc/gambitry/changelog.gz /usr/share/doc/gambitry/README.md; do
    grep -qx "$f" "$work/contents" || { echo "missing: $f"; missing=1; }
  done
  # The licence text is the system's (the copyright file points to it).
  grep -q '^/usr/share/doc/gambitry/LICENSE$' "$work/contents" && { echo "LICENSE is shipped"; missing=1; }
  grep -v '^/usr/' "$work/contents" | grep -qv '^/$' && { echo "files outside /usr"; missing=1; }
  dpkg-deb --contents "$deb" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' ||
    { echo "files not owned by root"; missing=1; }
  return "$missing"
}

# Both programs carry the same hardening: position-independent, read-only
# relocations bound at start, the stack protector.
hardening() {
  local program bad=0
  for program in "$work/hardened/usr/games/gambitry" "$work/hardened/usr/games/gambitry-pgn"; do
    { readelf -h "$program" && readelf -lW "$program" && readelf -d "$program" && nm -D "$program"; } > "$work/elf"
    grep -q 'Type: *DYN' "$work/elf" || { echo "$program: not position-independent"; bad=1; }
    grep -q GNU_RELRO "$work/elf" || { echo "$program: no RELRO"; bad=1; }
    grep -q 'BIND_NOW' "$work/elf" || { echo "$program: no BIND_NOW"; bad=1; }
    grep -q ' U __stack_chk_fail' "$work/elf" || { echo "$program: no stack protector"; bad=1; }
  done
  return "$bad"
}

# lintian, when there is one, finds nothing to warn of. The maintainer is
# whoever built the package (DEBFULLNAME, DEBEMAIL); a package built
# without them names a placeholder, the one thing lintian may then report.
lintian_clean() {
  local maintainer
  maintainer=$(dpkg-deb --field "$deb" Maintainer)
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' |
    tee "$work/lintian.log"
  local status=${PIPESTATUS[0]}
  if [[ "$maintainer" == *"@localhost>" ]]; then
    # Only the placeholder may be reported.
    ! grep -v -E 'bogus-mail-host|mail-address-looks-bogus|maintainer-address' "$work/lintian.log" | grep -qE '^[EW]:'
  else
    [ "$status" -eq 0 ] && ! grep -qE '^[EW]:' "$work/lintian.log"
  fi
}

check "package control fields (Depends computed, Recommends, Section)" control_fields
mkdir -p "$work/hardened" && dpkg-deb -x "$deb" "$work/hardened"
check "both programs hardened alike (PIE, RELRO, BIND_NOW, stack protector)" hardening
if command -v lintian > /dev/null 2>&1; then
  check "lintian reports no warning or error but a placeholder maintainer (maintainer: $(dpkg-deb --field "$deb" Maintainer))" lintian_clean
else
  echo "PASS: lintian skipped: not installed (scripts/install-deps --test installs it)"
fi
check "package contents" contents
check "unpack the package into a directory of its own" dpkg-deb -x "$deb" "$work/root"
check "unpacked program: opening position and help found (e2e)" \
  bash "$source_dir/tests/e2e/opening_test.sh" "$work/root/usr/games/gambitry"

if [ "$install" = --install ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "FAIL: --install needs root"
    exit 1
  fi
  if dpkg-query -W -f='${Status}' gambitry 2>/dev/null | grep -q 'install ok installed'; then
    echo "FAIL: gambitry is installed already; not touching it"
    exit 1
  fi
  apt_get() {
    local i
    for i in $(seq 30); do
      DEBIAN_FRONTEND=noninteractive apt-get "$@" && return 0
      sleep 10  # another apt may hold the lock
    done
    return 1
  }
  check "apt installs the package" apt_get install -y -qq --no-install-recommends "$deb"
  dpkg -L gambitry > "$work/installed" 2>/dev/null
  check "installed package: opening position and help found from a shell in an empty directory (e2e)" \
    env PATH="/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games" \
    bash "$source_dir/tests/e2e/opening_test.sh" /usr/games/gambitry
  check "installed package: menu start (e2e)" env GAMB_DESKTOP_FILE=/usr/share/applications/gambitry.desktop \
    PATH="/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games" \
    bash "$source_dir/tests/e2e/menu_test.sh" /usr/games/gambitry
  check "apt removes the package" apt_get remove -y -qq gambitry
  left() {
    local f bad=0
    while read -r f; do
      [ -d "$f" ] || [ ! -e "$f" ] || { echo "left behind: $f"; bad=1; }
    done < "$work/installed"
    [ ! -e /usr/share/gambitry ] || { echo "left behind: /usr/share/gambitry"; bad=1; }
    ! dpkg-query -W -f='${Status}' gambitry 2>/dev/null | grep -qE ' (installed|config-files|unpacked|half-[a-z]+)$' ||
      { echo "still registered with dpkg"; bad=1; }
    return "$bad"
  }
  check "nothing of the package is left" left
fi
exit "$failed"
