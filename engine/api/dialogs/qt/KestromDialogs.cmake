# libKestromDialogs.so: the Qt windows of the engine's own dialogs. The
# engine loads it only into a process that runs a Qt application, so
# libKestrom.so itself never links Qt. It sits beside libKestrom.so.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(KestromDialogs SHARED
  ${CMAKE_CURRENT_LIST_DIR}/QtControlView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QtDialogTemplates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QtDialogWindow.cpp)
target_link_libraries(KestromDialogs PRIVATE korvane_options Qt6::Widgets)
target_include_directories(KestromDialogs PRIVATE ${PROJECT_SOURCE_DIR})
# The windows reach the engine's presenters only through virtual calls; the
# presenters' type information stays inside the engine, so the sanitizer's
# dynamic-type check cannot look at them from here.
target_compile_options(KestromDialogs PRIVATE -fno-sanitize=vptr)
set_target_properties(KestromDialogs PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(KestromDialogs PRIVATE "-Wl,--no-undefined")
add_dependencies(Kestrom KestromDialogs)
install(TARGETS KestromDialogs LIBRARY DESTINATION ${KORVANE_PROGRAM_DIR})
