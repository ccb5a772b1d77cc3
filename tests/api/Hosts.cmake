# The library as outside hosts see it: host programs written in C (they only
# load libKestrom.so), and the paths the library checks need.

# The C host hosts/<name>.c as program kestrom_<name>; the api tests find it
# through the definition named `path_definition`.
function(korvane_c_host name path_definition)
  add_executable(kestrom_${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hosts/${name}.c)
  set_target_properties(kestrom_${name} PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_include_directories(kestrom_${name} PRIVATE ${PROJECT_SOURCE_DIR}/engine/support/public)
  target_link_libraries(kestrom_${name} PRIVATE korvane_options ${CMAKE_DL_LIBS})
  if(TARGET kestrom_api_tests)
    add_dependencies(kestrom_api_tests kestrom_${name})
    target_compile_definitions(kestrom_api_tests PRIVATE ${path_definition}="$<TARGET_FILE:kestrom_${name}>")
  endif()
endfunction()

# Starts the engine, lists the drives and reports what each one holds.
korvane_c_host(c_host KESTROM_C_HOST)
# Burns a folder through the library.
korvane_c_host(c_burn_host KESTROM_C_BURN_HOST)
# Burns with the data-disc settings beyond a plain burn (level 3, boot image,
# compressed and encrypted data, verification, a second session).
korvane_c_host(c_disc_host KESTROM_C_DISC_HOST)
# Reads a recorded disc through the library.
korvane_c_host(c_read_host KESTROM_C_READ_HOST)
# Burns a RAW project from its RAW-data callback.
korvane_c_host(c_raw_host KESTROM_C_RAW_HOST)

if(TARGET kestrom_api_tests)
  add_dependencies(kestrom_api_tests Kestrom)
  target_compile_definitions(kestrom_api_tests PRIVATE
    KESTROM_LIBRARY="$<TARGET_FILE:Kestrom>"
    KESTROM_HEADER="${PROJECT_SOURCE_DIR}/engine/support/public/kestrom.h"
    KESTROM_ABI_BASELINE="${CMAKE_CURRENT_LIST_DIR}/abi/libKestrom.abi"
    KESTROM_CTYPES_BURN_HOST="${CMAKE_CURRENT_LIST_DIR}/hosts/ctypes_burn_host.py"
    KESTROM_CTYPES_HOST="${CMAKE_CURRENT_LIST_DIR}/hosts/ctypes_host.py"
    KESTROM_PACKED_FILE_DECODER="${PROJECT_SOURCE_DIR}/tests/projects/decode_stored_file.py")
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
