# Draviko run from its command line on emulated drives, its discs read
# back by outside programs, and its window in the test process. A widgets
# process of its own.
if(TARGET Draviko)
  file(GLOB _draviko_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(kestrom_draviko_tests ${_draviko_src})
  target_link_libraries(kestrom_draviko_tests PRIVATE korvane_draviko_widgets Qt6::Test korvane_testkit GTest::gtest)
  add_dependencies(kestrom_draviko_tests Draviko Kestrom)
  korvane_test_options(kestrom_draviko_tests)
  target_compile_definitions(kestrom_draviko_tests PRIVATE DRAVIKO_PROGRAM="$<TARGET_FILE:Draviko>"
    KESTROM_LIBRARY="$<TARGET_FILE:Kestrom>" KORVANE_SCREENSHOTS="${CMAKE_BINARY_DIR}/screenshots")
  gtest_discover_tests(kestrom_draviko_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1")
endif()
