# Every option of the build, with its default; cmake -DNAME=VALUE (or a preset) sets one. What
# each does is worked out where its targets are: cmake/StandardSettings.cmake, src/CMakeLists.txt,
# tests/CMakeLists.txt.

option(FARWATCHER_WERROR "Treat compiler warnings as errors" ON)
option(FARWATCHER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(FARWATCHER_HARDENING "Build with Debian's hardening flags (Linux)" ON)
option(FARWATCHER_STATIC_PIE "Link farwatcher statically, C library included (-static-pie, Linux)"
       ON)
option(FARWATCHER_STATIC_CXX_RUNTIME "Link libstdc++ and libgcc into farwatcher" ON)
option(FARWATCHER_CCACHE "Compile through ccache where it is installed" ON)

option(FARWATCHER_BUILD_TESTS "Build the tests" ON)
option(FARWATCHER_BUILD_BENCHMARKS "Build the benchmarks (Google Benchmark)" OFF)
option(FARWATCHER_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)

if(CMAKE_CROSSCOMPILING AND WIN32)
  # GoogleTest is not packaged for mingw-w64; Debian's googletest package ships its sources.
  set(FARWATCHER_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
endif()
