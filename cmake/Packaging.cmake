# Installation beyond the binary (which src/ installs to bin) and the packages that CPack
# builds from it: on Linux and other POSIX hosts a .deb and a .tar.gz holding the binary and
# its man page, on Windows a .zip holding farwatcher.exe and the README.
#
#   cmake --install build --prefix ~/.local
#   cd build && cpack

include(GNUInstallDirs)

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/doc/farwatcher.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(FARWATCHER_PACKAGE_MAINTAINER "Farwatcher developers <farwatcher@example.org>"
    CACHE STRING "The maintainer named in the packages")

set(CPACK_PACKAGE_NAME farwatcher)
set(CPACK_PACKAGE_VENDOR "Farwatcher")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FARWATCHER_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The lines stay short: Debian shows them indented, in 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Farwatcher reads the ship files that a turn-based space strategy game
gives each player after a turn and lists every foreign ship the player's
scanners saw: id, race, hull class, name, position, warp, heading and
mass, with an estimate of the planet it came from and the planet it is
flying to. The list goes to the screen, into a text report and into a
comma-separated file.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Packages hold the binary without its debug information.
set(CPACK_STRIP_FILES TRUE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "farwatcher-${PROJECT_VERSION}-windows-x86_64")
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FARWATCHER_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C and C++ runtime libraries are all the binary needs. dpkg-shlibdeps (package
  # dpkg-dev, with the file command) works out their versions; without it the plain names
  # are given.
  find_program(FARWATCHER_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(FARWATCHER_FILE_COMMAND file)
  if(FARWATCHER_DPKG_SHLIBDEPS AND FARWATCHER_FILE_COMMAND)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()

include(CPack)
