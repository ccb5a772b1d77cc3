# The engine dialogs' Qt windows, shown offscreen in a widgets process of
# their own: the engine is linked in and its dialog exports load the window
# library as a Qt host would. Screenshots go to the build folder.
file(GLOB _dialog_views_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(kestrom_dialog_views_tests ${_dialog_views_src})
target_link_libraries(kestrom_dialog_views_tests PRIVATE kestrom_api korvane_platform korvane_testkit KestromDialogs
                      Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
korvane_test_options(kestrom_dialog_views_tests)
target_compile_definitions(kestrom_dialog_views_tests PRIVATE KORVANE_SCREENSHOTS="${CMAKE_BINARY_DIR}/screenshots")
gtest_discover_tests(kestrom_dialog_views_tests
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS api TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
