# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install`: the desktop entry with the installed program's
# path in its TryExec and Exec, so a menu start finds the program wherever
# the prefix (chosen at install time too) lies, not only on the PATH.
# Given: GAMBITRY_DESKTOP_SOURCE (the entry naming "gambitry"),
# GAMBITRY_DESKTOP_BINDIR and GAMBITRY_DESKTOP_APPS (install directories),
# GAMBITRY_DESKTOP_WORK (where the entry is written before it is installed).
if(IS_ABSOLUTE "${GAMBITRY_DESKTOP_BINDIR}")
  set(program "${GAMBITRY_DESKTOP_BINDIR}/gambitry")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${GAMBITRY_DESKTOP_BINDIR}/gambitry")
endif()
file(READ "${GAMBITRY_DESKTOP_SOURCE}" entry)
# The path goes into a shell command inside the Exec line's quotes; one with
# a character either would take as its own keeps the lookup on the PATH.
if(program MATCHES "[\"$`\\\\%\n]")
  message(WARNING "The desktop entry finds gambitry on the PATH: ${program} cannot be written into it")
else()
  string(REPLACE "TryExec=gambitry\n" "TryExec=${program}\n" entry "${entry}")
  string(REPLACE "exec gambitry\"" "exec \\\\\"${program}\\\\\"\"" entry "${entry}")
endif()
file(WRITE "${GAMBITRY_DESKTOP_WORK}/gambitry.desktop" "${entry}")
if(IS_ABSOLUTE "${GAMBITRY_DESKTOP_APPS}")
  set(apps "${GAMBITRY_DESKTOP_APPS}")
else()
  set(apps "${CMAKE_INSTALL_PREFIX}/${GAMBITRY_DESKTOP_APPS}")
endif()
file(INSTALL DESTINATION "${apps}" TYPE FILE FILES "${GAMBITRY_DESKTOP_WORK}/gambitry.desktop")
