# Compiler warnings and the sanitizer switch shared by every target.
# Warnings fail the plain build of our own code, locally and in CI; headers
# of other packages come in as system headers and stay quiet. The sanitizer
# and fuzzing builds use other compilers' or instrumentations' warning sets
# and only report them.
if(KORVANE_SANITIZE STREQUAL "")
  set(_werror_default ON)
else()
  set(_werror_default OFF)
endif()
option(KORVANE_WERROR "Treat compiler warnings as errors" ${_werror_default})
add_library(korvane_options INTERFACE)
target_compile_options(korvane_options INTERFACE -Wall -Wextra $<$<BOOL:${KORVANE_WERROR}>:-Werror>)
# GCC 12's -Wrestrict misreads libstdc++'s own string appends once they
# are inlined at -O3 (a Release build), in code that only joins strings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvane_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()
target_include_directories(korvane_options INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(korvane_options INTERFACE Threads::Threads)

if(KORVANE_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(KORVANE_SANITIZE STREQUAL "fuzzer")
  # Coverage for libFuzzer plus ASan and UBSan; the fuzz targets add the driver.
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVANE_SANITIZE=fuzzer needs clang (CC=clang CXX=clang++)")
  endif()
  set(_san -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(KORVANE_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT KORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KORVANE_SANITIZE must be empty, 'address', 'thread' or 'fuzzer'")
endif()
if(_san)
  target_compile_options(korvane_options INTERFACE ${_san})
  target_link_options(korvane_options INTERFACE ${_san})
endif()

# Several trees of the same sources build on one machine: paths relative to
# the tree let them share compiled objects.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # -Werror changes no object: it stays out of the cache key, so switching
  # it reuses what is cached (an object cached without it replays its
  # warnings without failing; CI starts from an empty cache). ccache only
  # caches sources built with a precompiled header under this sloppiness.
  set(_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_IGNOREOPTIONS=-Werror
              CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache})
  set(CMAKE_C_COMPILER_LAUNCHER ${_ccache})
endif()
