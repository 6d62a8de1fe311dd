cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<repository> -P check_layers_test.cmake
# cmake/CheckLayers.cmake over the folders of layers/: each header of the
# system's that a logic folder includes is a problem, those of the standard
# library are none, and a Win32 layer includes the system's freely.
set(fixture "${CMAKE_CURRENT_LIST_DIR}/layers")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -DGRAPH=${fixture}/layer_graph.txt
                        -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REGEX MATCHALL "[a-z0-9_/]+\\.cpp includes <[^>]+>" found "${errors}")
set(expected
  "logic/system_headers.cpp includes <windows.h>"
  "logic/system_headers.cpp includes <dbghelp.h>"
  "logic/system_headers.cpp includes <psapi.h>"
  "logic/system_headers.cpp includes <shlobj.h>"
  "logic/system_headers.cpp includes <tlhelp32.h>"
  "logic/system_headers.cpp includes <sys/stat.h>")
if(status EQUAL 0 OR NOT found STREQUAL expected)
  list(JOIN expected "\n  " wanted)
  message(FATAL_ERROR "CheckLayers.cmake ended with ${status}; expected the problems\n  ${wanted}\nit said:\n${errors}")
endif()
message(STATUS "every header of the system's outside the Win32 layers is found")
