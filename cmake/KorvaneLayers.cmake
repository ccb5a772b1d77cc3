# One static library per layer, its sources found below the layer's folder,
# so a new file needs no edit here. A layer with no sources yet is an
# interface library that still carries its dependencies.
function(korvane_layer target dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  # Qt windows under a layer are a library of their own, never the layer's.
  list(FILTER _src EXCLUDE REGEX "/qt/")
  if(_src)
    add_library(${target} STATIC ${_src})
    target_link_libraries(${target} PUBLIC korvane_options ${ARGN})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE korvane_options ${ARGN})
  endif()
endfunction()

set(KORVANE_TEST_DEBUG_INFO "" CACHE STRING "Debug-info option of the test programs (CI: -g1, line tables only)")
option(KORVANE_TEST_PCH "Precompile the headers every test source parses (CI)" OFF)
set(KORVANE_TEST_UNITY_BATCH "" CACHE STRING "Compile the sources of each test program this many at a time in one unit (CI; 0: all)")

# Compile options of every test program.
function(korvane_test_options target)
  # Test sources are large and run briefly: -O1 compiles them in about
  # two thirds of the time of -O2 (the engine they test keeps its level).
  # GCC 12 at -O1 reports bounds it cannot prove inside std::string's
  # inlined copies (false array-bounds and stringop warnings); the sanitizer
  # builds check the bounds for real.
  target_compile_options(${target} PRIVATE -O1 ${KORVANE_TEST_DEBUG_INFO}
                                        $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow>)
  # The engine's headers, parsed once per unit of sources instead of once
  # per source. Sources of a unit are included into one file, so GCC would
  # take each fixture in an anonymous namespace for one declared in a header.
  set(_several_units ON)
  if(NOT KORVANE_TEST_UNITY_BATCH STREQUAL "")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_TEST_UNITY_BATCH})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    get_target_property(_sources ${target} SOURCES)
    list(LENGTH _sources _count)
    if(KORVANE_TEST_UNITY_BATCH EQUAL 0 OR _count LESS_EQUAL KORVANE_TEST_UNITY_BATCH)
      set(_several_units OFF)
    endif()
  endif()
  # GoogleTest and the common standard headers, compiled once per program:
  # not worth it for a program compiled as a single unit.
  if(KORVANE_TEST_PCH AND _several_units)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/testkit/Precompiled.h)
  endif()
endfunction()

# One test executable per layer, from tests/<layer>/*.cpp, every test
# labelled with the layer so `ctest -L <layer>` runs one layer. A program's
# window tests (`qt/`) and its own test processes (`program/`) live in its
# folder too, but are built into programs of their own.
function(korvane_layer_tests layer)
  set(_dir "${CMAKE_CURRENT_SOURCE_DIR}/${layer}")
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS RELATIVE "${_dir}" "${_dir}/*.cpp")
  list(FILTER _src EXCLUDE REGEX "(^|/)(qt|program)/")
  list(TRANSFORM _src PREPEND "${_dir}/")
  if(NOT _src)
    return()
  endif()
  set(_exe kestrom_${layer}_tests)
  add_executable(${_exe} ${_src})
  target_link_libraries(${_exe} PRIVATE ${ARGN} korvane_testkit GTest::gtest GTest::gmock GTest::gtest_main)
  korvane_test_options(${_exe})
  gtest_discover_tests(${_exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${layer} TIMEOUT 300
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
