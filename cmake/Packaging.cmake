# Installation beyond the binary (which src/ installs to bin) and the packages that CPack
# builds from it: on Linux and other POSIX hosts a .deb and a .tar.gz holding the binary, its man
# page and bash completion, on Windows a .zip holding farwatcher.exe. Every one of them also
# holds the README of the installed program (doc/README.installed.md, not the repository's
# README.md, which runs the demo from the sources and points into doc/), the changelog, the licence (the .deb: Debian's
# copyright file) and the demo game, a directory that a user copies and runs the program in.
#
#   cmake --install build --prefix ~/.local --strip
#   cd build && cpack
#
# The install rules fall into components, and each kind of package takes its own set of them
# (cmake/CPackPerGenerator.cmake.in):
#   program  bin/farwatcher, share/man/man1/farwatcher.1.gz and          every install
#            share/bash-completion/completions/farwatcher
#   doc      in share/doc/farwatcher/: README.md, LICENSE, changelog,    cmake --install only
#            examples/demo/
#   archive  at the top: README.md, LICENSE, CHANGELOG.txt,              .tar.gz and .zip
#            examples/demo/
#   debian   in share/doc/farwatcher/: README.md (README.md.gz when      .deb
#            over 4 kB), copyright, changelog.gz, examples/demo/; the
#            lintian override
include(GNUInstallDirs)

set(FARWATCHER_PACKAGE_MAINTAINER "Farwatcher developers <farwatcher@example.org>"
    CACHE STRING "The maintainer named in the packages")
set(farwatcher_package_dir ${PROJECT_BINARY_DIR}/packaging)
# Every directory of a package open to everyone, whatever the umask of the build.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackDirectoryModes.cmake)

set(farwatcher_readme ${PROJECT_SOURCE_DIR}/doc/README.installed.md)
set(farwatcher_changelog ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)

# The version of every package is the changelog's latest entry too: a new version needs a new
# entry, and every package ships the changelog.
file(STRINGS ${farwatcher_changelog} farwatcher_changelog_top LIMIT_COUNT 1)
string(REGEX MATCH "^farwatcher \\(([^)]+)\\) " farwatcher_changelog_top
       "${farwatcher_changelog_top}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The latest entry of cmake/debian/changelog is version '${CMAKE_MATCH_1}',"
                      " the project is version ${PROJECT_VERSION}: add an entry for it")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${farwatcher_changelog})

# The demo game, made at build time by its generator into the build tree. The generator runs on
# the build machine: in a cross build (Windows from Linux) it is compiled again for that machine
# with its own C++ compiler (one that takes g++'s options), as the program built for the target
# cannot run here. The directory is made anew on each change of the generator, so that no file
# of an older demo stays in it.
set(farwatcher_demo_dir ${farwatcher_package_dir}/demo)
if(CMAKE_CROSSCOMPILING)
  find_program(FARWATCHER_BUILD_MACHINE_CXX NAMES c++ g++ clang++
               DOC "The C++ compiler of the build machine, which builds the demo game's generator")
  if(NOT FARWATCHER_BUILD_MACHINE_CXX)
    message(FATAL_ERROR "The packages' demo game needs a C++ compiler for the build machine: "
                        "set FARWATCHER_BUILD_MACHINE_CXX")
  endif()
  set(farwatcher_demo_generator ${farwatcher_package_dir}/farwatcher-demo-game-build-machine)
  add_custom_command(OUTPUT ${farwatcher_demo_generator}
    COMMAND ${FARWATCHER_BUILD_MACHINE_CXX} -std=c++20 -O2 -o ${farwatcher_demo_generator}
            ${PROJECT_SOURCE_DIR}/tools/demo/demo_game.cpp
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/demo/demo_game.cpp
    COMMENT "Building the demo game's generator for the build machine" VERBATIM)
  set(farwatcher_demo_generator_dependency ${farwatcher_demo_generator})
else()
  set(farwatcher_demo_generator $<TARGET_FILE:farwatcher-demo-game>)
  set(farwatcher_demo_generator_dependency farwatcher-demo-game)
endif()
add_custom_command(OUTPUT ${farwatcher_package_dir}/demo.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${farwatcher_demo_dir}
  COMMAND ${farwatcher_demo_generator} ${farwatcher_demo_dir}
  COMMAND ${CMAKE_COMMAND} -E touch ${farwatcher_package_dir}/demo.stamp
  DEPENDS ${farwatcher_demo_generator_dependency}
  COMMENT "Making the demo game of the packages" VERBATIM)
add_custom_target(farwatcher_demo_files ALL DEPENDS ${farwatcher_package_dir}/demo.stamp)

