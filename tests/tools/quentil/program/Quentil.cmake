# Quentil's window and the program run from its command line, its images
# read back by programs nobody here wrote. A widgets process of its own.
if(TARGET Quentil)
  file(GLOB _quentil_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(kestrom_quentil_tests ${_quentil_src})
  target_link_libraries(kestrom_quentil_tests PRIVATE korvane_quentil_widgets Qt6::Test korvane_testkit GTest::gtest)
  add_dependencies(kestrom_quentil_tests Quentil Orlinda Kestrom)
  korvane_test_options(kestrom_quentil_tests)
  target_compile_definitions(kestrom_quentil_tests PRIVATE KESTROM_LIBRARY="$<TARGET_FILE:Kestrom>"
    QUENTIL_PROGRAM="$<TARGET_FILE:Quentil>" ORLINDA_PROGRAM="$<TARGET_FILE:Orlinda>" KORVANE_SCREENSHOTS="${CMAKE_BINARY_DIR}/screenshots")
  gtest_discover_tests(kestrom_quentil_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tools/unloaded-engine.supp")
endif()
