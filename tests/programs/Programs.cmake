# Every program with a command line, run as a script runs it (offscreen,
# on emulated drives) with bad input: each must end by itself, exit 1 and
# say in its log what failed and where.
set(_programs Brasko Tollinda Quentil Draviko Orlinda Selvaro Velmora Fennicor Tarnix)
set(_all_built TRUE)
foreach(_program ${_programs})
  if(NOT TARGET ${_program})
    set(_all_built FALSE)
  endif()
endforeach()
if(_all_built)
  add_executable(kestrom_programs_tests ${CMAKE_CURRENT_LIST_DIR}/CommandLineRunsTest.cpp)
  target_link_libraries(kestrom_programs_tests PRIVATE korvane_testkit GTest::gtest GTest::gtest_main)
  add_dependencies(kestrom_programs_tests ${_programs} Kestrom)
  korvane_test_options(kestrom_programs_tests)
  target_compile_definitions(kestrom_programs_tests PRIVATE PROGRAM_FOLDER="$<TARGET_FILE_DIR:Brasko>"
    TARNIX_PROGRAM="$<TARGET_FILE:Tarnix>")
  gtest_discover_tests(kestrom_programs_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 600
      ENVIRONMENT "KORVANE_NO_SHUTDOWN=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tools/unloaded-engine.supp")
endif()
