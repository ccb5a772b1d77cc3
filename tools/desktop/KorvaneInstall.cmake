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
# name the task-bar progress reports under) and its icon.
function(korvane_install_window_program target title comment)
  korvane_install_program(${target})
  set(KORVANE_DESKTOP_NAME ${target})
  set(KORVANE_DESKTOP_TITLE ${title})
  set(KORVANE_DESKTOP_COMMENT ${comment})
  string(TOLOWER "korvane-${target}" KORVANE_DESKTOP_ICON)
  configure_file(${_korvane_desktop_dir}/program.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.desktop @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.desktop DESTINATION share/applications)
  install(FILES ${_korvane_desktop_dir}/${KORVANE_DESKTOP_ICON}.svg DESTINATION share/icons/hicolor/scalable/apps)
endfunction()

file(GLOB _korvane_language_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/languages/*.lng)
install(FILES ${_korvane_language_files} DESTINATION ${KORVANE_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/themes/ DESTINATION ${KORVANE_PROGRAM_DIR}/themes
        FILES_MATCHING PATTERN "*.qss" PATTERN "*.svg")
