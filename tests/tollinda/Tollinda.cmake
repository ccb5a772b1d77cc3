# Tollinda run from its command line on emulated drives; the discs are read
# back with outside tools.
if(TARGET Tollinda)
  file(GLOB _tollinda_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  add_executable(kestrom_tollinda_tests ${_tollinda_src})
  target_link_libraries(kestrom_tollinda_tests PRIVATE korvane_testkit GTest::gtest_main)
  add_dependencies(kestrom_tollinda_tests Tollinda Kestrom)
  korvane_test_options(kestrom_tollinda_tests)
  target_compile_definitions(kestrom_tollinda_tests PRIVATE TOLLINDA_PROGRAM="$<TARGET_FILE:Tollinda>")
  gtest_discover_tests(kestrom_tollinda_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1")
endif()
