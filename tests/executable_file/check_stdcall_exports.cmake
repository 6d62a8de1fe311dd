cmake_minimum_required(VERSION 3.25)
# cmake -DOBJDUMP=... -DLIBRARY=... -DEXPORTS="ORVI_IsUSB30@4;ORVI_GetDeviceNum@0;..." -P check_stdcall_exports.cmake
# A DLL built with __stdcall exports, as a camera maker may build one: each
# function is stdcall with the given bytes of arguments (the compiler's own
# decoration, _name@bytes, in the symbol table), and the export table holds
# exactly the plain names, nothing decorated.
include(${CMAKE_CURRENT_LIST_DIR}/export_names.cmake)
execute_process(COMMAND ${OBJDUMP} -p -t ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p -t ${LIBRARY} failed: ${status}")
endif()

export_names("${dump}" entries)

set(expected)
foreach(decorated IN LISTS EXPORTS)
  string(REGEX REPLACE "@[0-9]+$" "" plain "${decorated}")
  list(APPEND expected "${plain}")
  string(REGEX MATCH " _${decorated}\n" symbol "${dump}")
  if(NOT symbol)
    message(FATAL_ERROR "${LIBRARY}: ${plain} is not stdcall: no symbol _${decorated}")
  endif()
  message(STATUS "stdcall: _${decorated}")
endforeach()
list(SORT expected)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports `${entries}`; expected exactly `${expected}`")
endif()
message(STATUS "exports: ${entries}")
