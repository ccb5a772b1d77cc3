# Brasko's rules, its window over the real engine on emulated drives, and
# the program run from its command line. A widgets process of its own.
if(TARGET Brasko)
  file(GLOB _brasko_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(kestrom_brasko_tests ${_brasko_src})
  target_link_libraries(kestrom_brasko_tests PRIVATE korvane_brasko_widgets Qt6::Test korvane_testkit GTest::gtest)
  add_dependencies(kestrom_brasko_tests Brasko Kestrom)
  korvane_test_options(kestrom_brasko_tests)
  target_compile_definitions(kestrom_brasko_tests PRIVATE KESTROM_LIBRARY="$<TARGET_FILE:Kestrom>"
    BRASKO_PROGRAM="$<TARGET_FILE:Brasko>" KORVANE_SCREENSHOTS="${CMAKE_BINARY_DIR}/screenshots")
  gtest_discover_tests(kestrom_brasko_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tools/unloaded-engine.supp")
endif()
