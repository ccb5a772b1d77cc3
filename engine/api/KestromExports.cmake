# Writes the linker version script of libKestrom.so from the export list of
# kestrom.h, so a new export is one edit there: the names of
# KESTROM_FUNCTIONS are global, everything else is local.
#   cmake -DHEADER=<kestrom.h> -DOUTPUT=<kestrom.map> -P KestromExports.cmake
file(READ "${HEADER}" _header)
string(FIND "${_header}" "#define KESTROM_FUNCTIONS(X)" _start)
if(_start EQUAL -1)
  message(FATAL_ERROR "${HEADER} has no KESTROM_FUNCTIONS list")
endif()
string(SUBSTRING "${_header}" ${_start} -1 _list)
# The list ends at the first empty line.
string(FIND "${_list}" "\n\n" _end)
string(SUBSTRING "${_list}" 0 ${_end} _list)
string(REGEX MATCHALL "[ \t]X\\([A-Za-z0-9_]+, *[A-Za-z_][A-Za-z0-9_]*," _entries "${_list}")
if(NOT _entries)
  message(FATAL_ERROR "KESTROM_FUNCTIONS in ${HEADER} lists no function")
endif()
set(_script "/* Made from KESTROM_FUNCTIONS in kestrom.h at build time. */\n{\n  global:\n")
foreach(_entry IN LISTS _entries)
  string(REGEX REPLACE ".*, *([A-Za-z0-9_]+),$" "\\1" _name "${_entry}")
  string(APPEND _script "    ${_name};\n")
endforeach()
string(APPEND _script "  local:\n    *;\n};\n")
file(WRITE "${OUTPUT}" "${_script}")
