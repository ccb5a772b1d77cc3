# The console burner run as a user runs it: without a terminal, and in a
# terminal (tmux) against software recorders.
if(TARGET Tarnix)
  add_test(NAME Tarnix.Console
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tarnix_test.py $<TARGET_FILE:Tarnix>)
  set_tests_properties(Tarnix.Console PROPERTIES LABELS tools TIMEOUT 600
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tools/unloaded-engine.supp")
endif()
