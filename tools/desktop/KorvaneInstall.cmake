# Installing the suite: every program, libKestrom.so, the engine's dialogs
# library, the language files and the themes go into one program folder
# (the programs look beside themselves for all of these); each program gets
# a link in bin, and each window program a .desktop file and an icon.
set(KORVANE_PROGRAM_DIR lib/korvane)
set(_korvane_desktop_dir ${CMAKE_CURRENT_LIST_DIR})

# A program of the suite: into the program folder, linked from bin.
function(korvane_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${KORVANE_PROGRAM_DIR})
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK \"../${KORVANE_PROGRAM_DIR}/${target}\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${target}\" SYMBOLIC)")
endfunction()

# A window program: as above, with its launcher entry <target>.desktop (the
# name the task-bar progress reports under) and its icon; the icon and the
# comment come from the program's line in SuitePrograms.h.
file(STRINGS ${_korvane_desktop_dir}/../framework/SuitePrograms.h _korvane_suite_programs
     REGEX "^inline constexpr SuiteProgram k[A-Za-z]+{")
function(korvane_install_window_program target)
  set(_line "")
  foreach(_candidate ${_korvane_suite_programs})
    if(_candidate MATCHES "{\"${target}\", \"([^\"]*)\", \"([^\"]*)\"")
      set(_line ${_candidate})
      set(KORVANE_DESKTOP_ICON ${CMAKE_MATCH_1})
      set(KORVANE_DESKTOP_COMMENT ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(_line STREQUAL "")
    message(FATAL_ERROR "${target} has no line in tools/framework/SuitePrograms.h")
  endif()
  korvane_install_program(${target})
  set(KORVANE_DESKTOP_NAME ${target})
  set(KORVANE_DESKTOP_TITLE ${target})
  configure_file(${_korvane_desktop_dir}/program.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.desktop @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.desktop DESTINATION share/applications)
  install(FILES ${_korvane_desktop_dir}/${KORVANE_DESKTOP_ICON}.svg DESTINATION share/icons/hicolor/scalable/apps)
endfunction()

# A window program built from its folder's qt/: the library of its windows
# (SOURCES, linked to LINKS), the program <target> from <target>.cpp (also
# linked to PROGRAM_LINKS) beside the engine, and its install. WIDGETS names
# the library when it is not korvane_<target>_widgets.
function(korvane_window_program target)
  cmake_parse_arguments(ARG "" "WIDGETS" "SOURCES;LINKS;PROGRAM_LINKS" ${ARGN})
  if(NOT ARG_WIDGETS)
    string(TOLOWER "korvane_${target}_widgets" ARG_WIDGETS)
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_library(${ARG_WIDGETS} STATIC ${ARG_SOURCES})
  target_link_libraries(${ARG_WIDGETS} PUBLIC ${ARG_LINKS})
  add_executable(${target} ${target}.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_WIDGETS} ${ARG_PROGRAM_LINKS})
  add_dependencies(${target} Kestrom)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:Kestrom>)
  korvane_install_window_program(${target})
endfunction()

file(GLOB _korvane_language_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/languages/*.lng)
install(FILES ${_korvane_language_files} DESTINATION ${KORVANE_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/themes/ DESTINATION ${KORVANE_PROGRAM_DIR}/themes
        FILES_MATCHING PATTERN "*.qss" PATTERN "*.svg")
