cmake_minimum_required(VERSION 3.25)
# cmake -DOBJDUMP=... -DEXECUTABLE=... -DEXPORTS="name;..." -P check_exports.cmake
# The export table holds exactly these names, undecorated on x86 too: a
# parent looks them up by these names.
include(${CMAKE_CURRENT_LIST_DIR}/export_names.cmake)
execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXECUTABLE} failed: ${status}")
endif()
export_names("${dump}" entries)
set(expected ${EXPORTS})
list(SORT expected)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${EXECUTABLE} exports `${entries}`; expected exactly `${expected}`")
endif()
message(STATUS "exports: ${entries}")
