# Tollinda on emulated drives: its window in this process over the real
# engine, and the program run from its command line. The discs are read
# back with outside tools. A widgets process of its own.
if(TARGET Tollinda)
  file(GLOB _tollinda_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(kestrom_tollinda_tests ${_tollinda_src})
  target_link_libraries(kestrom_tollinda_tests PRIVATE korvane_tollinda_widgets Qt6::Test korvane_testkit GTest::gtest)
  add_dependencies(kestrom_tollinda_tests Tollinda Kestrom)
  korvane_test_options(kestrom_tollinda_tests)
  target_compile_definitions(kestrom_tollinda_tests PRIVATE KESTROM_LIBRARY="$<TARGET_FILE:Kestrom>"
    TOLLINDA_PROGRAM="$<TARGET_FILE:Tollinda>" KORVANE_SCREENSHOTS="${CMAKE_BINARY_DIR}/screenshots")
  gtest_discover_tests(kestrom_tollinda_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tools/unloaded-engine.supp")
endif()
