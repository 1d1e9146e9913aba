# Compiler settings shared by every target of the project, as INTERFACE targets that each
# library and executable links. The options are in cmake/Options.cmake.

# Every compile goes through ccache where it is installed, which takes a file it has compiled
# before with the same flags from its cache; without it the compiler runs as it is. A launcher
# given on the command line (-DCMAKE_CXX_COMPILER_LAUNCHER=...) is kept.
if(FARWATCHER_CCACHE AND NOT DEFINED CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(FARWATCHER_CCACHE_PROGRAM ccache)
  if(FARWATCHER_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${FARWATCHER_CCACHE_PROGRAM})
  endif()
endif()

add_library(farwatcher_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(farwatcher_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Wformat=2)
  if(FARWATCHER_WERROR)
    target_compile_options(farwatcher_warnings INTERFACE -Werror)
  endif()
  # g++ 12 at -O3 (the Release build) warns falsely about std::string concatenation
  # ("-" + text: __builtin_memcpy "may overlap"), in the library's code, not ours.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(farwatcher_warnings INTERFACE -Wno-restrict)
  endif()
elseif(MSVC)
  target_compile_options(farwatcher_warnings INTERFACE /W4 $<$<BOOL:${FARWATCHER_WERROR}>:/WX>)
endif()

add_library(farwatcher_sanitizers INTERFACE)
if(FARWATCHER_SANITIZE)
  target_compile_options(farwatcher_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(farwatcher_sanitizers INTERFACE -fsanitize=address,undefined)
  # Lets a test that starves the process of file descriptors skip itself: the sanitizers'
  # own checks need descriptors too.
  target_compile_definitions(farwatcher_sanitizers INTERFACE FARWATCHER_SANITIZED_BUILD=1)
endif()
# The libFuzzer targets' build (cmake --preset fuzz, fuzz/): every library of the project is built
# with coverage instrumentation and the sanitizers, so the fuzzers see into the code they drive
# and any undefined behaviour or leak ends the run as a finding.
if(FARWATCHER_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with cmake --preset fuzz")
  endif()
  target_compile_options(farwatcher_sanitizers INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(farwatcher_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# The hardening that Debian builds its packages with (and lintian looks for in the .deb):
# checked variants of the C library's memory and string functions, stack canaries in every
# function with an array or an address taken, and the relocations resolved at start and then
# made read-only. Linux (ELF and GNU ld) only. Not with the sanitizers, the fuzz builds
# included: their own checks do the fortified functions' work better, and they intercept the
# unchecked variants only.
add_library(farwatcher_hardening INTERFACE)
if(FARWATCHER_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT FARWATCHER_SANITIZE AND NOT FARWATCHER_BUILD_FUZZERS)
  # _FORTIFY_SOURCE works from the optimiser's knowledge of object sizes: without optimisation
  # the C library warns that it does nothing, and the warning is fatal. It is undefined first
  # because some compilers define it themselves, and a second definition is a warning too.
  set(farwatcher_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  target_compile_options(farwatcher_hardening INTERFACE
    $<${farwatcher_optimised}:-U_FORTIFY_SOURCE> $<${farwatcher_optimised}:-D_FORTIFY_SOURCE=2>
    -fstack-protector-strong)
  target_link_options(farwatcher_hardening INTERFACE -Wl,-z,relro,-z,now)
endif()

add_library(farwatcher_settings INTERFACE)
target_link_libraries(farwatcher_settings INTERFACE farwatcher_warnings farwatcher_sanitizers
                                                    farwatcher_hardening)
# Includes are written from src/: #include "io/files.h".
target_include_directories(farwatcher_settings INTERFACE ${PROJECT_SOURCE_DIR}/src)
# <windows.h> without the parts the program does not use, and without its min and max macros,
# which would break std::min and std::max: for every file that includes it.
if(WIN32)
  target_compile_definitions(farwatcher_settings INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# The version, defined once by project(): "farwatcher_version.h", generated into the build.
configure_file(${CMAKE_CURRENT_LIST_DIR}/farwatcher_version.h.in
               ${PROJECT_BINARY_DIR}/generated/farwatcher_version.h @ONLY)
add_library(farwatcher_version INTERFACE)
target_include_directories(farwatcher_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# How farwatcher itself is linked on Linux: statically, the C library included, as a
# position-independent executable (-static-pie). A run then maps one file and does no dynamic
# loading or symbol binding at all, and the program needs nothing installed beside it; the
# address-space randomisation of a PIE stays. A toolchain that cannot link that way (no static C
# library, no rcrt1.o) gets the fallback below it: the C++ runtime linked in, the C library
# shared (FARWATCHER_STATIC_CXX_RUNTIME, src/CMakeLists.txt). The sanitizer and fuzz builds keep
# dynamic linking: their runtimes need it. FARWATCHER_LINKS_STATIC_PIE says what was chosen.
set(FARWATCHER_LINKS_STATIC_PIE OFF)
if(FARWATCHER_STATIC_PIE AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT FARWATCHER_SANITIZE AND NOT FARWATCHER_BUILD_FUZZERS)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -static-pie FARWATCHER_TOOLCHAIN_LINKS_STATIC_PIE)
  if(FARWATCHER_TOOLCHAIN_LINKS_STATIC_PIE)
    set(FARWATCHER_LINKS_STATIC_PIE ON)
  endif()
endif()
