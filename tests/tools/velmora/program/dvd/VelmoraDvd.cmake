# The media disc tool's video-DVD dialogs: presenters over fakes, the real
# conversion and authoring through ffmpeg and dvdauthor read back by
# ffprobe, xmllint and lsdvd, and the windows offscreen. A widgets process
# of its own.
if(TARGET korvane_velmora_dvd_widgets AND TARGET Kestrom)
  file(GLOB _velmora_dvd_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(kestrom_velmora_dvd_tests ${_velmora_dvd_src} ${PROJECT_SOURCE_DIR}/tests/tools/forms/FormFakes.cpp)
  target_link_libraries(kestrom_velmora_dvd_tests PRIVATE korvane_velmora_dvd_widgets Qt6::Test korvane_testkit
    GTest::gtest)
  korvane_test_options(kestrom_velmora_dvd_tests)
  # The authored folder is burned through the real engine library.
  add_dependencies(kestrom_velmora_dvd_tests Kestrom)
  target_compile_definitions(kestrom_velmora_dvd_tests PRIVATE KESTROM_LIBRARY="$<TARGET_FILE:Kestrom>")
  gtest_discover_tests(kestrom_velmora_dvd_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 900
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1")
endif()
