# The library as outside hosts see it: a host program written in C (it only
# loads libKestrom.so), and the paths the library checks need.
add_executable(kestrom_c_host ${CMAKE_CURRENT_LIST_DIR}/hosts/c_host.c)
set_target_properties(kestrom_c_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(kestrom_c_host PRIVATE ${PROJECT_SOURCE_DIR}/engine/support/public)
target_link_libraries(kestrom_c_host PRIVATE korvane_options ${CMAKE_DL_LIBS})

# A host that burns a folder through the library.
add_executable(kestrom_c_burn_host ${CMAKE_CURRENT_LIST_DIR}/hosts/c_burn_host.c)
set_target_properties(kestrom_c_burn_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(kestrom_c_burn_host PRIVATE ${PROJECT_SOURCE_DIR}/engine/support/public)
target_link_libraries(kestrom_c_burn_host PRIVATE korvane_options ${CMAKE_DL_LIBS})

if(TARGET kestrom_api_tests)
  add_dependencies(kestrom_api_tests Kestrom kestrom_c_host kestrom_c_burn_host)
  target_compile_definitions(kestrom_api_tests PRIVATE
    KESTROM_LIBRARY="$<TARGET_FILE:Kestrom>"
    KESTROM_HEADER="${PROJECT_SOURCE_DIR}/engine/support/public/kestrom.h"
    KESTROM_ABI_BASELINE="${CMAKE_CURRENT_LIST_DIR}/abi/libKestrom.abi"
    KESTROM_C_HOST="$<TARGET_FILE:kestrom_c_host>"
    KESTROM_C_BURN_HOST="$<TARGET_FILE:kestrom_c_burn_host>"
    KESTROM_CTYPES_BURN_HOST="${CMAKE_CURRENT_LIST_DIR}/hosts/ctypes_burn_host.py"
    KESTROM_CTYPES_HOST="${CMAKE_CURRENT_LIST_DIR}/hosts/ctypes_host.py")
endif()

# Python is not built with the sanitizer: under the address sanitizer it
# loads the runtime first so it can open the instrumented library; the
# thread sanitizer's runtime cannot be loaded into it at all.
if(TARGET kestrom_api_tests AND KORVANE_SANITIZE STREQUAL "address")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE _runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  target_compile_definitions(kestrom_api_tests PRIVATE KESTROM_SANITIZER_RUNTIME="${_runtime_path}")
elseif(TARGET kestrom_api_tests AND KORVANE_SANITIZE STREQUAL "thread")
  target_compile_definitions(kestrom_api_tests PRIVATE KESTROM_NO_PYTHON_HOST)
endif()

# A host that burns with the data-disc settings beyond a plain burn (level 3,
# boot image, compressed and encrypted data, verification, a second session).
add_executable(kestrom_c_disc_host ${CMAKE_CURRENT_LIST_DIR}/hosts/c_disc_host.c)
set_target_properties(kestrom_c_disc_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(kestrom_c_disc_host PRIVATE ${PROJECT_SOURCE_DIR}/engine/support/public)
target_link_libraries(kestrom_c_disc_host PRIVATE korvane_options ${CMAKE_DL_LIBS})
if(TARGET kestrom_api_tests)
  add_dependencies(kestrom_api_tests kestrom_c_disc_host)
  target_compile_definitions(kestrom_api_tests PRIVATE
    KESTROM_C_DISC_HOST="$<TARGET_FILE:kestrom_c_disc_host>"
    KESTROM_PACKED_FILE_DECODER="${PROJECT_SOURCE_DIR}/tests/projects/decode_stored_file.py")
endif()

# A host that reads a recorded disc through the library.
add_executable(kestrom_c_read_host ${CMAKE_CURRENT_LIST_DIR}/hosts/c_read_host.c)
set_target_properties(kestrom_c_read_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(kestrom_c_read_host PRIVATE ${PROJECT_SOURCE_DIR}/engine/support/public)
target_link_libraries(kestrom_c_read_host PRIVATE korvane_options ${CMAKE_DL_LIBS})
if(TARGET kestrom_api_tests)
  add_dependencies(kestrom_api_tests kestrom_c_read_host)
  target_compile_definitions(kestrom_api_tests PRIVATE KESTROM_C_READ_HOST="$<TARGET_FILE:kestrom_c_read_host>")
endif()

# A host that burns a RAW project from its RAW-data callback.
add_executable(kestrom_c_raw_host ${CMAKE_CURRENT_LIST_DIR}/hosts/c_raw_host.c)
set_target_properties(kestrom_c_raw_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(kestrom_c_raw_host PRIVATE ${PROJECT_SOURCE_DIR}/engine/support/public)
target_link_libraries(kestrom_c_raw_host PRIVATE korvane_options ${CMAKE_DL_LIBS})
if(TARGET kestrom_api_tests)
  add_dependencies(kestrom_api_tests kestrom_c_raw_host)
  target_compile_definitions(kestrom_api_tests PRIVATE KESTROM_C_RAW_HOST="$<TARGET_FILE:kestrom_c_raw_host>")
endif()
