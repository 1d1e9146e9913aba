# Compiler settings shared by every target of the project, as INTERFACE targets that each
# library and executable links.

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

add_library(farwatcher_settings INTERFACE)
target_link_libraries(farwatcher_settings INTERFACE farwatcher_warnings farwatcher_sanitizers)
# Includes are written from src/: #include "io/files.h".
target_include_directories(farwatcher_settings INTERFACE ${PROJECT_SOURCE_DIR}/src)