# farwatcher_install_demo DESTINATION COMPONENT [EXCLUDE_FROM_ALL]: the demo game as
# DESTINATION/demo. Its files are readable by everyone and not executable (the game's data), its
# directories open to everyone; a user's copy (cp -r) is then the user's own to write in.
function(farwatcher_install_demo destination component)
  install(DIRECTORY ${farwatcher_demo_dir} DESTINATION ${destination} COMPONENT ${component}
          ${ARGN}
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
endfunction()

install(FILES ${farwatcher_readme} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md
        COMPONENT doc)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${farwatcher_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
farwatcher_install_demo(${CMAKE_INSTALL_DOCDIR}/examples doc)

install(FILES ${farwatcher_readme} DESTINATION . RENAME README.md
        COMPONENT archive EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
# With a name that a Windows desktop opens as text.
install(FILES ${farwatcher_changelog} DESTINATION . RENAME CHANGELOG.txt
        COMPONENT archive EXCLUDE_FROM_ALL)
farwatcher_install_demo(examples archive EXCLUDE_FROM_ALL)

if(NOT WIN32)
  # The man page and the changelog are installed compressed, as Debian wants them. gzip -n
  # leaves the time out of the header, so every build gives the same bytes.
  find_program(FARWATCHER_GZIP gzip REQUIRED)
  function(farwatcher_gzip input output)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${FARWATCHER_GZIP} -DINPUT=${input} -DOUTPUT=${output}
              -P ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
      COMMENT "Compressing ${output}" VERBATIM)
  endfunction()
  farwatcher_gzip(${PROJECT_SOURCE_DIR}/doc/farwatcher.1 ${farwatcher_package_dir}/farwatcher.1.gz)
  farwatcher_gzip(${farwatcher_changelog} ${farwatcher_package_dir}/changelog.gz)
  # Debian compresses the documentation in /usr/share/doc/<package> unless it is small: 4 kB
  # at most, as its tools count. The demo game is no documentation but data that the program
  # reads, and stays as it is.
  file(SIZE ${farwatcher_readme} farwatcher_readme_size)
  if(farwatcher_readme_size GREATER 4096)
    farwatcher_gzip(${farwatcher_readme} ${farwatcher_package_dir}/README.md.gz)
    set(farwatcher_debian_readme ${farwatcher_package_dir}/README.md.gz)
  else()
    set(farwatcher_debian_readme "")
  endif()
  add_custom_target(farwatcher_package_files ALL DEPENDS ${farwatcher_package_dir}/farwatcher.1.gz
                                                         ${farwatcher_package_dir}/changelog.gz
                                                         ${farwatcher_debian_readme})

  install(FILES ${farwatcher_package_dir}/farwatcher.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  # Where bash-completion looks for the completion of a command, by the command's name.
  install(FILES ${PROJECT_SOURCE_DIR}/completions/farwatcher
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
          COMPONENT program)

  # The copyright file in Debian's machine-readable format, made from LICENSE: its copyright
  # line and its permission text, indented, with " ." for each empty line.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE farwatcher_license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" farwatcher_copyright_line "${farwatcher_license}")
  string(FIND "${farwatcher_license}" "Permission is hereby granted" farwatcher_permission_start)
  if(NOT farwatcher_copyright_line OR farwatcher_permission_start EQUAL -1)
    message(FATAL_ERROR "LICENSE lacks the copyright line or the permission text")
  endif()
  set(FARWATCHER_COPYRIGHT "${CMAKE_MATCH_1}")
  string(SUBSTRING "${farwatcher_license}" ${farwatcher_permission_start} -1
         FARWATCHER_LICENSE_TEXT)
  string(STRIP "${FARWATCHER_LICENSE_TEXT}" FARWATCHER_LICENSE_TEXT)
  string(REPLACE "\n\n" "\n.\n" FARWATCHER_LICENSE_TEXT "${FARWATCHER_LICENSE_TEXT}")
  string(REPLACE "\n" "\n " FARWATCHER_LICENSE_TEXT " ${FARWATCHER_LICENSE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${farwatcher_package_dir}/copyright
                 @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/LICENSE ${farwatcher_readme})

  install(FILES ${farwatcher_package_dir}/copyright ${farwatcher_package_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  if(farwatcher_debian_readme)
    install(FILES ${farwatcher_debian_readme} DESTINATION ${CMAKE_INSTALL_DOCDIR}
            COMPONENT debian EXCLUDE_FROM_ALL)
  else()
    install(FILES ${farwatcher_readme} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md
            COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
  farwatcher_install_demo(${CMAKE_INSTALL_DOCDIR}/examples debian EXCLUDE_FROM_ALL)

  # A static PIE is an ELF file of the shared-object type with no library named in it, which
  # lintian takes for a shared library that lacks its dependencies. The package says so for
  # this one file (lintian reads the overrides from the package itself).
  if(FARWATCHER_LINKS_STATIC_PIE)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME farwatcher
            COMPONENT debian EXCLUDE_FROM_ALL)
  endif()

  # A stripped ELF binary still holds the compilers' version strings (.comment), which Debian
  # removes from its packages as well.
  if(CMAKE_OBJCOPY AND NOT APPLE)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:farwatcher>\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT program)
  endif()
endif()

set(CPACK_PACKAGE_NAME farwatcher)
set(CPACK_PACKAGE_VENDOR "The Farwatcher developers")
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
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${farwatcher_readme})
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Packages hold the binary without its debug information; the build tree keeps it.
set(CPACK_STRIP_FILES TRUE)
configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake.in
               ${farwatcher_package_dir}/CPackPerGenerator.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${farwatcher_package_dir}/CPackPerGenerator.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "farwatcher-${PROJECT_VERSION}-windows-x86_64")
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FARWATCHER_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The shared libraries the binary loads are its dependencies. Linked statically
  # (-static-pie) it loads none and the package depends on nothing. Otherwise it needs the C
  # library (and the C++ runtime when that is not linked in): dpkg-shlibdeps (package dpkg-dev,
  # with the file command) works out the versions; without it the plain names are given.
  find_program(FARWATCHER_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(FARWATCHER_FILE_COMMAND file)
  if(FARWATCHER_LINKS_STATIC_PIE)
    # No Depends field at all.
  elseif(FARWATCHER_DPKG_SHLIBDEPS AND FARWATCHER_FILE_COMMAND)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  elseif(FARWATCHER_STATIC_CXX_RUNTIME)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()

include(CPack)
