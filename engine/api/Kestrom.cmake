# libKestrom.so: the engine's layers linked whole, exporting exactly the
# functions of kestrom.h (the version script hides everything else).
set(KESTROM_PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/engine/support/public/kestrom.h)
set(KESTROM_VERSION_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/kestrom.map)
add_custom_command(OUTPUT ${KESTROM_VERSION_SCRIPT}
  COMMAND ${CMAKE_COMMAND} -DHEADER=${KESTROM_PUBLIC_HEADER} -DOUTPUT=${KESTROM_VERSION_SCRIPT}
          -P ${CMAKE_CURRENT_LIST_DIR}/KestromExports.cmake
  DEPENDS ${KESTROM_PUBLIC_HEADER} ${CMAKE_CURRENT_LIST_DIR}/KestromExports.cmake
  COMMENT "Export list of libKestrom.so from kestrom.h")

target_compile_definitions(kestrom_api PUBLIC KESTROM_BUILDING_LIBRARY)
foreach(_layer kestrom_support kestrom_drive kestrom_filesys kestrom_projects kestrom_media kestrom_api
               korvane_discformat korvane_platform)
  if(NOT TARGET ${_layer})
    continue()
  endif()
  get_target_property(_type ${_layer} TYPE)
  if(_type STREQUAL "STATIC_LIBRARY")
    set_target_properties(${_layer} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endforeach()

# The library's code is all in the layers; CMake wants one source of its own.
set(_kestrom_stub ${CMAKE_CURRENT_BINARY_DIR}/kestrom_library.cpp)
if(NOT EXISTS ${_kestrom_stub})
  file(WRITE ${_kestrom_stub} "// libKestrom.so is made of the engine's layers.\n")
endif()
add_library(Kestrom SHARED ${_kestrom_stub} ${KESTROM_VERSION_SCRIPT})
target_link_libraries(Kestrom PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kestrom_api>")
target_link_options(Kestrom PRIVATE "-Wl,--version-script=${KESTROM_VERSION_SCRIPT}" "-Wl,--no-undefined")
set_target_properties(Kestrom PROPERTIES LINK_DEPENDS ${KESTROM_VERSION_SCRIPT} PUBLIC_HEADER ${KESTROM_PUBLIC_HEADER})
install(TARGETS Kestrom LIBRARY DESTINATION ${KORVANE_PROGRAM_DIR} PUBLIC_HEADER DESTINATION include)
