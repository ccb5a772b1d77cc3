# The media disc tool run from its command line onto emulated blank media,
# each disc read back by outside programs. A widgets process of its own.
if(TARGET Velmora)
  file(GLOB _velmora_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
  add_executable(kestrom_velmora_tests ${_velmora_src})
  target_link_libraries(kestrom_velmora_tests PRIVATE korvane_velmora korvane_testkit GTest::gtest)
  add_dependencies(kestrom_velmora_tests Velmora Kestrom)
  korvane_test_options(kestrom_velmora_tests)
  target_compile_definitions(kestrom_velmora_tests PRIVATE VELMORA_PROGRAM="$<TARGET_FILE:Velmora>")
  gtest_discover_tests(kestrom_velmora_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS tools TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_NO_SHUTDOWN=1")
endif()
