# The suite installed into a fresh prefix and its window program started
# from there.
if(TARGET Brasko AND TARGET Draviko AND TARGET Tarnix)
  add_test(NAME Install.ProgramFolderAndDesktopEntries
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/install_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(Install.ProgramFolderAndDesktopEntries PROPERTIES LABELS tools TIMEOUT 600
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/unloaded-engine.supp")
endif()
