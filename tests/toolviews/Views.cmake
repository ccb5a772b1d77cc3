# The shared forms' Qt windows, shown offscreen: one executable of its own,
# as a widgets application cannot share a process with the tools tests'
# core application. Screenshots go to the build folder for people to look at.
# The framework's windows here, each program's windows in its folder's qt/.
file(GLOB _views_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp" "${PROJECT_SOURCE_DIR}/tests/tools/*/qt/*.cpp"
     "${PROJECT_SOURCE_DIR}/tests/multidrive/zephrane/qt/*.cpp" "${PROJECT_SOURCE_DIR}/tests/launcher/qt/*.cpp")
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(kestrom_tools_views_tests ${_views_src} ${PROJECT_SOURCE_DIR}/tests/tools/forms/FormFakes.cpp)
target_link_libraries(kestrom_tools_views_tests PRIVATE korvane_tools_widgets korvane_compilation_widgets korvane_sessions_widgets
                      korvane_orlinda_widgets korvane_launcher_widgets korvane_ruskelt_widgets korvane_zephrane_widgets korvane_selvaro_widgets korvane_velmora_widgets korvane_velmora_dvd_widgets korvane_fennicor_widgets Qt6::Test korvane_testkit GTest::gtest
                      GTest::gmock)
add_dependencies(kestrom_tools_views_tests fake_kestrom_full Fennicor)
korvane_test_options(kestrom_tools_views_tests)
set(_screenshots ${CMAKE_BINARY_DIR}/screenshots)
target_compile_definitions(kestrom_tools_views_tests PRIVATE
  FAKE_KESTROM="$<TARGET_FILE:fake_kestrom_full>" KORVANE_SCREENSHOTS="${_screenshots}"
  FENNICOR_PROGRAM="$<TARGET_FILE:Fennicor>")
gtest_discover_tests(kestrom_tools_views_tests
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS tools TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1"
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
