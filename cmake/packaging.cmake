# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts beside the two programs and their data, and
# the Debian package `make package` builds from the same install (CPack).

# Manual pages, with the version filled in, compressed as Debian wants them.
find_program(GAMBITRY_GZIP gzip)
set(man_outputs "")
foreach(page gambitry.6 gambitry-pgn.6)
  configure_file("${PROJECT_SOURCE_DIR}/assets/man/${page}" "${CMAKE_BINARY_DIR}/man/${page}" @ONLY)
  if(GAMBITRY_GZIP)
    add_custom_command(
      OUTPUT "${CMAKE_BINARY_DIR}/man/${page}.gz"
      COMMAND "${GAMBITRY_GZIP}" -9 -n -c "${CMAKE_BINARY_DIR}/man/${page}" > "${CMAKE_BINARY_DIR}/man/${page}.gz"
      DEPENDS "${CMAKE_BINARY_DIR}/man/${page}"
      COMMENT "Compressing the manual page ${page}")
    list(APPEND man_outputs "${CMAKE_BINARY_DIR}/man/${page}.gz")
  else()
    list(APPEND man_outputs "${CMAKE_BINARY_DIR}/man/${page}")
  endif()
endforeach()
add_custom_target(gambitry_man ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

# The desktop entry names the installed program by its path, known only at
# install time (the prefix may be given then).
install(CODE "
  set(GAMBITRY_DESKTOP_SOURCE \"${PROJECT_SOURCE_DIR}/assets/gambitry.desktop\")
  set(GAMBITRY_DESKTOP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(GAMBITRY_DESKTOP_APPS \"${CMAKE_INSTALL_DATADIR}/applications\")
  set(GAMBITRY_DESKTOP_WORK \"${CMAKE_BINARY_DIR}/desktop\")
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/install_desktop.cmake")
foreach(size IN LISTS GAMBITRY_ICON_SIZES)
  install(FILES "${GAMBITRY_ICON_DIR}/${size}x${size}/apps/gambitry.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# share/doc/gambitry: the README and the copyright file everywhere; the
# licence's full text too, except in the Debian package, whose copyright
# file points to the system's copy instead.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/assets/copyright"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT licence)

# The package's change log (Debian wants one in every package).
# Dated by the day of configuring (or SOURCE_DATE_EPOCH), so a rebuild
# the same day gives the same file.
string(TIMESTAMP GAMBITRY_PACKAGE_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
# The maintainer: whoever builds the package, named as Debian's tools name
# them (DEBFULLNAME, DEBEMAIL), else a placeholder to replace.
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(contact "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(contact "$ENV{DEBEMAIL}")
  endif()
else()
  set(contact "Gambitry developers <gambitry@localhost>")
endif()
set(GAMBITRY_PACKAGE_CONTACT "${contact}" CACHE STRING "Maintainer named in the Debian package")
string(CONCAT changelog
  "gambitry (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Built from the sources, version ${GAMBITRY_VERSION_TEXT}.\n\n"
  " -- ${GAMBITRY_PACKAGE_CONTACT}  ${GAMBITRY_PACKAGE_DATE}\n")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/package/changelog" CONTENT "${changelog}" @ONLY)
if(GAMBITRY_GZIP)
  add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/package/changelog.gz"
    COMMAND "${GAMBITRY_GZIP}" -9 -n -c "${CMAKE_BINARY_DIR}/package/changelog" > "${CMAKE_BINARY_DIR}/package/changelog.gz"
    DEPENDS "${CMAKE_BINARY_DIR}/package/changelog")
  add_custom_target(gambitry_package_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/package/changelog.gz")
  install(FILES "${CMAKE_BINARY_DIR}/package/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}"
          COMPONENT deb EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gambitry)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Gambitry developers")
set(CPACK_PACKAGE_CONTACT "${GAMBITRY_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The programs and everything else, without the licence text (see above).
# An install rule without COMPONENT lands in Unspecified and so in the
# package; a rule given another component must be listed here to be in it.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};gambitry;Unspecified;/"
    "${CMAKE_BINARY_DIR};gambitry;deb;/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess study tool for games with many variations")
# Lines within 80 columns: CPack indents them but does not wrap.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Gambitry is a chess board for studying games and openings. You play the\n"
  "moves with the mouse, and every move is kept in a game record of numbered\n"
  "lines: the main line and up to 99 variations branching off it. Step\n"
  "forward and back through any line, take moves back, write a comment on\n"
  "any position, list a line on the screen or the printer, and save the\n"
  "whole study to load it again later. With a UCI chess engine such as\n"
  "stockfish it shows the engine's best lines for the position on the board.\n"
  "An opening explorer shows the moves played in the position and their\n"
  "scores from a reference database of your own PGN files, and opens its\n"
  "games. Positions can be set up on the board or pasted as FEN, games\n"
  "pasted and copied as PGN through the clipboard, and the board turned to\n"
  "see it from Black's side.\n"
  "\n"
  "The companion command gambitry-pgn exports saved games, with their\n"
  "variations and comments, as PGN for other chess programs, imports PGN\n"
  "games (also from set-up positions), writes an engine's evaluation of\n"
  "every position, and builds and queries the reference database.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lp prints the listings; the engine analysis runs stockfish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, stockfish")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
