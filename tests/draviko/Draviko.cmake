# Draviko run from its command line on emulated drives, its discs read
# back by outside programs.
if(TARGET Draviko)
  file(GLOB _draviko_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  add_executable(kestrom_draviko_tests ${_draviko_src})
  target_link_libraries(kestrom_draviko_tests PRIVATE korvane_testkit GTest::gtest GTest::gtest_main)
  add_dependencies(kestrom_draviko_tests Draviko Kestrom)
  korvane_test_options(kestrom_draviko_tests)
  target_compile_definitions(kestrom_draviko_tests PRIVATE DRAVIKO_PROGRAM="$<TARGET_FILE:Draviko>")
  gtest_discover_tests(kestrom_draviko_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1")
endif()
