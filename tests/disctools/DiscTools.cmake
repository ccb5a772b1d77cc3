# The disc tools (Ustavel, Lorvico, Nimbrel, Halvetra): their windows in this process
# over the real engine on emulated drives, and each program started from its
# command line. A widgets process of its own.
if(TARGET Ustavel AND TARGET Lorvico AND TARGET Nimbrel AND TARGET Halvetra)
  # The kit and the three windows' language file here; each tool's own tests in its folder.
  file(GLOB _disctools_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/tools/ustavel/program/*.cpp" "${PROJECT_SOURCE_DIR}/tests/tools/lorvico/program/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/tools/nimbrel/program/*.cpp" "${PROJECT_SOURCE_DIR}/tests/tools/halvetra/program/*.cpp")
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(kestrom_disctools_tests ${_disctools_src})
  target_link_libraries(kestrom_disctools_tests PRIVATE korvane_ustavel_widgets korvane_lorvico_widgets
    korvane_nimbrel_widgets korvane_halvetra_widgets Qt6::Test korvane_testkit GTest::gtest)
  add_dependencies(kestrom_disctools_tests Ustavel Lorvico Nimbrel Halvetra Brasko Kestrom)
  korvane_test_options(kestrom_disctools_tests)
  target_compile_definitions(kestrom_disctools_tests PRIVATE KESTROM_LIBRARY="$<TARGET_FILE:Kestrom>"
    USTAVEL_PROGRAM="$<TARGET_FILE:Ustavel>" LORVICO_PROGRAM="$<TARGET_FILE:Lorvico>"
    NIMBREL_PROGRAM="$<TARGET_FILE:Nimbrel>" HALVETRA_PROGRAM="$<TARGET_FILE:Halvetra>" BRASKO_PROGRAM="$<TARGET_FILE:Brasko>"
    KORVANE_SCREENSHOTS="${CMAKE_BINARY_DIR}/screenshots")
  gtest_discover_tests(kestrom_disctools_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tools/unloaded-engine.supp")
endif()
