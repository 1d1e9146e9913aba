# Cross build for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64-posix).
# Used by the "mingw" preset. The programs link libgcc, libstdc++ and winpthread statically,
# so farwatcher.exe runs on Windows (and under wine) without any DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FARWATCHER_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix-threads variant of the compilers, falling back to the plain names. (The program is
# C++; the C compiler is for GoogleTest's build, which the tests bring in from its sources.)
find_program(CMAKE_CXX_COMPILER NAMES ${FARWATCHER_MINGW_TRIPLET}-g++-posix
                                      ${FARWATCHER_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${FARWATCHER_MINGW_TRIPLET}-gcc-posix
                                    ${FARWATCHER_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${FARWATCHER_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FARWATCHER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs are run through wine when CMake or CTest runs them on this machine.
find_program(FARWATCHER_WINE NAMES wine64 wine)
if(FARWATCHER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FARWATCHER_WINE})
endif()
