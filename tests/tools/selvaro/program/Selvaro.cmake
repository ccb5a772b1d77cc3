# Selvaro run from its command line on emulated drives, its discs read back
# by outside programs. A widgets process of its own.
if(TARGET Selvaro)
  file(GLOB _selvaro_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(kestrom_selvaro_tests ${_selvaro_src})
  target_link_libraries(kestrom_selvaro_tests PRIVATE korvane_selvaro_widgets korvane_platform Qt6::Test korvane_testkit
                        GTest::gtest GTest::gtest_main)
  add_dependencies(kestrom_selvaro_tests Selvaro Kestrom)
  korvane_test_options(kestrom_selvaro_tests)
  target_compile_definitions(kestrom_selvaro_tests PRIVATE SELVARO_PROGRAM="$<TARGET_FILE:Selvaro>")
  gtest_discover_tests(kestrom_selvaro_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1")
endif()
