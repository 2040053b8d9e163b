#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The chess core and the PGN codec are pure: bytes in, bytes out. None of
# the given static libraries may call into the file system or start a
# process; that is the work of the program's platform and of gambitry-pgn.
set -euo pipefail
status=0
for library in "$@"; do
  found=$(nm -C --undefined-only "$library" |
    grep -E ' U (open|open64|openat|fopen|fopen64|creat|rename|renameat|renameat2|unlink|unlinkat|mkdir|rmdir|opendir|stat|lstat|fsync|fork|vfork|system|posix_spawnp?|execv[pe]*|execl[pe]*)$|std::filesystem::|basic_[io]?fstream|basic_filebuf' |
    sort -u || true)
  if [ -n "$found" ]; then
    echo "$library reaches the file system or starts a process:"
    echo "$found"
    status=1
  else
    echo "$library: no file access"
  fi
done
exit "$status"
