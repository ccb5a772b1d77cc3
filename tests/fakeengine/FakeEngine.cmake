# A test-only engine library for the wrapper's tests, in two forms: every
# name of the engine header, and one name short (SetVerify kept local).
# Both are linked from one compilation of the sources.
add_library(fake_kestrom_objects OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/FakeEngine.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeEngineRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeEngineStubs.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeEngineReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeEngineAudio.cpp)
target_link_libraries(fake_kestrom_objects PRIVATE korvane_options)
foreach(_variant full incomplete)
  add_library(fake_kestrom_${_variant} MODULE $<TARGET_OBJECTS:fake_kestrom_objects>)
  target_link_libraries(fake_kestrom_${_variant} PRIVATE korvane_options)
  set_target_properties(fake_kestrom_${_variant} PROPERTIES
    PREFIX "lib" OUTPUT_NAME Kestrom
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakeengine/${_variant})
endforeach()
set(_fake_short_script ${CMAKE_CURRENT_BINARY_DIR}/fake_kestrom_incomplete.map)
file(WRITE ${_fake_short_script} "{ global: *; local: SetVerify; };\n")
target_link_options(fake_kestrom_incomplete PRIVATE "-Wl,--version-script=${_fake_short_script}")

if(TARGET kestrom_tools_tests)
  add_dependencies(kestrom_tools_tests fake_kestrom_full fake_kestrom_incomplete)
  target_compile_definitions(kestrom_tools_tests PRIVATE
    FAKE_KESTROM="$<TARGET_FILE:fake_kestrom_full>"
    FAKE_KESTROM_INCOMPLETE="$<TARGET_FILE:fake_kestrom_incomplete>")
endif()
